#pragma once

#include "platform/keyboard/KeyboardLayout.h"

#include <vector>

namespace platform {

// A layout described by tables: per virtual key the character of each shift
// level, which levels are dead keys and whether Caps Lock acts as Shift; plus
// the characters that dead keys compose.
class TableKeyboardLayout : public KeyboardLayout
{
public:
    static constexpr char16_t kNone = 0xFFFF;

    enum KeyFlag : quint8 {
        CapsLock = 0x01, // Caps Lock swaps the base and shift levels
        DeadBase = 0x02,
        DeadShift = 0x04,
        DeadAltGr = 0x08,
    };

    struct KeyEntry
    {
        quint32 virtualKey;
        char16_t base = kNone;
        char16_t shift = kNone;
        char16_t control = kNone;
        char16_t shiftControl = kNone;
        char16_t altGr = kNone; // Control+Alt
        char16_t shiftAltGr = kNone;
        quint8 flags = 0;
    };

    struct DeadKeyCombination
    {
        char16_t deadKey;
        char16_t base;
        char16_t composed;
    };

    struct ScanCodeOverride
    {
        quint8 scanCode;
        quint8 virtualKey;
    };

    // scanCodes: where the layout's keys sit differently from the US
    // arrangement (e.g. QWERTZ).
    TableKeyboardLayout(const QString &name, std::vector<KeyEntry> keys, std::vector<DeadKeyCombination> combinations,
                        std::vector<ScanCodeOverride> scanCodes = {});

    QString name() const override;
    int toUnicode(quint32 virtualKey, quint32 scanCode, const quint8 *keyState, char16_t *buffer, int bufferSize,
                  quint32 flags) override;
    quint16 vkKeyScan(char16_t character) const override;
    quint32 virtualKeyForScanCode(quint32 scanCode) const override;

    // Drops a pending dead key.
    void resetDeadKey();
    char16_t pendingDeadKey() const { return m_pendingDeadKey; }

    // ToUnicodeEx flag: translate without touching the pending dead key.
    static constexpr quint32 kKeepStateFlag = 0x4;

private:
    const KeyEntry *find(quint32 virtualKey) const;
    char16_t compose(char16_t deadKey, char16_t base) const;

    QString m_name;
    std::vector<KeyEntry> m_keys;
    std::vector<DeadKeyCombination> m_combinations;
    std::vector<ScanCodeOverride> m_scanCodes;
    char16_t m_pendingDeadKey = 0;
};

} // namespace platform
