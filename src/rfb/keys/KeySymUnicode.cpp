#include "rfb/keys/KeySymUnicode.h"

quint32 unicodeToKeySym(quint32 codePoint)
{
    if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return codePoint;
    if (codePoint <= 0xFFFF) {
        // Key-symbol order, so the first hit is the symbol servers know best.
        for (const rfbkeys::KeySymUnicodePair &pair : rfbkeys::kKeySymUnicodeTable) {
            if (pair.codePoint == codePoint)
                return pair.keySym;
        }
    }
    return 0x01000000u + codePoint;
}
