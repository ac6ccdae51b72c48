#pragma once

#include <QtGlobal>

namespace platform {

// Brings a window to the front by its native handle: one of this process's
// own top-level windows through Qt, any other window of the X display
// (another program's) through X11WindowActivation.
class WindowActivation
{
public:
    // False for 0, for an id that names no window, and without a display.
    static bool bringToTop(quintptr windowHandle);
};

} // namespace platform
