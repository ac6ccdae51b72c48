#pragma once

#include "ui/recorder/ScreenRecorderImplBase.h"

#include <QImage>
#include <QObject>
#include <QPainter>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

class ScreenRecorderImpl;

// Records the frames it is given into an H.264 video in an MP4 file. While
// idle it keeps the latest frame as its canvas; the canvas's size when a
// recording starts is the video's size. While recording, the recorder lives
// on its own thread "recorder", draws each frame into the canvas (scaled to
// fit and centred between black bars when the size changes) and encodes the
// canvas every 66 ms, so the video has a constant 15 frames per second.
//
// The recorder moves itself between threads, so it has no parent: its owner
// deletes it. start(), stop(), isRecording(), status() and path() belong to
// the thread that created it; frames arrive through onExternalFrame, invoked
// queued.
class ScreenRecorder : public QObject
{
    Q_OBJECT
public:
    using ImplBase = ScreenRecorderImplBase;
    using ImplFactory = std::function<std::unique_ptr<ImplBase>(ScreenRecorder *recorder)>;

    static constexpr int kFrameIntervalMs = 66;
    static constexpr int kStopWaitMs = 5000;
    // Status while a recording is starting.
    static constexpr int kPendingStatus = int(0x8000000A);

    ScreenRecorder();
    ~ScreenRecorder() override;

    void start();
    void stop();

    // True while the recording thread runs.
    bool isRecording() const;
    // Outcome of the current or last recording: 0 success, negative failure
    // code, kPendingStatus while starting.
    int status() const { return mStatus.load(); }
    // Full path of the current or last recording file.
    QString path() const { return m_path; }
    // start() chooses the path; set it only to drive an encoder without
    // start() (the benchmark does).
    void setPath(const QString &path) { m_path = path; }

    // The latest frame (idle) or the frame being composed (recording). Read
    // it only while no recording runs, or from the recording thread.
    QImage canvas() const { return mCanvas; }

    // For tests: another encoder, and the wait after which stop() reports a
    // slow thread (it keeps waiting).
    void setImplFactory(ImplFactory factory);
    void setStopWaitMs(int ms) { mStopWaitMs = ms; }

public slots:
    void onExternalFrame(QImage image);

signals:
    void recordingStateChanged(bool isActive);

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void onThreadStarted();
    void onThreadFinished();

private:
    friend class ScreenRecorderImpl;

    QString nextRecordingPath() const;
    void setUpLetterbox(const QImage &image);

    QThread mThread;
    QString m_path;
    QImage mCanvas;
    QPainter mPainter;
    QSize mLastFrameSize{-1, -1};
    int mTimerId = 0;
    std::atomic<int> mStatus{0};
    std::unique_ptr<ImplBase> mImpl;
    ImplFactory mImplFactory;
    int mStopWaitMs = kStopWaitMs;
    QThread *mHomeThread = nullptr;
};
