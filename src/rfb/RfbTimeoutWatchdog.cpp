/*
 * Tracks two deadlines on an injectable millisecond clock: the handshake deadline and a two-stage
 * silence time-out while streaming. Each state change recomputes the earliest due time into an
 * atomic, so another thread can call mayBeDue() without locking. check() applies the deadline that
 * fits the given state and returns a verdict, raising the time-out from 5000 to 7500 ms before it
 * reports silence and restarts the count.
 */
#include "rfb/RfbTimeoutWatchdog.h"

#include <QDateTime>
#include <QDebug>

#include <chrono>

namespace SkvViewer {

namespace {

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

RfbTimeoutWatchdog::RfbTimeoutWatchdog()
    : mClock(steadyMilliseconds)
{
}

void RfbTimeoutWatchdog::setClock(Clock clock)
{
    // A null clock falls back to the steady clock, so now() always has something to call.
    mClock = clock ? std::move(clock) : Clock(steadyMilliseconds);
}

void RfbTimeoutWatchdog::beginHandshake()
{
    mHandshakeBegun = true;
    mAnsweredSinceHandshake = false;
    mHandshakeStart = now();
    publishDue();
}

void RfbTimeoutWatchdog::serverAnswered()
{
    mLastUpdate = now();
    mCurrentTimeout = kFirstTimeout;
    mAnsweredSinceHandshake = true;
    publishDue();
}

void RfbTimeoutWatchdog::channelLost()
{
    serverAnswered();
    // serverAnswered() has already set mAnsweredSinceHandshake, so the published deadline is the
    // streaming one from now.
    mHandshakeBegun = false;
}

void RfbTimeoutWatchdog::reset()
{
    mCurrentTimeout = kFirstTimeout;
    mHandshakeBegun = false;
    publishDue();
}

void RfbTimeoutWatchdog::publishDue()
{
    // From the start of a handshake to the server's first answer (streaming
    // begins) only the handshake deadline counts; otherwise the server time-out.
    const bool handshaking = mHandshakeBegun && !mAnsweredSinceHandshake;
    // Example: a handshake begun at 1000 is due at 16000. After an answer at 2000, the deadline is
    // 7000.
    mDueAt.store(handshaking ? mHandshakeStart + kHandshakeTimeout : mLastUpdate + mCurrentTimeout,
                 std::memory_order_relaxed);
}

QString RfbTimeoutWatchdog::handshakeExpiredText(RfbState state)
{
    return QStringLiteral("Server did not complete the handshake within %1 ms (state %2)")
        .arg(kHandshakeTimeout)
        .arg(RfbStates::name(state));
}

RfbTimeoutWatchdog::Verdict RfbTimeoutWatchdog::check(RfbState state)
{
    const qint64 current = now();
    if (RfbStates::isHandshake(state)) {
        if (mHandshakeBegun && current - mHandshakeStart > kHandshakeTimeout)
            return Verdict::HandshakeExpired;
        return Verdict::Quiet;
    }
    if (current - mLastUpdate <= mCurrentTimeout)
        return Verdict::Quiet;
    // Example: with the last update at 0, a check at 5001 raises the time-out to 7500 and asks for
    // a full update. A check at 7501 then reports silence.
    if (mCurrentTimeout < kSecondTimeout) {
        mCurrentTimeout = kSecondTimeout;
        publishDue();
        return Verdict::RequestFullUpdate;
    }
    // Turns the steady-clock offset into wall-clock time, which is used only for the log line.
    const QDateTime lastUpdate = QDateTime::currentDateTimeUtc().addMSecs(mLastUpdate - current);
    qWarning("VNC server timeout: last updated at: %s, timeout: %d ms",
             qPrintable(lastUpdate.toString(Qt::ISODateWithMs)), int(mCurrentTimeout));
    mLastUpdate = current;
    mCurrentTimeout = kFirstTimeout;
    publishDue();
    return Verdict::ServerSilent;
}

} // namespace SkvViewer
