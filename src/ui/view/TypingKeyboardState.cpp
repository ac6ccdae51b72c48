/*
 * Reports the US layout of ClipboardKeySequence as the current layout and every key as neither
 * toggled nor held.
 */
#include "ui/view/TypingKeyboardState.h"

#include "ui/view/ClipboardKeySequence.h"

namespace SkvViewer {

platform::KeyboardLayout &TypingKeyboardState::currentLayout()
{
    return ClipboardKeySequence::usLayout();
}

bool TypingKeyboardState::isToggled(quint32) const
{
    return false;
}

bool TypingKeyboardState::isKeyDown(quint32) const
{
    return false;
}

} // namespace SkvViewer
