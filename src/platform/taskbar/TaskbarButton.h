#pragma once

#include "platform/taskbar/LauncherEntry.h"
#include "platform/taskbar/TaskbarProgress.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace platform {
namespace taskbar {

// The taskbar button of a window, with its progress indicator (made on
// first use, owned by the button). On this platform the button is the
// application's launcher entry: every change of the indicator goes there.
class TaskbarButton : public QObject
{
    Q_OBJECT
public:
    explicit TaskbarButton(QObject *parent = nullptr);

    void setWindow(QWindow *window) { mWindow = window; }
    QWindow *window() const { return mWindow; }
    TaskbarProgress *progress();
    const LauncherEntry &launcherEntry() const { return mLauncherEntry; }

private:
    QPointer<QWindow> mWindow;
    LauncherEntry mLauncherEntry;
    TaskbarProgress *mProgress = nullptr;
};

} // namespace taskbar
} // namespace platform
