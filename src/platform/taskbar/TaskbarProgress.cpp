#include "TaskbarProgress.h"

#include <QtGlobal>

namespace platform {
namespace taskbar {

TaskbarProgress::TaskbarProgress(QObject *parent)
    : QObject(parent)
{
}

TaskbarProgress::DisplayState TaskbarProgress::displayState() const
{
    if (!mVisible)
        return DisplayState::NoProgress;
    if (mStopped)
        return DisplayState::Error;
    if (mPaused)
        return DisplayState::Paused;
    if (mMinimum == 0 && mMaximum == 0)
        return DisplayState::Indeterminate;
    return DisplayState::Normal;
}

void TaskbarProgress::setValue(int value)
{
    if (value == mValue || value < mMinimum || value > mMaximum)
        return;
    mValue = value;
    emit stateChanged();
}

void TaskbarProgress::setRange(int minimum, int maximum)
{
    const int newMaximum = qMax(minimum, maximum);
    if (minimum == mMinimum && newMaximum == mMaximum)
        return;
    mMinimum = minimum;
    mMaximum = newMaximum;
    if (mValue < mMinimum || mValue > mMaximum)
        mValue = mMinimum;
    emit stateChanged();
}

void TaskbarProgress::reset()
{
    setValue(mMinimum);
}

void TaskbarProgress::setVisible(bool visible)
{
    if (visible == mVisible)
        return;
    mVisible = visible;
    emit stateChanged();
}

void TaskbarProgress::setPaused(bool paused)
{
    if (paused == mPaused || mStopped)
        return;
    mPaused = paused;
    emit stateChanged();
}

void TaskbarProgress::resume()
{
    if (!mPaused && !mStopped)
        return;
    mPaused = false;
    mStopped = false;
    emit stateChanged();
}

void TaskbarProgress::stop()
{
    if (mStopped && !mPaused)
        return;
    mPaused = false;
    mStopped = true;
    emit stateChanged();
}

} // namespace taskbar
} // namespace platform
