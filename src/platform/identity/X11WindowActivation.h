#pragma once

#include <QtGlobal>

namespace platform {

// Brings any window of the X display ($DISPLAY) to the top, whoever owns it,
// through a connection of its own. With a window manager that offers
// _NET_ACTIVE_WINDOW it asks the manager, as a pager does; without one it
// raises the window's top-level itself and gives it the input focus. Bad
// window ids and X errors end the call with false, quietly.
class X11WindowActivation
{
public:
    // X resource ids have their top three bits clear.
    static constexpr quintptr kMaxWindowId = 0x1FFFFFFF;
    // _NET_ACTIVE_WINDOW's source indication of a pager, which window managers
    // honour without their focus-stealing checks.
    static constexpr long kSourcePager = 2;

    static bool activate(quintptr window);
};

} // namespace platform
