#pragma once

#include <QtGlobal>

namespace platform {

class KeyboardLayout;

// The system keyboard as the key mapper sees it: the current layout of the
// calling thread and the key and toggle states.
class KeyboardState
{
public:
    virtual ~KeyboardState();

    virtual KeyboardLayout &currentLayout() = 0;
    // GetKeyState-style toggle (Caps Lock, Num Lock, Scroll Lock).
    virtual bool isToggled(quint32 virtualKey) const = 0;
    // GetAsyncKeyState-style "down now" state.
    virtual bool isKeyDown(quint32 virtualKey) const = 0;
};

} // namespace platform
