#pragma once

#include <QObject>

namespace platform {
namespace taskbar {

// The progress indicator of a taskbar button: a value in a range, shown or
// hidden, running, paused or stopped. A range of 0 to 0 is the busy
// (indeterminate) indicator. displayState() tells what the taskbar shows;
// stateChanged() reports every change.
class TaskbarProgress : public QObject
{
    Q_OBJECT
public:
    enum class DisplayState { NoProgress, Indeterminate, Normal, Paused, Error };
    Q_ENUM(DisplayState)

    explicit TaskbarProgress(QObject *parent = nullptr);

    int value() const { return mValue; }
    int minimum() const { return mMinimum; }
    int maximum() const { return mMaximum; }
    bool isVisible() const { return mVisible; }
    bool isPaused() const { return mPaused; }
    bool isStopped() const { return mStopped; }
    DisplayState displayState() const;

    // A value outside the range is ignored.
    void setValue(int value);
    // The maximum is at least the minimum; a value outside the new range
    // goes back to the minimum.
    void setRange(int minimum, int maximum);
    void reset();
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    // Pausing a stopped indicator changes nothing.
    void setPaused(bool paused);
    void pause() { setPaused(true); }
    // Clears paused and stopped.
    void resume();
    void stop();

signals:
    void stateChanged();

private:
    int mValue = 0;
    int mMinimum = 0;
    int mMaximum = 100;
    bool mVisible = false;
    bool mPaused = false;
    bool mStopped = false;
};

} // namespace taskbar
} // namespace platform
