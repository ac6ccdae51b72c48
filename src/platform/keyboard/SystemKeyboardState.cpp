/*
 * Keeps the session's keyboard state for the key mapper. Key-down and toggle states come from the
 * key messages passed to noteKeyMessage, while side and generic modifier entries are kept in step.
 * isKeyDown answers Shift, Control and Alt from the modifiers reported now, and uses the recorded
 * presses only to tell left from right. The layout is chosen once from the system locale and can
 * be replaced later.
 */
#include "platform/keyboard/SystemKeyboardState.h"

#include "platform/keyboard/GermanLayout.h"
#include "platform/keyboard/UsEnglishLayout.h"
#include "platform/keyboard/VirtualKeys.h"

#include <QGuiApplication>
#include <QLocale>

namespace platform {

namespace {

// Scan code of right Shift; Windows does not mark it as extended.
constexpr quint32 kRightShiftScanCode = 0x36;

// Shift is told left from right by scan code; Control and Alt by the extended bit. For example,
// Control with the extended bit gives RControl.
quint32 sideOf(quint32 virtualKey, quint32 keyData)
{
    const bool extended = (keyData & kKeyDataExtended) != 0;
    switch (virtualKey) {
    case vk::Shift:
        return ((keyData >> 16) & 0xFF) == kRightShiftScanCode ? vk::RShift : vk::LShift;
    case vk::Control:
        return extended ? vk::RControl : vk::LControl;
    case vk::Menu:
        return extended ? vk::RMenu : vk::LMenu;
    default:
        return virtualKey;
    }
}

quint32 genericOf(quint32 virtualKey)
{
    switch (virtualKey) {
    case vk::LShift:
    case vk::RShift:
        return vk::Shift;
    case vk::LControl:
    case vk::RControl:
        return vk::Control;
    case vk::LMenu:
    case vk::RMenu:
        return vk::Menu;
    default:
        return virtualKey;
    }
}

Qt::KeyboardModifier modifierOf(quint32 virtualKey)
{
    switch (virtualKey) {
    case vk::Shift:
    case vk::LShift:
    case vk::RShift:
        return Qt::ShiftModifier;
    case vk::Control:
    case vk::LControl:
    case vk::RControl:
        return Qt::ControlModifier;
    case vk::Menu:
    case vk::LMenu:
    case vk::RMenu:
        return Qt::AltModifier;
    default:
        return Qt::NoModifier;
    }
}

} // namespace

SystemKeyboardState::SystemKeyboardState()
{
    if (QLocale::system().language() == QLocale::German)
        m_layout = std::make_unique<GermanLayout>();
    else
        m_layout = std::make_unique<UsEnglishLayout>();
}

SystemKeyboardState::~SystemKeyboardState() = default;

SystemKeyboardState &SystemKeyboardState::instance()
{
    // A function-local static, built on the first call.
    static SystemKeyboardState state;
    return state;
}

void SystemKeyboardState::setCurrentLayout(std::unique_ptr<KeyboardLayout> layout)
{
    // A null layout is ignored, so m_layout is never empty.
    if (layout)
        m_layout = std::move(layout);
}

void SystemKeyboardState::setModifierSource(ModifierSource source)
{
    m_modifierSource = std::move(source);
}

void SystemKeyboardState::noteKeyMessage(quint32 virtualKey, quint32 keyData)
{
    // Virtual keys above 0xFF are ignored.
    if (virtualKey > 0xFF)
        return;
    const bool down = (keyData & kKeyDataRelease) == 0;
    const bool repeat = (keyData & kKeyDataPreviousDown) != 0;
    const quint32 side = sideOf(virtualKey, keyData);
    const quint32 generic = genericOf(side);
    if (down) {
        // A toggle flips only on the first press, not on auto-repeat, so holding Caps Lock flips
        // it once.
        if (!repeat && (virtualKey == vk::Capital || virtualKey == vk::NumLock || virtualKey == vk::Scroll))
            setToggled(virtualKey, !m_toggled.contains(virtualKey));
        // Both the side and the generic key are marked down.
        m_down.insert(side);
        m_down.insert(generic);
    } else {
        m_down.remove(side);
        // Left and right variants differ in bit 0 (0xA0/0xA1, 0xA2/0xA3, 0xA4/0xA5).
        if (generic == side || !m_down.contains(side ^ 1u))
            m_down.remove(generic);
    }
}

void SystemKeyboardState::setToggled(quint32 virtualKey, bool toggled)
{
    if (toggled)
        m_toggled.insert(virtualKey);
    else
        m_toggled.remove(virtualKey);
}

KeyboardLayout &SystemKeyboardState::currentLayout()
{
    return *m_layout;
}

bool SystemKeyboardState::isToggled(quint32 virtualKey) const
{
    return m_toggled.contains(virtualKey);
}

Qt::KeyboardModifiers SystemKeyboardState::currentModifiers() const
{
    // An injected source comes first. Otherwise Qt is asked only when a QGuiApplication exists;
    // without one, no modifiers are reported.
    if (m_modifierSource)
        return m_modifierSource();
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::queryKeyboardModifiers();
    return Qt::NoModifier;
}

bool SystemKeyboardState::isKeyDown(quint32 virtualKey) const
{
    const Qt::KeyboardModifier modifier = modifierOf(virtualKey);
    // Keys that are not modifiers come only from the recorded presses.
    if (modifier == Qt::NoModifier)
        return m_down.contains(virtualKey);
    if (!currentModifiers().testFlag(modifier))
        return false;
    // Generic Shift, Control and Alt follow the reported modifiers alone.
    if (genericOf(virtualKey) == virtualKey)
        return true;
    // The modifier is held; a press we never saw (it began in another window)
    // counts as the left key.
    const bool leftKey = (virtualKey & 1u) == 0;
    // For example, with Shift reported and no side recorded, LShift is down and RShift is not.
    if (m_down.contains(virtualKey))
        return true;
    return leftKey && !m_down.contains(virtualKey | 1u);
}

} // namespace platform
