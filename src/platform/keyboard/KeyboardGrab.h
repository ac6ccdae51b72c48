#pragma once

class QWindow;

namespace platform {

// Takes the whole keyboard for one window, so that the keys the desktop acts
// on itself (Alt+Tab, the Windows key, Print Screen, ...) reach that window
// instead. This stands in for a low-level keyboard hook.
class KeyboardGrab
{
public:
    virtual ~KeyboardGrab();

    // True when the window holds the keyboard afterwards. Grabbing again is
    // allowed and renews a grab that the toolkit dropped (popups do).
    virtual bool grab(QWindow *window) = 0;
    // Gives the keyboard back; nothing when it is not held.
    virtual void release() = 0;
    virtual bool isGrabbed() const = 0;
};

} // namespace platform
