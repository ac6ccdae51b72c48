#include "ConfirmDlgDownCounter.h"

#include <QLabel>

ConfirmDlgDownCounter::ConfirmDlgDownCounter(QLabel *label, int seconds, QObject *parent)
    : QObject(parent)
    , mLabel(label)
    , mSeconds(seconds < 0 ? 0 : seconds)
    , mTimer(this)
{
    connect(&mTimer, &QTimer::timeout, this, &ConfirmDlgDownCounter::tick);
}

void ConfirmDlgDownCounter::start(int intervalMs)
{
    mTimer.start(intervalMs);
}

QString ConfirmDlgDownCounter::format(int seconds)
{
    const uint s = uint(seconds < 0 ? 0 : seconds);
    const uint hours = s / 3600 % 24;
    const uint minutes = s / 60 % 60;
    const uint secs = s % 60;
    const auto two = [](uint v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (hours > 0)
        return two(hours) + QLatin1Char(':') + two(minutes) + QLatin1Char(':') + two(secs);
    return two(minutes) + QLatin1Char(':') + two(secs);
}

void ConfirmDlgDownCounter::tick()
{
    if (mLabel)
        mLabel->setText(format(mSeconds));
    if (mSeconds > 0) {
        --mSeconds;
        return;
    }
    mTimer.stop();
    // Once: a later tick (a direct call, a restart) finds the count done.
    if (!mTimedOut) {
        mTimedOut = true;
        emit timeout();
    }
}
