#pragma once

#include "platform/taskbar/TaskbarProgress.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace platform {
namespace taskbar {

// The taskbar button of a window, with its progress indicator (made on
// first use, owned by the button).
class TaskbarButton : public QObject
{
    Q_OBJECT
public:
    explicit TaskbarButton(QObject *parent = nullptr);

    void setWindow(QWindow *window) { mWindow = window; }
    QWindow *window() const { return mWindow; }
    TaskbarProgress *progress();

private:
    QPointer<QWindow> mWindow;
    TaskbarProgress *mProgress = nullptr;
};

} // namespace taskbar
} // namespace platform
