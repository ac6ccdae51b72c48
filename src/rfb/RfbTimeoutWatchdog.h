#pragma once

#include "rfb/RfbState.h"

#include <QString>

#include <functional>

namespace SkvViewer {

// The engine's two time-outs on one steady clock: the handshake deadline
// (from the open channel to ServerInit) and the two-stage server time-out
// while streaming (a full update request after the first stage, a
// reconnection after the second). The owner ticks check() once a second and
// acts on the verdict; the watchdog itself sends nothing.
class RfbTimeoutWatchdog
{
public:
    // Milliseconds of a steady clock; injectable so that tests can run the time-outs.
    using Clock = std::function<qint64()>;

    static constexpr qint64 kFirstTimeout = 5000;
    static constexpr qint64 kSecondTimeout = 7500;
    // A server that has not completed ServerInit this long after the channel opened.
    static constexpr qint64 kHandshakeTimeout = 15000;

    enum class Verdict {
        Quiet,             // nothing is due
        HandshakeExpired,  // the handshake deadline passed: an orderly failure
        RequestFullUpdate, // first stage: ask the server for the whole screen
        ServerSilent,      // second stage (logged here): reconnect
    };

    RfbTimeoutWatchdog();

    void setClock(Clock clock);
    qint64 now() const { return mClock(); }

    // The handshake's clock starts (the channel is open, or the first bytes came).
    void beginHandshake();
    bool handshakeBegun() const { return mHandshakeBegun; }
    // The server answered: the start of streaming or a FramebufferUpdate.
    void serverAnswered();
    // The channel is gone: should no new handshake follow, the server
    // time-out counts from now.
    void channelLost();
    // A new connection: no deadline runs until the next handshake begins.
    void reset();

    Verdict check(RfbState state);
    static QString handshakeExpiredText(RfbState state);

private:
    Clock mClock;
    bool mHandshakeBegun = false;
    qint64 mHandshakeStart = 0;
    qint64 mLastUpdate = 0;
    qint64 mCurrentTimeout = kFirstTimeout;
};

} // namespace SkvViewer
