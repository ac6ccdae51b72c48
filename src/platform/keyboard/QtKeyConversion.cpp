/*
 * Turns Qt key events into the Windows key messages the same key would produce. nativeKeyMessages
 * handles AltGr by itself. For other keys it first tries the physical key: the X11 key code minus
 * 8, resolved by the layout inside the set-1 main block or by kExtendedKeys outside it. When that
 * gives nothing, it falls back to Qt's key code through the keypad, named, F-key, letter/digit and
 * US-symbol tables. makeMessage then builds the message id and key data from the virtual key, scan
 * code and extended flag.
 */
#include "platform/keyboard/QtKeyConversion.h"

#include "platform/keyboard/KeyboardLayout.h"
#include "platform/keyboard/VirtualKeys.h"

#include <QKeyEvent>

#include <iterator>
#include <utility>

namespace platform {

namespace {

// The virtual key, set-1 scan code and extended flag that describe one message.
struct KeyInfo
{
    quint32 virtualKey = 0;
    quint32 scanCode = 0;
    bool extended = false;
};

// X11 key codes are Linux input codes + 8; codes 1 to 88 equal set-1 scan codes.
constexpr quint32 kX11KeyCodeOffset = 8;
// The last code of the main block, the F12 slot; higher codes go through kExtendedKeys.
constexpr quint32 kLastPlainScanCode = 0x58;
constexpr quint32 kNumLockScanCode = 0x45;

// Maps a Linux input code outside the main block to its virtual key, scan code and extended flag.
struct ExtendedKey
{
    quint32 inputCode;
    quint32 virtualKey;
    quint32 scanCode;
    bool extended;
};

// Linux input codes of the keys outside the set-1 main block.
constexpr ExtendedKey kExtendedKeys[] = {
    {96, vk::Return, 0x1C, true},   {97, vk::Control, 0x1D, true}, {98, vk::Divide, 0x35, true},
    {99, vk::Snapshot, 0x37, true}, {100, vk::Menu, 0x38, true},   {102, vk::Home, 0x47, true},
    {103, vk::Up, 0x48, true},      {104, vk::Prior, 0x49, true},  {105, vk::Left, 0x4B, true},
    {106, vk::Right, 0x4D, true},   {107, vk::End, 0x4F, true},    {108, vk::Down, 0x50, true},
    {109, vk::Next, 0x51, true},    {110, vk::Insert, 0x52, true}, {111, vk::Delete, 0x53, true},
    {119, vk::Pause, 0x45, false},  {125, vk::LWin, 0x5B, true},   {126, vk::RWin, 0x5C, true},
    {127, vk::Apps, 0x5D, true},    {183, 0x7C, 0x64, false},      {184, 0x7D, 0x65, false},
    {185, 0x7E, 0x66, false},       {186, 0x7F, 0x67, false},      {187, 0x80, 0x68, false},
    {188, 0x81, 0x69, false},       {189, 0x82, 0x6A, false},      {190, 0x83, 0x6B, false},
    {191, 0x84, 0x6C, false},       {192, 0x85, 0x6D, false},      {193, 0x86, 0x6E, false},
    {194, 0x87, 0x76, false},
};

// A scan code of 0 means the key has none (Help, Select, Execute).
struct NamedKey
{
    int qtKey;
    quint32 virtualKey;
    quint32 scanCode;
    bool extended;
};

// Keys known by their Qt code alone (no physical key, or keys whose meaning
// does not depend on the layout).
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Escape, vk::Escape, 0x01, false},   {Qt::Key_Tab, vk::Tab, 0x0F, false},
    {Qt::Key_Backtab, vk::Tab, 0x0F, false},     {Qt::Key_Backspace, vk::Back, 0x0E, false},
    {Qt::Key_Return, vk::Return, 0x1C, false},   {Qt::Key_Enter, vk::Return, 0x1C, true},
    {Qt::Key_Insert, vk::Insert, 0x52, true},    {Qt::Key_Delete, vk::Delete, 0x53, true},
    {Qt::Key_Pause, vk::Pause, 0x45, false},     {Qt::Key_Print, vk::Snapshot, 0x37, true},
    {Qt::Key_Clear, vk::Clear, 0x4C, false},     {Qt::Key_Home, vk::Home, 0x47, true},
    {Qt::Key_End, vk::End, 0x4F, true},          {Qt::Key_Left, vk::Left, 0x4B, true},
    {Qt::Key_Up, vk::Up, 0x48, true},            {Qt::Key_Right, vk::Right, 0x4D, true},
    {Qt::Key_Down, vk::Down, 0x50, true},        {Qt::Key_PageUp, vk::Prior, 0x49, true},
    {Qt::Key_PageDown, vk::Next, 0x51, true},    {Qt::Key_Shift, vk::Shift, 0x2A, false},
    {Qt::Key_Control, vk::Control, 0x1D, false}, {Qt::Key_Alt, vk::Menu, 0x38, false},
    {Qt::Key_Meta, vk::LWin, 0x5B, true},        {Qt::Key_Super_L, vk::LWin, 0x5B, true},
    {Qt::Key_Super_R, vk::RWin, 0x5C, true},     {Qt::Key_Menu, vk::Apps, 0x5D, true},
    {Qt::Key_CapsLock, vk::Capital, 0x3A, false}, {Qt::Key_NumLock, vk::NumLock, 0x45, true},
    {Qt::Key_ScrollLock, vk::Scroll, 0x46, false}, {Qt::Key_Help, vk::Help, 0, false},
    {Qt::Key_Select, vk::Select, 0, false},      {Qt::Key_Execute, vk::Execute, 0, false},
    {Qt::Key_Cancel, vk::Cancel, 0x46, true},    {Qt::Key_Space, vk::Space, 0x39, false},
};

