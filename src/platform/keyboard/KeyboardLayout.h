#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// A keyboard layout in the manner of the Windows layout calls. Layouts keep a
// pending dead key between calls, like the system's own translation does.
class KeyboardLayout
{
public:
    virtual ~KeyboardLayout();

    // Layout identifier, e.g. "00000409" for US English.
    virtual QString name() const = 0;

    // ToUnicodeEx-style translation of a key with the given 256-byte key state
    // (bit 7: key down; entry 0x14 bit 0: Caps Lock toggled). Returns -1 for a
    // dead key (its spacing character is written and it waits for the next
    // key), 0 when the key types nothing, else the number of UTF-16 units
    // written (at most bufferSize). scanCode bit 15 set means "key up".
    virtual int toUnicode(quint32 virtualKey, quint32 scanCode, const quint8 *keyState, char16_t *buffer,
                          int bufferSize, quint32 flags) = 0;

    // VkKeyScanEx-style lookup: low byte the virtual key, high byte the shift
    // flags (kShiftFlag, kControlFlag, kAltFlag) that type the character, or
    // 0xFFFF when no key types it.
    virtual quint16 vkKeyScan(char16_t character) const = 0;

    // MapVirtualKeyEx-style: the virtual key of a (non-extended, set 1) scan
    // code of the main block, 0 when the code has none. The default is the
    // US arrangement; the keypad codes give the Num Lock-on keys.
    virtual quint32 virtualKeyForScanCode(quint32 scanCode) const;
    // The reverse: the first scan code giving the virtual key, 0 when none.
    quint32 scanCodeForVirtualKey(quint32 virtualKey) const;

    // The US arrangement behind virtualKeyForScanCode.
    static quint32 usVirtualKeyForScanCode(quint32 scanCode);
};

} // namespace platform
