#include "TaskbarButton.h"

namespace platform {
namespace taskbar {

TaskbarButton::TaskbarButton(QObject *parent)
    : QObject(parent)
{
}

TaskbarProgress *TaskbarButton::progress()
{
    if (!mProgress) {
        mProgress = new TaskbarProgress(this);
        connect(mProgress, &TaskbarProgress::stateChanged, this, [this] { mLauncherEntry.publish(*mProgress); });
    }
    return mProgress;
}

} // namespace taskbar
} // namespace platform
