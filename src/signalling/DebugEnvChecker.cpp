/*
 * Two timers on the checker's thread fill a shared Counters block. The fast timer counts
 * event-loop ticks; the slow timer asks the helper for statistics and its buffered amount. Helper
 * signals record channel up or down, count losses, and store the last statistics as indented JSON.
 * start also launches a watcher thread that holds its own shared pointer to the counters and logs
 * them once a second. stopWatcher asks that thread to quit, waits for it, and leaves it to delete
 * itself when it does not end in time.
 */
#include "signalling/DebugEnvChecker.h"

#include "signalling/WebRtcHelper.h"

#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QThread>

DebugEnvChecker::DebugEnvChecker(WebRtcHelper *helper, QObject *parent)
    : QObject(parent)
    , mHelper(helper)
{
    mFastTimer.setParent(this);
    mSlowTimer.setParent(this);
    // A precise timer makes missing ticks point to a busy event loop rather than to timer slack.
    mFastTimer.setTimerType(Qt::PreciseTimer);
    connect(&mFastTimer, &QTimer::timeout, this, &DebugEnvChecker::onPingMainLoop);
    connect(&mSlowTimer, &QTimer::timeout, this, &DebugEnvChecker::doGetChannelStats);
    if (helper) {
        connect(helper, &WebRtcHelper::statsNotify, this, &DebugEnvChecker::slStatsNotify);
        // The lambdas are bound to this object as their context, so they are disconnected when the
        // checker is destroyed.
        connect(helper, &WebRtcHelper::channelConnected, this, [this] { mCounters->channelUp = true; });
        connect(helper, &WebRtcHelper::channelDisconnected, this,
                [this](const QString &, const QString &label) { slDataChannelDisconnected(label); });
    }
}

DebugEnvChecker::~DebugEnvChecker()
{
    stopWatcher();
}

QString DebugEnvChecker::lastStats() const
{
    QMutexLocker locker(&mStatsMutex);
    return mLastStats;
}

bool DebugEnvChecker::isWatching() const
{
    return mWatcher && mWatcher->isRunning();
}

void DebugEnvChecker::start()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, &DebugEnvChecker::start, Qt::QueuedConnection);
        return;
    }
    mFastTimer.start(kFastInterval);
    mSlowTimer.start(kSlowInterval);
    // The timers are restarted, but a running watcher is kept, so at most one exists at a time.
    if (isWatching())
        return;
    // The shared pointer is captured by value, so the counters stay alive if the checker is
    // destroyed while the thread is still ending.
    mWatcher = QThread::create([counters = mCounters] {
        // The thread's own loop with one timer that reports the counters.
        QTimer report;
        int lastTicks = counters->mainLoopTicks.load();
        QObject::connect(&report, &QTimer::timeout, [&counters, &lastTicks] {
            const int ticks = counters->mainLoopTicks.load();
            // The tick difference per report is the loop's rate: about 50 ticks/s with a 20 ms
            // timer on an idle loop.
            qDebug("DebugEnvChecker: %d loop ticks/s, buffered %u bytes, channel %s, %llu losses", ticks - lastTicks,
                   counters->bufferedAmount.load(), counters->channelUp.load() ? "up" : "down",
                   static_cast<unsigned long long>(counters->channelLosses.load()));
            lastTicks = ticks;
        });
        report.start(kSlowInterval);
        // Ended by QThread::quit, which ends every loop of the thread.
        QEventLoop loop;
        loop.exec();
    });
    mWatcher->setObjectName(QStringLiteral("WatcherThread"));
    // The watcher runs at the same priority as the thread that starts it.
    mWatcher->start(QThread::currentThread()->priority());
}

void DebugEnvChecker::stop()
{
    if (QThread::currentThread() != thread()) {
        // Blocking on a thread that does not run would never return.
        if (thread() && thread()->isRunning())
            QMetaObject::invokeMethod(this, &DebugEnvChecker::stop, Qt::BlockingQueuedConnection);
        else
            stopWatcher();
        return;
    }
    mFastTimer.stop();
    mSlowTimer.stop();
    stopWatcher();
    qDebug("DebugEnvChecker stoped");
}

void DebugEnvChecker::stopWatcher()
{
    if (!mWatcher)
        return;
    mWatcher->quit();
    // Waits at most kStopWait (3000 ms).
    if (!mWatcher->wait(kStopWait)) {
        // Never deleted while it runs: it goes once it has ended.
        qWarning("DebugEnvChecker: WatcherThread still running after %d ms, left to end by itself", kStopWait);
        connect(mWatcher, &QThread::finished, mWatcher, &QObject::deleteLater);
        // The pointer is cleared either way, so a later start creates a new watcher.
        mWatcher = nullptr;
        return;
    }
    delete mWatcher;
    mWatcher = nullptr;
}

void DebugEnvChecker::onConnected()
{
}

void DebugEnvChecker::onPingMainLoop()
{
    ++mCounters->mainLoopTicks;
}

void DebugEnvChecker::slStatsNotify(const QJsonObject &stats)
{
    // The JSON text is built outside the lock; the mutex only guards the assignment that lastStats
    // reads from other threads.
    const QString text = QString::fromUtf8(QJsonDocument(stats).toJson(QJsonDocument::Indented));
    QMutexLocker locker(&mStatsMutex);
    mLastStats = text;
}

void DebugEnvChecker::doGetChannelStats()
{
    WebRtcHelper *helper = mHelper.data();
    if (!helper)
        return;
    helper->getStats(QString());
    // Only the low 32 bits of the helper's amount are kept to fit the 32-bit counter.
    mCounters->bufferedAmount = quint32(helper->channelBufferedAmount(QString(), QString()) & 0xFFFFFFFFu);
}

void DebugEnvChecker::slDataChannelDisconnected(const QString &label)
{
    Q_UNUSED(label)
    mCounters->channelUp = false;
    // Every disconnect counts as a loss, whatever the label.
    ++mCounters->channelLosses;
}
