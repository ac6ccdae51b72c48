/*
 * Builds the German layout's three tables and hands them to TableKeyboardLayout. The key rows
 * start from the shared letter and editing rows, then add AltGr characters, the digit row and
 * German punctuation, and end with the keypad. The punctuation rows mark which levels are dead
 * keys. The combination table lists what each dead key makes with a following base character. The
 * scan-code overrides re-place the keys whose physical position differs from the US arrangement.
 */
#include "platform/keyboard/GermanLayout.h"

#include "platform/keyboard/LayoutTables.h"
#include "platform/keyboard/VirtualKeys.h"

namespace platform {

namespace {

std::vector<TableKeyboardLayout::KeyEntry> germanKeys()
{
    using namespace layouttables;
    using Layout = TableKeyboardLayout;
    std::vector<Entry> keys;
    appendLetters(keys);
    appendEditingKeys(keys);
    // This runs after appendLetters, because it edits the letter rows already in the vector. Only
    // Q, E and M gain an AltGr character; the editing rows do not match and stay unchanged.
    for (Entry &entry : keys) {
        if (entry.virtualKey == 'Q')
            entry.altGr = u'@';
        else if (entry.virtualKey == 'E')
            entry.altGr = 0x20AC; // euro sign
        else if (entry.virtualKey == 'M')
            entry.altGr = 0x00B5; // micro sign
    }
    // The array is indexed by digit, so index 0 is the 0 key's shifted character '='. For example,
    // digit 2 gives '"'.
    const char16_t shifted[] = u"=!\"\u00A7$%&/()";
    // N means the digit has no AltGr character. For example, digit 0 gives '}' and digit 7 gives
    // '{'.
    const char16_t altGr[] = {u'}', N, 0x00B2, 0x00B3, N, N, N, u'{', u'[', u']'};
    for (quint32 digit = 0; digit < 10; ++digit)
        keys.push_back({0x30 + digit, char16_t(u'0' + digit), shifted[digit], N, N, altGr[digit]});
    keys.push_back({vk::Oem4, 0x00DF, u'?', N, N, u'\\'});                         // sharp s
    // DeadBase | DeadShift makes both the plain and the shifted level dead keys. They match the
    // 0x00B4 and '`' combinations below.
    keys.push_back({vk::Oem6, 0x00B4, u'`', N, N, N, N, Layout::DeadBase | Layout::DeadShift}); // acute, grave
    // Only the plain level is dead; with Shift the key types 0x00B0 directly.
    keys.push_back({vk::Oem5, u'^', 0x00B0, N, N, N, N, Layout::DeadBase});         // circumflex, degree
    // The CapsLock flag lets Caps Lock choose the capital umlaut, as it does for the letters.
    keys.push_back({vk::Oem1, 0x00FC, 0x00DC, 0x1B, N, N, N, Layout::CapsLock});     // u umlaut
    keys.push_back({vk::OemPlus, u'+', u'*', 0x1D, N, u'~'});
    keys.push_back({vk::Oem3, 0x00F6, 0x00D6, N, N, N, N, Layout::CapsLock});        // o umlaut
    keys.push_back({vk::Oem7, 0x00E4, 0x00C4, N, N, N, N, Layout::CapsLock});        // a umlaut
    keys.push_back({vk::Oem2, u'#', u'\''});
    keys.push_back({vk::OemComma, u',', u';'});
    keys.push_back({vk::OemPeriod, u'.', u':'});
    keys.push_back({vk::OemMinus, u'-', u'_'});
    keys.push_back({vk::Oem102, u'<', u'>', 0x1C, N, u'|'});
    // The keypad's decimal key types a comma on this layout.
    appendKeypad(keys, u',');
    return keys;
}

std::vector<TableKeyboardLayout::DeadKeyCombination> germanCombinations()
{
    std::vector<TableKeyboardLayout::DeadKeyCombination> combinations;
    // bases is read up to its terminating zero, and composed must hold at least as many units,
    // pair by pair. Each dead key also gets a pairing with space that gives the dead key itself.
    // For example, '^' then space yields '^'.
    const auto add = [&](char16_t deadKey, const char16_t *bases, const char16_t *composed) {
        for (int i = 0; bases[i]; ++i)
            combinations.push_back({deadKey, bases[i], composed[i]});
        combinations.push_back({deadKey, u' ', deadKey});
    };
    add(u'^', u"aeiouAEIOU", u"\u00E2\u00EA\u00EE\u00F4\u00FB\u00C2\u00CA\u00CE\u00D4\u00DB");
    add(0x00B4, u"aeiouyAEIOUY", u"\u00E1\u00E9\u00ED\u00F3\u00FA\u00FD\u00C1\u00C9\u00CD\u00D3\u00DA\u00DD");
    add(u'`', u"aeiouAEIOU", u"\u00E0\u00E8\u00EC\u00F2\u00F9\u00C0\u00C8\u00CC\u00D2\u00D9");
    return combinations;
}

std::vector<TableKeyboardLayout::ScanCodeOverride> germanScanCodes()
{
    // Each pair gives a scan code a different virtual key from the US table. For example, 0x15
    // gives 'Z' and 0x2C gives 'Y', which swaps the two letters, and 0x0C gives Oem4, the sharp-s
    // key.
    return {
        {0x0C, vk::Oem4}, {0x0D, vk::Oem6}, {0x15, 'Z'},      {0x1A, vk::Oem1},     {0x1B, vk::OemPlus},
        {0x27, vk::Oem3}, {0x28, vk::Oem7}, {0x29, vk::Oem5}, {0x2B, vk::Oem2},     {0x2C, 'Y'},
        {0x35, vk::OemMinus},
    };
}

} // namespace

GermanLayout::GermanLayout()
    : TableKeyboardLayout(QStringLiteral("00000407"), germanKeys(), germanCombinations(), germanScanCodes())
{
}

} // namespace platform
