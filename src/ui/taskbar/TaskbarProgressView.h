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
// stopped when disconnected, nothing during a session. Mode 1 drives the
// taskbar button's progress indicator; mode 2 animates the window's icon
// with the GIF files progress_*.gif found in the application's directory.
// The state may change before attach(); attach() then applies it.
class TaskbarProgressView : public QObject
{
    Q_OBJECT
public:
    enum Mode { TaskbarButtonMode = 1, WindowIconMode = 2 };
    static constexpr int kFrameIntervalMs = 30;

    // This platform has the taskbar-progress layer, so mode 1.
    static int defaultMode() { return TaskbarButtonMode; }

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

    // Mode 1, after attach(): the indicator driven.
    platform::taskbar::TaskbarProgress *progress() const { return mProgress; }

    // Mode 2: where the animations are looked up (the application's
    // directory unless set), whether the frame timer runs, and whether the
    // window shows the static icon.
    void setAnimationDirectory(const QString &directory) { mDirectory = directory; }
    QString animationDirectory() const { return mDirectory; }
    bool isAnimating() const { return mFrameTimer.isActive(); }
    bool isStaticIconShown() const { return mStaticIconShown; }
    // The file names tried for the current state, in order.
    QStringList animationNames() const;

public slots:
    void onFrameUpdate();

private:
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
    QString mDirectory;
    std::map<QString, std::shared_ptr<QMovie>> mAnimations; // an empty entry: not a valid animation
    QTimer mFrameTimer;
    QIcon mStaticIcon;
    bool mStaticIconShown = true;
};

} // namespace common
