/*
 * Holds the US set-1 scan-code table and the default mappings between scan codes and virtual keys.
 * The reverse lookup calls the virtual forward mapping, so a subclass that overrides
 * virtualKeyForScanCode also changes scanCodeForVirtualKey.
 */
#include "platform/keyboard/KeyboardLayout.h"

#include "platform/keyboard/VirtualKeys.h"

namespace platform {

namespace {

// Set-1 scan codes 0x00 to 0x58 of a US keyboard.
constexpr quint8 kUsScanCodes[0x59] = {
    0, vk::Escape, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', vk::OemMinus, vk::OemPlus, vk::Back, vk::Tab,
    'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', vk::Oem4, vk::Oem6, vk::Return, vk::Control, 'A', 'S',
    'D', 'F', 'G', 'H', 'J', 'K', 'L', vk::Oem1, vk::Oem7, vk::Oem3, vk::Shift, vk::Oem5, 'Z', 'X', 'C', 'V',
    'B', 'N', 'M', vk::OemComma, vk::OemPeriod, vk::Oem2, vk::Shift, vk::Multiply, vk::Menu, vk::Space, vk::Capital,
    vk::F1, vk::F1 + 1, vk::F1 + 2, vk::F1 + 3, vk::F1 + 4,
    vk::F1 + 5, vk::F1 + 6, vk::F1 + 7, vk::F1 + 8, vk::F1 + 9, vk::NumLock, vk::Scroll,
    vk::Numpad0 + 7, vk::Numpad0 + 8, vk::Numpad0 + 9, vk::Subtract,
    vk::Numpad0 + 4, vk::Numpad0 + 5, vk::Numpad0 + 6, vk::Add,
    vk::Numpad0 + 1, vk::Numpad0 + 2, vk::Numpad0 + 3, vk::Numpad0, vk::Decimal,
    0, 0, vk::Oem102, vk::F1 + 10, vk::F1 + 11,
};

} // namespace

KeyboardLayout::~KeyboardLayout() = default;

quint32 KeyboardLayout::usVirtualKeyForScanCode(quint32 scanCode)
{
    // Codes past the table (0x59 and up) give 0, as do the empty slots 0x00, 0x54 and 0x55.
    return scanCode < sizeof(kUsScanCodes) ? kUsScanCodes[scanCode] : 0;
}

quint32 KeyboardLayout::virtualKeyForScanCode(quint32 scanCode) const
{
    return usVirtualKeyForScanCode(scanCode);
}

quint32 KeyboardLayout::scanCodeForVirtualKey(quint32 virtualKey) const
{
    // A virtual key of 0 would otherwise match the empty slots.
    if (virtualKey == 0)
        return 0;
    // The scan starts at 1 and returns the lowest code that matches. For example, Shift gives 0x2A
    // rather than right Shift's 0x36.
    for (quint32 scanCode = 1; scanCode < sizeof(kUsScanCodes); ++scanCode) {
        if (virtualKeyForScanCode(scanCode) == virtualKey)
            return scanCode;
    }
    return 0;
}

} // namespace platform
