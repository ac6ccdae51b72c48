/*
 * Builds the US English key table from the shared letter, editing and keypad tables plus its own
 * digit and punctuation rows. It has no dead-key combinations and no scan-code overrides, so scan
 * codes always use the US mapping.
 */
#include "platform/keyboard/UsEnglishLayout.h"

#include "platform/keyboard/LayoutTables.h"
#include "platform/keyboard/VirtualKeys.h"

namespace platform {

namespace {

std::vector<TableKeyboardLayout::KeyEntry> usKeys()
{
    using namespace layouttables;
    std::vector<Entry> keys;
    appendLetters(keys);
    appendEditingKeys(keys);
    // Digits row: Ctrl+Shift+2 is NUL, Ctrl+Shift+6 is RS.
    const char16_t shifted[] = u")!@#$%^&*(";
    for (quint32 digit = 0; digit < 10; ++digit) {
        const char16_t shiftControl = digit == 2 ? 0x00 : (digit == 6 ? 0x1E : N);
        // Entries fill virtualKey, base, shift, control and shiftControl in that order. Digit 0 is
        // key 0x30 with shift ')', because shifted starts at the 0 key.
        keys.push_back({0x30 + digit, char16_t(u'0' + digit), shifted[digit], N, shiftControl});
    }
    keys.push_back({vk::Oem1, u';', u':'});
    keys.push_back({vk::OemPlus, u'=', u'+'});
    keys.push_back({vk::OemComma, u',', u'<'});
    keys.push_back({vk::OemMinus, u'-', u'_', N, 0x1F});
    keys.push_back({vk::OemPeriod, u'.', u'>'});
    keys.push_back({vk::Oem2, u'/', u'?'});
    keys.push_back({vk::Oem3, u'`', u'~'});
    keys.push_back({vk::Oem4, u'[', u'{', 0x1B});
    keys.push_back({vk::Oem5, u'\\', u'|', 0x1C});
    keys.push_back({vk::Oem6, u']', u'}', 0x1D});
    keys.push_back({vk::Oem7, u'\'', u'"'});
    // Oem102 repeats Oem5's characters, and Oem5 is pushed earlier, so between the two vkKeyScan
    // returns Oem5.
    keys.push_back({vk::Oem102, u'\\', u'|', 0x1C});
    appendKeypad(keys, u'.');
    return keys;
}

} // namespace

UsEnglishLayout::UsEnglishLayout() : TableKeyboardLayout(QStringLiteral("00000409"), usKeys(), {})
{
}

} // namespace platform
