#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <map>
#include <memory>

class QMovie;

namespace platform {
namespace taskbar {
class TaskbarButton;
class TaskbarProgress;
} // namespace taskbar
} // namespace platform

namespace common {

// Shows the connection's progress on the taskbar: busy while connecting,
// stopped when disconnected, nothing during a session. Both modes drive the
// taskbar button's progress indicator, which the desktop's launcher entry
// shows; mode 2 also animates the window's icon with the GIF files
// progress_*.gif that ship beside the executable (the install's lib/ospray).
// They are never looked up in the working directory, where anyone who can
// write there could replace the program's own icon. The state may change
// before attach(); attach() then applies it.
class TaskbarProgressView : public QObject
{
    Q_OBJECT
public:
    enum Mode { TaskbarButtonMode = 1, WindowIconMode = 2 };
    static constexpr int kFrameIntervalMs = 30;

    // Mode 2 where the desktop shows window icons (X11), else mode 1.
    static int defaultMode();

    explicit TaskbarProgressView(int mode = defaultMode(), QObject *parent = nullptr);
    ~TaskbarProgressView() override;

    void attach(QWindow *window);
    void setBusy();
    void show();
    void hide();
    void resume();
    void stop();

    int mode() const { return mMode; }
    int minimum() const { return mMinimum; }
    int maximum() const { return mMaximum; }
    int value() const { return mValue; }
    bool isVisible() const { return mVisible; }
    bool isPaused() const { return mPaused; }
    bool isStopped() const { return mStopped; }
    bool isBusy() const { return mMinimum == 0 && mMaximum == 0; }

    // After attach(): the indicator driven.
    platform::taskbar::TaskbarProgress *progress() const { return mProgress; }

    // Mode 2: where the animations are looked up (the executable's directory
    // unless another is set), whether the frame timer runs, and whether the
    // window shows the static icon.
    void setAnimationDirectory(const QString &directory) { mDirectories = QStringList{directory}; }
    QStringList animationDirectories() const { return mDirectories; }
    bool isAnimating() const { return mFrameTimer.isActive(); }
    // Tests slow the frame timer down and step the frames themselves.
    void setFrameIntervalMs(int ms) { mFrameTimer.setInterval(ms); }
    bool isStaticIconShown() const { return mStaticIconShown; }
    // The file names tried for the current state, in order.
    QStringList animationNames() const;

public slots:
    void onFrameUpdate();

private:
    // The file of that name in the first directory that has it, or empty.
    QString findAnimation(const QString &name) const;
    QIcon staticIconFor(const QString &firstLoaded) const;
    std::shared_ptr<QMovie> loadAnimation(const QString &name);
    std::shared_ptr<QMovie> currentAnimation();
    void showFrameForValue();
    void putStaticIconBack();

    int mMode;
    int mMinimum = 0;
    int mMaximum = 100;
    int mValue = 0;
    bool mVisible = false;
    bool mPaused = false;
    bool mStopped = false;

    std::unique_ptr<platform::taskbar::TaskbarButton> mButton;
    platform::taskbar::TaskbarProgress *mProgress = nullptr;

    QPointer<QWindow> mWindow;
    QStringList mDirectories;
    std::map<QString, std::shared_ptr<QMovie>> mAnimations; // an empty entry: not a valid animation
    QTimer mFrameTimer;
    QIcon mStaticIcon;
    bool mStaticIconShown = true;
};

} // namespace common
