#pragma once

#include "rfb/RfbState.h"

#include <QString>

#include <atomic>

#include <functional>

namespace SkvViewer {

// The engine's two time-outs on one steady clock: the handshake deadline
// (from the open channel to ServerInit) and the two-stage server time-out
// while streaming (a full update request after the first stage, a
// reconnection after the second). The owner ticks check() once a second and
// acts on the verdict; the watchdog itself sends nothing. Another thread may
// ask mayBeDue() first, so that a tick with nothing due wakes nobody.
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

    // Any thread: whether check() may give more than Quiet now (or within a
    // moment, so that a check posted to the owner's thread is not late).
    // False means that it would not.
    bool mayBeDue() const { return now() + kDueMargin >= mDueAt.load(std::memory_order_relaxed); }

private:
    static constexpr qint64 kDueMargin = 100;

    // After each change: the earliest time at which check() acts.
    void publishDue();

    Clock mClock;
    std::atomic<qint64> mDueAt{0};
    bool mHandshakeBegun = false;
    bool mAnsweredSinceHandshake = false;
    qint64 mHandshakeStart = 0;
    qint64 mLastUpdate = 0;
    qint64 mCurrentTimeout = kFirstTimeout;
};

} // namespace SkvViewer
