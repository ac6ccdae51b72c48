#pragma once

#include <QtGlobal>

namespace rfbkeys {

struct VirtualKeyMapping
{
    quint32 virtualKey;
    quint32 keySym;
};

constexpr int kVirtualKeyTableSize = 137;

// Windows virtual keys with a fixed key symbol; the first row of a key wins.
extern const VirtualKeyMapping kVirtualKeyTable[kVirtualKeyTableSize];

constexpr quint32 kNoKeySym = 0;
constexpr quint32 kKeypadEnterKeySym = 0xFF8D;

// The table's key symbol for a virtual key, kNoKeySym when it has none.
quint32 keySymForVirtualKey(quint32 virtualKey);

} // namespace rfbkeys