// Keypad keys by Qt code (with the keypad modifier). Navigation keys of the
// keypad (Num Lock off) are not extended, unlike the separate block's.
constexpr NamedKey kKeypadKeys[] = {
    {Qt::Key_0, vk::Numpad0, 0x52, false},       {Qt::Key_1, vk::Numpad0 + 1, 0x4F, false},
    {Qt::Key_2, vk::Numpad0 + 2, 0x50, false},   {Qt::Key_3, vk::Numpad0 + 3, 0x51, false},
    {Qt::Key_4, vk::Numpad0 + 4, 0x4B, false},   {Qt::Key_5, vk::Numpad0 + 5, 0x4C, false},
    {Qt::Key_6, vk::Numpad0 + 6, 0x4D, false},   {Qt::Key_7, vk::Numpad0 + 7, 0x47, false},
    {Qt::Key_8, vk::Numpad0 + 8, 0x48, false},   {Qt::Key_9, vk::Numpad0 + 9, 0x49, false},
    {Qt::Key_Asterisk, vk::Multiply, 0x37, false}, {Qt::Key_Plus, vk::Add, 0x4E, false},
    {Qt::Key_Minus, vk::Subtract, 0x4A, false},  {Qt::Key_Period, vk::Decimal, 0x53, false},
    {Qt::Key_Comma, vk::Decimal, 0x53, false},   {Qt::Key_Slash, vk::Divide, 0x35, true},
    {Qt::Key_Enter, vk::Return, 0x1C, true},     {Qt::Key_Insert, vk::Insert, 0x52, false},
    {Qt::Key_Delete, vk::Delete, 0x53, false},   {Qt::Key_Home, vk::Home, 0x47, false},
    {Qt::Key_End, vk::End, 0x4F, false},         {Qt::Key_PageUp, vk::Prior, 0x49, false},
    {Qt::Key_PageDown, vk::Next, 0x51, false},   {Qt::Key_Left, vk::Left, 0x4B, false},
    {Qt::Key_Up, vk::Up, 0x48, false},           {Qt::Key_Right, vk::Right, 0x4D, false},
    {Qt::Key_Down, vk::Down, 0x50, false},       {Qt::Key_Clear, vk::Clear, 0x4C, false},
};

