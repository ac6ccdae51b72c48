/*
 * Appends the key rows that the table layouts share to a caller's vector. The append order decides
 * which row a character lookup finds first.
 */
#include "platform/keyboard/LayoutTables.h"

#include "platform/keyboard/VirtualKeys.h"

namespace platform {
namespace layouttables {

void appendLetters(std::vector<Entry> &keys)
{
    for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
        // The Ctrl level gives control characters: 'A' gives 1 and 'Z' gives 26.
        const char16_t control = char16_t(letter - u'A' + 1);
        // The plain level is the lower-case letter, 0x20 above the upper case; Shift gives the
        // capital.
        keys.push_back({letter, char16_t(letter + 0x20), letter, control, control, N, N, TableKeyboardLayout::CapsLock});
    }
}

void appendEditingKeys(std::vector<Entry> &keys)
{
    // Ctrl+Backspace gives 0x7F.
    keys.push_back({vk::Back, 0x08, 0x08, 0x7F, N});
    keys.push_back({vk::Tab, u'\t', u'\t', N, N});
    // Ctrl+Return gives line feed instead of carriage return.
    keys.push_back({vk::Return, u'\r', u'\r', u'\n', N});
    keys.push_back({vk::Escape, 0x1B, 0x1B, 0x1B, N});
    keys.push_back({vk::Space, u' ', u' ', u' ', N});
}

void appendKeypad(std::vector<Entry> &keys, char16_t decimal)
{
    for (quint32 digit = 0; digit < 10; ++digit) {
        const char16_t character = char16_t(u'0' + digit);
        // Keypad digits type the same digit with and without Shift.
        keys.push_back({vk::Numpad0 + digit, character, character});
    }
    keys.push_back({vk::Multiply, u'*', u'*'});
    keys.push_back({vk::Add, u'+', u'+'});
    keys.push_back({vk::Subtract, u'-', u'-'});
    keys.push_back({vk::Decimal, decimal, decimal});
    keys.push_back({vk::Divide, u'/', u'/'});
}

} // namespace layouttables
} // namespace platform
