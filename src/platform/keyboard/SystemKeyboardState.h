#pragma once

#include "platform/keyboard/KeyboardState.h"

#include <QSet>
#include <Qt>

#include <functional>
#include <memory>

namespace platform {

// The keyboard of this desktop session. Linux offers no Windows-style key
// state, so keys are tracked from the key messages the window sees
// (noteKeyMessage), and Shift, Control and Alt are checked against the
// modifiers the windowing system reports now, so that a modifier released
// in another window is not taken as still held.
class SystemKeyboardState : public KeyboardState
{
public:
    using ModifierSource = std::function<Qt::KeyboardModifiers()>;

    // Starts with the German layout when the system locale is German, else
    // with US English.
    SystemKeyboardState();
    ~SystemKeyboardState() override;

    // The process's instance; GUI thread only.
    static SystemKeyboardState &instance();

    void setCurrentLayout(std::unique_ptr<KeyboardLayout> layout);
    void setModifierSource(ModifierSource source);

    // Records one key message (virtual key, Windows key data).
    void noteKeyMessage(quint32 virtualKey, quint32 keyData);
    void setToggled(quint32 virtualKey, bool toggled);

    KeyboardLayout &currentLayout() override;
    bool isToggled(quint32 virtualKey) const override;
    bool isKeyDown(quint32 virtualKey) const override;

private:
    Qt::KeyboardModifiers currentModifiers() const;

    std::unique_ptr<KeyboardLayout> m_layout;
    ModifierSource m_modifierSource;
    QSet<quint32> m_down;
    QSet<quint32> m_toggled;
};

} // namespace platform
