/*
 * Translates a virtual key and a 256-byte key state into UTF-16 text by looking the key up in a
 * table of characters per shift level, and turns a character back into a virtual key plus a shift
 * byte. toUnicode keeps a pending dead key in m_pendingDeadKey between calls, so the next
 * character is either composed with it through the combination table or written after it. Every
 * lookup is a linear scan in table order, so the first matching entry wins. Scan codes are checked
 * against the layout's overrides before falling back to the US arrangement.
 */
#include "platform/keyboard/TableKeyboardLayout.h"

#include "platform/keyboard/VirtualKeys.h"

#include <utility>

namespace platform {

namespace {

// A modifier counts as down when its generic, left or right byte has the high bit set, so callers
// may fill in either form.
bool isDown(const quint8 *keyState, quint32 generic, quint32 left, quint32 right)
{
    return ((keyState[generic] | keyState[left] | keyState[right]) & kKeyDownBit) != 0;
}

} // namespace

TableKeyboardLayout::TableKeyboardLayout(const QString &name, std::vector<KeyEntry> keys,
                                         std::vector<DeadKeyCombination> combinations,
                                         std::vector<ScanCodeOverride> scanCodes)
    : m_name(name), m_keys(std::move(keys)), m_combinations(std::move(combinations)), m_scanCodes(std::move(scanCodes))
{
}

quint32 TableKeyboardLayout::virtualKeyForScanCode(quint32 scanCode) const
{
    for (const ScanCodeOverride &entry : m_scanCodes) {
        if (entry.scanCode == scanCode)
            return entry.virtualKey;
    }
    // A scan code above 0xFF can never match the 8-bit override field, so it always falls through
    // to the US mapping.
    return usVirtualKeyForScanCode(scanCode);
}

QString TableKeyboardLayout::name() const
{
    return m_name;
}

const TableKeyboardLayout::KeyEntry *TableKeyboardLayout::find(quint32 virtualKey) const
{
    for (const KeyEntry &entry : m_keys) {
        if (entry.virtualKey == virtualKey)
            return &entry;
    }
    return nullptr;
}

char16_t TableKeyboardLayout::compose(char16_t deadKey, char16_t base) const
{
    for (const DeadKeyCombination &combination : m_combinations) {
        if (combination.deadKey == deadKey && combination.base == base)
            return combination.composed;
    }
    return kNone;
}

void TableKeyboardLayout::resetDeadKey()
{
    m_pendingDeadKey = 0;
}

int TableKeyboardLayout::toUnicode(quint32 virtualKey, quint32 scanCode, const quint8 *keyState, char16_t *buffer,
                                   int bufferSize, quint32 flags)
{
    Q_UNUSED(scanCode);
    // Zero means no character: a null state or buffer, or a non-positive size, is treated the same
    // as an unknown key.
    if (virtualKey > 0xFF || !keyState || !buffer || bufferSize <= 0)
        return 0;
    const KeyEntry *entry = find(virtualKey);
    if (!entry)
        return 0;

    const bool shift = isDown(keyState, vk::Shift, vk::LShift, vk::RShift);
    const bool control = isDown(keyState, vk::Control, vk::LControl, vk::RControl);
    const bool alt = isDown(keyState, vk::Menu, vk::LMenu, vk::RMenu);
    const bool caps = (keyState[vk::Capital] & kToggledBit) != 0;

    char16_t character = kNone;
    bool dead = false;
    // Ctrl+Alt selects the AltGr levels. Alt alone leaves character as kNone, so Alt combinations
    // produce nothing. Only the unshifted AltGr level and the base and shift levels can be dead.
    if (control && alt) {
        character = shift ? entry->shiftAltGr : entry->altGr;
        dead = (entry->flags & DeadAltGr) && !shift;
    } else if (control) {
        character = shift ? entry->shiftControl : entry->control;
    } else if (!alt) {
        // Caps Lock inverts Shift only for keys flagged CapsLock, so on such a key Caps plus Shift
        // gives the base level.
        const bool shifted = (caps && (entry->flags & CapsLock)) ? !shift : shift;
        character = shifted ? entry->shift : entry->base;
        dead = (entry->flags & (shifted ? DeadShift : DeadBase)) != 0;
    }
    if (character == kNone)
        return 0;

    const bool keepState = (flags & kKeepStateFlag) != 0;
    char16_t out[2];
    int count = 0;
    // A pending dead key consumes this character even if the character is itself dead. With a
    // combination, one composed unit is written; otherwise the dead character is written followed
    // by this one, and a buffer of size 1 keeps only the dead character.
    if (m_pendingDeadKey) {
        const char16_t composed = compose(m_pendingDeadKey, character);
        if (composed != kNone) {
            out[count++] = composed;
        } else {
            out[count++] = m_pendingDeadKey;
            out[count++] = character;
        }
        if (!keepState)
            m_pendingDeadKey = 0;
    } else if (dead) {
        buffer[0] = character;
        if (!keepState)
            m_pendingDeadKey = character;
        return -1;
    } else {
        out[count++] = character;
    }
    const int written = qMin(count, bufferSize);
    for (int i = 0; i < written; ++i)
        buffer[i] = out[i];
    return written;
}

quint16 TableKeyboardLayout::vkKeyScan(char16_t character) const
{
    if (character == kNone)
        return 0xFFFF;
    // The control characters of letters come last, so that a key of their
    // own (Return for CR, Tab, Escape) or Ctrl+Return for LF is found first.
    for (const bool letterControls : {false, true}) {
        for (const KeyEntry &entry : m_keys) {
            const bool letter = entry.virtualKey >= 'A' && entry.virtualKey <= 'Z';
            const std::pair<char16_t, int> levels[] = {
                {letterControls ? kNone : entry.base, 0},
                {letterControls ? kNone : entry.shift, kShiftFlag},
                {letterControls == letter ? entry.control : kNone, kControlFlag},
                {letterControls == letter ? entry.shiftControl : kNone, kShiftFlag | kControlFlag},
                {letterControls ? kNone : entry.altGr, kControlFlag | kAltFlag},
                {letterControls ? kNone : entry.shiftAltGr, kShiftFlag | kControlFlag | kAltFlag},
            };
            for (const auto &level : levels) {
                // The shift flags go into the high byte. A character on the shift level of key
                // 0x41 gives (1 << 8) | 0x41 = 0x0141, and on the AltGr level the flags are 6,
                // giving 0x0641.
                if (level.first == character)
                    return quint16((level.second << 8) | entry.virtualKey);
            }
        }
    }
    return 0xFFFF;
}

} // namespace platform
