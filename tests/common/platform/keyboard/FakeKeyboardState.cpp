/*
 * Answers key queries from two sets a test fills, toggled keys and keys held down; inserting a key
 * twice or removing an absent one has no effect.
 */
#include "platform/keyboard/FakeKeyboardState.h"

namespace platform {

// The layout is not owned and must be non-null whenever currentLayout() is called, since it is
// dereferenced unchecked.
FakeKeyboardState::FakeKeyboardState(KeyboardLayout *layout) : m_layout(layout)
{
}

void FakeKeyboardState::setToggled(quint32 virtualKey, bool toggled)
{
    if (toggled)
        m_toggled.insert(virtualKey);
    else
        m_toggled.remove(virtualKey);
}

void FakeKeyboardState::setKeyDown(quint32 virtualKey, bool down)
{
    if (down)
        m_down.insert(virtualKey);
    else
        m_down.remove(virtualKey);
}

KeyboardLayout &FakeKeyboardState::currentLayout()
{
    return *m_layout;
}

bool FakeKeyboardState::isToggled(quint32 virtualKey) const
{
    return m_toggled.contains(virtualKey);
}

bool FakeKeyboardState::isKeyDown(quint32 virtualKey) const
{
    return m_down.contains(virtualKey);
}

} // namespace platform