// US keys of the printable block by either of their Qt codes, for events
// without a physical key.
constexpr std::pair<int, quint32> kUsPrintable[] = {
    {Qt::Key_Exclam, '1'},         {Qt::Key_At, '2'},          {Qt::Key_NumberSign, '3'},
    {Qt::Key_Dollar, '4'},         {Qt::Key_Percent, '5'},     {Qt::Key_AsciiCircum, '6'},
    {Qt::Key_Ampersand, '7'},      {Qt::Key_Asterisk, '8'},    {Qt::Key_ParenLeft, '9'},
    {Qt::Key_ParenRight, '0'},     {Qt::Key_Minus, vk::OemMinus}, {Qt::Key_Underscore, vk::OemMinus},
    {Qt::Key_Equal, vk::OemPlus},  {Qt::Key_Plus, vk::OemPlus}, {Qt::Key_BracketLeft, vk::Oem4},
    {Qt::Key_BraceLeft, vk::Oem4}, {Qt::Key_BracketRight, vk::Oem6}, {Qt::Key_BraceRight, vk::Oem6},
    {Qt::Key_Backslash, vk::Oem5}, {Qt::Key_Bar, vk::Oem5},    {Qt::Key_Semicolon, vk::Oem1},
    {Qt::Key_Colon, vk::Oem1},     {Qt::Key_Apostrophe, vk::Oem7}, {Qt::Key_QuoteDbl, vk::Oem7},
    {Qt::Key_QuoteLeft, vk::Oem3}, {Qt::Key_AsciiTilde, vk::Oem3}, {Qt::Key_Comma, vk::OemComma},
    {Qt::Key_Less, vk::OemComma},  {Qt::Key_Period, vk::OemPeriod}, {Qt::Key_Greater, vk::OemPeriod},
    {Qt::Key_Slash, vk::Oem2},     {Qt::Key_Question, vk::Oem2},
};

// The first entry with the Qt code wins, so table order matters. info is overwritten only on a
// match.
bool fromTable(const NamedKey *begin, const NamedKey *end, int qtKey, KeyInfo &info)
{
    for (const NamedKey *key = begin; key != end; ++key) {
        if (key->qtKey == qtKey) {
            info = {key->virtualKey, key->scanCode, key->extended};
            return true;
        }
    }
    return false;
}

// From the physical key; false when the key code says nothing we can use.
bool fromPhysicalKey(int qtKey, bool keypad, quint32 inputCode, const KeyboardLayout &layout, KeyInfo &info)
{
    if (inputCode >= 1 && inputCode <= kLastPlainScanCode) {
        // Num Lock is checked first, so it is never taken as a keypad key. It reports code 0x45
        // with the extended flag.
        if (inputCode == kNumLockScanCode) {
            info = {vk::NumLock, kNumLockScanCode, true}; // Windows flags Num Lock as extended
            return true;
        }
        // For keypad keys the Qt code chooses the virtual key (for example Home or Numpad7 on the
        // same key), while the real scan code is kept.
        if (keypad && fromTable(std::begin(kKeypadKeys), std::end(kKeypadKeys), qtKey, info)) {
            info.scanCode = inputCode;
            return true;
        }
        // Other main-block keys take the layout's virtual key. With the German layout, for
        // example, input code 0x15 gives 'Z'.
        info = {layout.virtualKeyForScanCode(inputCode), inputCode, false};
        // Letters follow the layout's engraving (QWERTZ, AZERTY ...).
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            info.virtualKey = quint32(qtKey);
        // Codes with no virtual key (0x54, 0x55 in the US table) return false, so the caller falls
        // back to the Qt code.
        return info.virtualKey != 0;
    }
    // For example, input code 103 gives Up with scan code 0x48, extended.
    for (const ExtendedKey &key : kExtendedKeys) {
        if (key.inputCode == inputCode) {
            info = {key.virtualKey, key.scanCode, key.extended};
            return true;
        }
    }
    return false;
}

