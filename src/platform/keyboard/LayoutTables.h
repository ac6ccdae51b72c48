#pragma once

#include "platform/keyboard/TableKeyboardLayout.h"

#include <vector>

namespace platform {
namespace layouttables {

using Entry = TableKeyboardLayout::KeyEntry;
constexpr char16_t N = TableKeyboardLayout::kNone;

// Rows shared by the table layouts: letters (control characters 1 to 26 with
// Ctrl), the editing keys (before the punctuation, so that VkKeyScan finds
// Escape for ESC rather than Ctrl+[) and the keypad (last, so that the main
// keys come first).
void appendLetters(std::vector<Entry> &keys);
void appendEditingKeys(std::vector<Entry> &keys);
void appendKeypad(std::vector<Entry> &keys, char16_t decimal);

} // namespace layouttables
} // namespace platform
