#include "ScreenRecorder.h"

#include "ui/recorder/ScreenRecorderImpl.h"

#include "platform/media/MediaResult.h"
#include "settings/Configuration.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimerEvent>

ScreenRecorder::ScreenRecorder()
    : QObject(nullptr)
    , mHomeThread(QThread::currentThread())
{
    platform::media::registerResultTexts();
    mImplFactory = [](ScreenRecorder *recorder) { return std::make_unique<ScreenRecorderImpl>(recorder); };
    mThread.setObjectName(QStringLiteral("recorder"));
    // Both run on the recording thread, where the recorder lives by then.
    connect(&mThread, &QThread::started, this, &ScreenRecorder::onThreadStarted, Qt::DirectConnection);
    connect(&mThread, &QThread::finished, this, &ScreenRecorder::onThreadFinished, Qt::DirectConnection);
    // Direct: stop() must run on the quitting thread, not be queued to the
    // recording thread, which it waits for.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ScreenRecorder::stop, Qt::DirectConnection);
    // The painter's smooth transformation is set each time it begins on the
    // canvas (a painter takes render hints only while active).
}

ScreenRecorder::~ScreenRecorder()
{
    stop();
    // A thread that ended on its own may still be in its finish handler.
    mThread.wait();
    mImpl.reset();
}

bool ScreenRecorder::isRecording() const
{
    return mThread.isRunning();
}

void ScreenRecorder::setImplFactory(ImplFactory factory)
{
    mImplFactory = std::move(factory);
}

QString ScreenRecorder::nextRecordingPath() const
{
    QString folder = settings::Configuration::recordingPath();
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QDir dir(folder);
    dir.mkpath(QStringLiteral("."));
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    QString path = dir.absoluteFilePath(QStringLiteral("Glimt_capture_%1.mp4").arg(stamp));
    // A second recording within the same second gets its own name.
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.absoluteFilePath(QStringLiteral("Glimt_capture_%1_%2.mp4").arg(stamp).arg(n));
    return path;
}

void ScreenRecorder::start()
{
    if (mThread.isRunning()) {
        qDebug("Recording is already started");
        return;
    }
    // The previous recording's thread may still be in its finish handler,
    // which moves the recorder back here; let it get there first.
    mThread.wait();

    m_path = nextRecordingPath();
    qDebug("Starting recording to %s", m_path.toUtf8().constData());

    mStatus.store(kPendingStatus);
    mLastFrameSize = QSize(-1, -1);
    moveToThread(&mThread);
    mThread.start(QThread::InheritPriority);
    emit recordingStateChanged(true);
}

void ScreenRecorder::stop()
{
    if (QThread::currentThread() == &mThread) {
        mThread.quit();
        return;
    }
    if (!mThread.isRunning())
        return;
    qDebug("Stopping recording");
    mThread.quit();
    qDebug("Waiting for recording thread to stop...");
    if (!mThread.wait(QDeadlineTimer(mStopWaitMs))) {
        // Ending the thread by force would leave the file without its index
        // and could take locks down with it; finishing the file is bounded.
        qDebug("Terminating recording thread");
        qDebug("Recording thread is still finishing the file, waiting for it");
        mThread.wait();
    }
    mLastFrameSize = QSize(-1, -1);
}

void ScreenRecorder::onThreadStarted()
{
    qDebug("Thread started");
    mImpl.reset();
    mImpl = mImplFactory(this);
    const int result = mImpl ? mImpl->init() : int(platform::media::kUnexpected);
    mStatus.store(result);
    if (result < 0) {
        mThread.quit();
        return;
    }
    qDebug("Video stream setup succeeded --> image size: %ux%u", unsigned(mCanvas.width()), unsigned(mCanvas.height()));
    mTimerId = startTimer(kFrameIntervalMs, Qt::PreciseTimer);
}

void ScreenRecorder::onThreadFinished()
{
    if (mTimerId != 0) {
        killTimer(mTimerId);
        mTimerId = 0;
    }
    if (mImpl)
        mStatus.store(mImpl->finalize());
    mImpl.reset();
    if (mPainter.isActive())
        mPainter.end();
    emit recordingStateChanged(false);
    moveToThread(mHomeThread);
    qDebug("Thread finished");
}

void ScreenRecorder::timerEvent(QTimerEvent *event)
{
    if (mTimerId == 0 || event->timerId() != mTimerId) {
        QObject::timerEvent(event);
        return;
    }
    if (mCanvas.isNull()) {
        qDebug("Image to encode not set");
        return;
    }
    if (mImpl->processFrame(mCanvas) < 0)
        qDebug("Failed to process frame");
}

void ScreenRecorder::onExternalFrame(QImage image)
{
    if (QThread::currentThread() != &mThread) {
        mCanvas = image;
        return;
    }
    if (image.isNull() || mCanvas.isNull())
        return;
    if (image.size() != mLastFrameSize)
        setUpLetterbox(image);
    mPainter.drawImage(QRect(QPoint(0, 0), mCanvas.size()), image);
}

void ScreenRecorder::setUpLetterbox(const QImage &image)
{
    if (mPainter.isActive())
        mPainter.end();
    if (mCanvas.format() != QImage::Format_RGB32 && mCanvas.format() != QImage::Format_ARGB32
        && mCanvas.format() != QImage::Format_ARGB32_Premultiplied)
        mCanvas = mCanvas.convertToFormat(QImage::Format_RGB32);
    mPainter.begin(&mCanvas);
    mPainter.resetTransform();
    // Smooth scaling only where there is scaling; equal sizes copy 1:1.
    mPainter.setRenderHint(QPainter::SmoothPixmapTransform, image.size() != mCanvas.size());
    mPainter.fillRect(mCanvas.rect(), Qt::black);

    // The frame is drawn into the canvas's rectangle, so the canvas's own
    // size is the box it is fitted into.
    const double boxW = mCanvas.width();
    const double boxH = mCanvas.height();
    const double w = image.width();
    const double h = image.height();
    const double sx = boxW / w;
    const double sy = boxH / h;
    const double m = qMin(sx, sy);
    if (sx > sy)
        mPainter.scale(sy / sx, 1.0);
    else
        mPainter.scale(1.0, sx / sy);
    if (w * m < boxW)
        mPainter.translate((sx / sy) * (boxW - w * m) / 2.0, 0.0);
    else if (h * m < boxH)
        mPainter.translate(0.0, (sy / sx) * (boxH - h * m) / 2.0);
    mLastFrameSize = image.size();
}