// Tables are tried in order: keypad (only with the keypad modifier), named keys, F-keys, letters
// and digits, then shifted US symbols.
bool fromQtKey(int qtKey, bool keypad, const KeyboardLayout &layout, KeyInfo &info)
{
    if (keypad && fromTable(std::begin(kKeypadKeys), std::end(kKeypadKeys), qtKey, info))
        return true;
    if (fromTable(std::begin(kNamedKeys), std::end(kNamedKeys), qtKey, info))
        return true;
    // F1 gives index 0. The layout table only reaches F12, so F13 to F24 get scan code 0.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        const quint32 index = quint32(qtKey - Qt::Key_F1);
        info.virtualKey = vk::F1 + index;
        info.scanCode = layout.scanCodeForVirtualKey(info.virtualKey);
        return true;
    }
    quint32 virtualKey = 0;
    // Qt codes for A–Z and 0–9 equal their ASCII values, which are also their virtual keys.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) {
        virtualKey = quint32(qtKey);
    } else {
        // A symbol maps to the US key that types it. For example, Key_At gives '2' and Key_Plus
        // gives OemPlus.
        for (const auto &entry : kUsPrintable) {
            if (entry.first == qtKey) {
                virtualKey = entry.second;
                break;
            }
        }
    }
    if (!virtualKey)
        return false;
    info = {virtualKey, layout.scanCodeForVirtualKey(virtualKey), false};
    return true;
}

// A message is a system message when Alt is held without Control, or when the key is F10. The key
// data has repeat count 1 in the low word and the scan code in bits 16–23. For example, 'A'
// pressed with scan code 0x1E gives key data 0x001E0001.
NativeKeyMessage makeMessage(const KeyInfo &info, bool release, bool autoRepeat, bool altHeld, bool controlHeld)
{
    const bool system = (altHeld && !controlHeld) || info.virtualKey == vk::F1 + 9; // F10 is a system key
    NativeKeyMessage message;
    message.virtualKey = info.virtualKey;
    message.message = release ? (system ? NativeKeyMessage::SysKeyUp : NativeKeyMessage::KeyUp)
                              : (system ? NativeKeyMessage::SysKeyDown : NativeKeyMessage::KeyDown);
    message.keyData = 1u | ((info.scanCode & 0xFF) << 16);
    if (info.extended)
        message.keyData |= kKeyDataExtended;
    // The Alt-context bit is set only on system messages.
    if (system && altHeld)
        message.keyData |= kKeyDataAltDown;
    // A release and an auto-repeat both report that the key was down before.
    if (release || autoRepeat)
        message.keyData |= kKeyDataPreviousDown;
    if (release)
        message.keyData |= kKeyDataRelease;
    return message;
}

} // namespace

QVector<NativeKeyMessage> nativeKeyMessages(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                                            bool release, bool autoRepeat, const KeyboardLayout &layout)
{
    QVector<NativeKeyMessage> messages;
    const bool controlHeld = modifiers.testFlag(Qt::ControlModifier);
    // The Control message passes controlHeld as true, and the Alt message passes both flags as
    // true, so neither becomes a system message or carries the Alt bit.
    if (qtKey == Qt::Key_AltGr) {
        // Windows reports AltGr as left Control plus right Alt.
        messages.append(makeMessage({vk::Control, 0x1D, false}, release, autoRepeat, false, true));
        messages.append(makeMessage({vk::Menu, 0x38, true}, release, autoRepeat, true, true));
        return messages;
    }
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    KeyInfo info;
    // Codes below 8 are not X11 key codes (for example 0 on synthesized events); these go straight
    // to the Qt-code path.
    const bool known = nativeScanCode >= kX11KeyCodeOffset
                           ? fromPhysicalKey(qtKey, keypad, nativeScanCode - kX11KeyCodeOffset, layout, info)
                           : false;
    if (!known && !fromQtKey(qtKey, keypad, layout, info))
        return messages;
    // Windows virtual keys fit in one byte; anything else yields no message.
    if (info.virtualKey == 0 || info.virtualKey > 0xFF)
        return messages;
    // The Alt key counts as its own modifier, so a lone Alt press becomes SysKeyDown with the Alt
    // bit. The Control key counts as held, so Control pressed with Alt stays a plain KeyDown.
    const bool altHeld = modifiers.testFlag(Qt::AltModifier) || info.virtualKey == vk::Menu;
    messages.append(makeMessage(info, release, autoRepeat, altHeld, controlHeld || info.virtualKey == vk::Control));
    return messages;
}

QVector<NativeKeyMessage> nativeKeyMessages(const QKeyEvent &event, const KeyboardLayout &layout)
{
    // A release is recognised only by the KeyRelease event type.
    return nativeKeyMessages(event.key(), event.modifiers(), event.nativeScanCode(),
                             event.type() == QEvent::KeyRelease, event.isAutoRepeat(), layout);
}

} // namespace platform
