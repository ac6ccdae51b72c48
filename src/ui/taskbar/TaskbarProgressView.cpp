#include "TaskbarProgressView.h"

#include "platform/taskbar/TaskbarButton.h"
#include "platform/taskbar/TaskbarProgress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMovie>
#include <QPixmap>

namespace common {

int TaskbarProgressView::defaultMode()
{
    // An X11 taskbar shows each window's own icon; elsewhere (Wayland, no
    // display) the launcher entry is all there is.
    return QGuiApplication::platformName() == QLatin1String("xcb") ? WindowIconMode : TaskbarButtonMode;
}

TaskbarProgressView::TaskbarProgressView(int mode, QObject *parent)
    : QObject(parent)
    , mMode(mode == WindowIconMode ? WindowIconMode : TaskbarButtonMode)
    , mDirectories{QCoreApplication::applicationDirPath()}
{
    mFrameTimer.setInterval(kFrameIntervalMs);
    connect(&mFrameTimer, &QTimer::timeout, this, &TaskbarProgressView::onFrameUpdate);
}

TaskbarProgressView::~TaskbarProgressView() = default;

void TaskbarProgressView::attach(QWindow *window)
{
    mProgress = nullptr;
    mButton = std::make_unique<platform::taskbar::TaskbarButton>();
    mButton->setWindow(window);
    mProgress = mButton->progress();
    if (mProgress) {
        mProgress->setValue(mValue);
        mProgress->setRange(mMinimum, mMaximum);
        mProgress->resume();
        if (mPaused)
            mProgress->pause();
        if (mStopped)
            mProgress->stop();
        mProgress->setVisible(mVisible);
    }
    if (mMode == TaskbarButtonMode)
        return;
    mWindow = window;
    // The window has its icon from the start: the session may be up before
    // an animation's first frame is due.
    mStaticIconShown = false;
    putStaticIconBack();
    if (isBusy() && mVisible)
        mFrameTimer.start();
}

void TaskbarProgressView::setBusy()
{
    if (isBusy())
        return;
    mMinimum = 0;
    mMaximum = 0;
    if (mProgress) {
        if (!mPaused && !mStopped) {
            mProgress->setRange(0, 0);
        } else {
            mProgress->setRange(0, 100);
            mProgress->setValue(100);
        }
    }
    if (mMode == WindowIconMode)
        mFrameTimer.start();
}

void TaskbarProgressView::show()
{
    if (mVisible)
        return;
    mVisible = true;
    if (mProgress)
        mProgress->show();
    if (mMode == TaskbarButtonMode)
        return;
    if (isBusy())
        mFrameTimer.start();
    else
        showFrameForValue();
}

void TaskbarProgressView::hide()
{
    if (!mVisible)
        return;
    mVisible = false;
    if (mProgress)
        mProgress->hide();
    if (mMode == TaskbarButtonMode)
        return;
    if (isBusy())
        mFrameTimer.stop();
    putStaticIconBack();
}

void TaskbarProgressView::resume()
{
    if (!mPaused && !mStopped)
        return;
    mPaused = false;
    mStopped = false;
    if (mProgress) {
        mProgress->setRange(mMinimum, mMaximum);
        mProgress->setValue(mValue);
        mProgress->resume();
    }
    if (mMode == TaskbarButtonMode)
        return;
    if (!isBusy())
        showFrameForValue();
}

void TaskbarProgressView::stop()
{
    if (mStopped && !mPaused)
        return;
    mPaused = false;
    mStopped = true;
    if (mProgress) {
        mProgress->stop();
        if (!isBusy()) {
            mProgress->setRange(mMinimum, mMaximum);
            mProgress->setValue(mValue);
        } else {
            // A stopped busy indicator shows as a full bar.
            mProgress->setRange(0, 100);
            mProgress->setValue(100);
        }
    }
    if (mMode == TaskbarButtonMode)
        return;
    if (!isBusy() && mVisible)
        showFrameForValue();
}

QStringList TaskbarProgressView::animationNames() const
{
    const QString suffix = mStopped ? QStringLiteral("_stopped.gif")
                                    : mPaused ? QStringLiteral("_paused.gif") : QStringLiteral("_normal.gif");
    QStringList names;
    if (isBusy()) {
        names << QStringLiteral("progress_indeterminate") + suffix << QStringLiteral("progress") + suffix;
        if (mPaused || mStopped)
            names << QStringLiteral("progress_state") + suffix;
    } else {
        names << QStringLiteral("progress") + suffix << QStringLiteral("progress_indeterminate") + suffix;
    }
    return names;
}

QString TaskbarProgressView::findAnimation(const QString &name) const
{
    for (const QString &directory : mDirectories) {
        const QString candidate = QDir(directory).filePath(name);
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return QString();
}

QIcon TaskbarProgressView::staticIconFor(const QString &firstLoaded) const
{
    // The window at rest shows the normal animation's first frame, whichever
    // state loaded the first animation: the window starts disconnected, and
    // the stopped animation's frame would stay for the whole session.
    for (const char *name : {"progress_indeterminate_normal.gif", "progress_normal.gif"}) {
        const QString path = findAnimation(QLatin1String(name));
        const QImage frame = path.isEmpty() ? QImage() : QImageReader(path).read();
        if (!frame.isNull())
            return QIcon(QPixmap::fromImage(frame));
    }
    if (firstLoaded.isEmpty())
        return QIcon();
    return QIcon(QPixmap::fromImage(QImageReader(firstLoaded).read()));
}

std::shared_ptr<QMovie> TaskbarProgressView::loadAnimation(const QString &name)
{
    const auto cached = mAnimations.find(name);
    if (cached != mAnimations.end())
        return cached->second;
    const QString path = findAnimation(name);
    if (path.isEmpty())
        return nullptr;
    if (mAnimations.empty() && mStaticIcon.isNull())
        mStaticIcon = staticIconFor(path);
    auto movie = std::make_shared<QMovie>(path);
    movie->setCacheMode(QMovie::CacheAll);
    std::shared_ptr<QMovie> &entry = mAnimations[name];
    if (movie->isValid() && movie->frameCount() >= 1) {
        // Read every frame once, so that any frame can be shown later.
        for (int frame = 0; frame < movie->frameCount(); ++frame)
            movie->jumpToFrame(frame);
        entry = std::move(movie);
    }
    return entry;
}

std::shared_ptr<QMovie> TaskbarProgressView::currentAnimation()
{
    if (!mVisible)
        return nullptr;
    for (const QString &name : animationNames()) {
        if (std::shared_ptr<QMovie> movie = loadAnimation(name))
            return movie;
    }
    return nullptr;
}

void TaskbarProgressView::onFrameUpdate()
{
    if (!mWindow)
        return;
    if (std::shared_ptr<QMovie> movie = currentAnimation()) {
        const int count = movie->frameCount();
        movie->jumpToFrame(count > 0 ? (movie->currentFrameNumber() + 1) % count : 0);
        mWindow->setIcon(QIcon(movie->currentPixmap()));
        mStaticIconShown = false;
        return;
    }
    putStaticIconBack();
}

void TaskbarProgressView::showFrameForValue()
{
    if (!mWindow)
        return;
    std::shared_ptr<QMovie> movie = currentAnimation();
    if (!movie)
        return;
    // The value's share of the range picks the frame.
    const int count = movie->frameCount();
    const qint64 span = qint64(mMaximum) - mMinimum;
    const int frame = span > 0 ? int((qint64(mValue) - mMinimum) * (count - 1) / span) : 0;
    movie->jumpToFrame(qBound(0, frame, count - 1));
    mWindow->setIcon(QIcon(movie->currentPixmap()));
    mStaticIconShown = false;
}

void TaskbarProgressView::putStaticIconBack()
{
    if (mStaticIconShown || !mWindow)
        return;
    if (mStaticIcon.isNull())
        mStaticIcon = staticIconFor(QString());
    // Without any animation the window keeps the icon it has.
    if (!mStaticIcon.isNull())
        mWindow->setIcon(mStaticIcon);
    mStaticIconShown = true;
}

} // namespace common
