#pragma once

#include "platform/keyboard/KeyboardState.h"

namespace SkvViewer {

// The keyboard that clipboard text is typed on: the US English layout of
// ClipboardKeySequence, no toggles and no keys held, whatever the local
// keyboard does meanwhile.
class TypingKeyboardState : public platform::KeyboardState
{
public:
    platform::KeyboardLayout &currentLayout() override;
    bool isToggled(quint32 virtualKey) const override;
    bool isKeyDown(quint32 virtualKey) const override;
};

} // namespace SkvViewer
