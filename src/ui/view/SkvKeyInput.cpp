#include "ui/view/SkvKeyInput.h"

#include "platform/keyboard/QtKeyConversion.h"
#include "platform/keyboard/SystemKeyboardState.h"
#include "platform/keyboard/VirtualKeys.h"
#include "rfb/keys/RfbKeySym.h"

#include <QKeyEvent>

namespace SkvViewer {

namespace {

// Num Lock arrives as scan code 0x45 with the extended flag; the mapper
// expects it without, as Pause's scan code comes without.
constexpr quint32 kNumLockScanAndExtended = 0x145;

} // namespace

SkvKeyInput::SkvKeyInput(RfbKeySym *mapper, platform::SystemKeyboardState *keyboard)
    : mMapper(mapper)
    , mKeyboard(keyboard)
{
}

bool SkvKeyInput::processKeyEvent(const QKeyEvent &event, bool specialKeysActive)
{
    // X11 repeats a held key as release and press; Windows only repeats the press.
    if (event.type() == QEvent::KeyRelease && event.isAutoRepeat())
        return true;
    const QVector<platform::NativeKeyMessage> messages =
        platform::nativeKeyMessages(event, mKeyboard->currentLayout());
    bool consumed = false;
    for (const platform::NativeKeyMessage &message : messages)
        consumed = processKeyMessage(message, specialKeysActive) || consumed;
    return consumed;
}

bool SkvKeyInput::processKeyMessage(const platform::NativeKeyMessage &message, bool specialKeysActive)
{
    const quint32 virtualKey = message.virtualKey & 0xFFFF;
    quint32 keyData = message.keyData;
    if (((keyData >> 16) & 0xFFF) == kNumLockScanAndExtended)
        keyData ^= platform::kKeyDataExtended;
    mKeyboard->noteKeyMessage(virtualKey, keyData);
    if (mRemoteOsType == kRemoteOsDefault && !specialKeysActive
        && (virtualKey == platform::vk::LWin || virtualKey == platform::vk::RWin))
        return false; // the local desktop's Start menu
    if (mMapper)
        mMapper->processKeyEvent(virtualKey, keyData);
    return true;
}

void SkvKeyInput::focusLost()
{
    if (mMapper)
        mMapper->processFocusLoss();
}

void SkvKeyInput::focusRestored()
{
    if (mMapper)
        mMapper->processFocusRestoration();
}

} // namespace SkvViewer
