#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <atomic>

class WebRtcHelper;

// Sends a ping packet over the data channel at an interval (data-channel
// protocol 1 only; protocol 0 has no packets). While the channel is not
// connected it looks again every second. It holds the helper through a
// guarded pointer and stops by itself when the helper goes.
class DataChannelPinger : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDefaultInterval = 300;
    static constexpr int kRetryInterval = 1000;

    explicit DataChannelPinger(WebRtcHelper *helper, QObject *parent = nullptr);
    ~DataChannelPinger() override;

    bool isRunning() const { return mRunning.load(); }
    int interval() const { return mInterval; }
    // Sequence of the last ping packet sent (0 before the first).
    quint64 lastSequence() const { return mLastSequence.load(); }
    // Ping packets sent since construction.
    quint64 sentCount() const { return mSent.load(); }

public slots:
    // From another thread the start runs on the pinger's own, with the same interval.
    void start(int intervalMs);
    void start() { start(kDefaultInterval); }
    void stop();

private slots:
    void doPing();

private:
    QPointer<WebRtcHelper> mHelper;
    QTimer mTimer;
    int mInterval = kDefaultInterval;
    std::atomic<bool> mRunning{false};
    std::atomic<quint64> mLastSequence{0};
    std::atomic<quint64> mSent{0};
};
