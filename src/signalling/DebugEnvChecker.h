#pragma once

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <memory>

class QThread;
class WebRtcHelper;

// Samples the data channel for diagnostics: counts event-loop ticks of its
// own thread (fast timer), asks the helper for the channel statistics and its
// buffered amount (slow timer), counts channel losses, and runs a watcher
// thread "WatcherThread" that writes the counters to the debug log once a
// second. Nothing of the viewer creates it; a developer wires it to a helper.
class DebugEnvChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFastInterval = 20;
    static constexpr int kSlowInterval = 1000;
    // Longest wait for the watcher thread on stop.
    static constexpr int kStopWait = 3000;

    explicit DebugEnvChecker(WebRtcHelper *helper, QObject *parent = nullptr);
    ~DebugEnvChecker() override;

    int mainLoopTicks() const { return mCounters->mainLoopTicks.load(); }
    quint32 bufferedAmount() const { return mCounters->bufferedAmount.load(); }
    bool channelUp() const { return mCounters->channelUp.load(); }
    quint64 channelLosses() const { return mCounters->channelLosses.load(); }
    QString lastStats() const;
    bool isWatching() const;

public slots:
    // From another thread each runs on the checker's own: start queued, stop
    // blocking (unless that thread is not running, when no one could answer).
    void start();
    void stop();
    void onConnected();

protected slots:
    void onPingMainLoop();
    void slStatsNotify(const QJsonObject &stats);

private slots:
    void slDataChannelDisconnected(const QString &label);
    void doGetChannelStats();

private:
    void stopWatcher();

    // Shared with the watcher thread, which may outlive the checker.
    struct Counters
    {
        std::atomic<int> mainLoopTicks{0};
        std::atomic<quint32> bufferedAmount{0};
        std::atomic<bool> channelUp{false};
        std::atomic<quint64> channelLosses{0};
    };

    QPointer<WebRtcHelper> mHelper;
    QTimer mFastTimer;
    QTimer mSlowTimer;
    std::shared_ptr<Counters> mCounters = std::make_shared<Counters>();
    QThread *mWatcher = nullptr; // owned unless it would not end (then it deletes itself)
    mutable QMutex mStatsMutex;
    QString mLastStats;
};
