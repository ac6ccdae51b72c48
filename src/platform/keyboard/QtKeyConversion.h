#pragma once

#include <QVector>
#include <Qt>

class QKeyEvent;

namespace platform {

class KeyboardLayout;

// A Windows keyboard message: message id, virtual key (first parameter) and
// key data (second parameter: repeat count, scan code, extended bit 24,
// Alt context bit 29, previous-state bit 30, release bit 31).
struct NativeKeyMessage
{
    static constexpr quint32 KeyDown = 0x100, KeyUp = 0x101, SysKeyDown = 0x104, SysKeyUp = 0x105;

    quint32 message = 0;
    quint32 virtualKey = 0;
    quint32 keyData = 0;

    bool operator==(const NativeKeyMessage &other) const
    {
        return message == other.message && virtualKey == other.virtualKey && keyData == other.keyData;
    }
};

// The key messages Windows would post for a Qt key event on Linux: usually
// one; two for AltGr (left Control, then right Alt, as Windows sends them);
// none for keys without a virtual key. The physical key (the X11 key code in
// nativeScanCode) decides where it is known, the layout giving the virtual
// keys of the main block; otherwise Qt's key code does.
QVector<NativeKeyMessage> nativeKeyMessages(const QKeyEvent &event, const KeyboardLayout &layout);
QVector<NativeKeyMessage> nativeKeyMessages(int qtKey, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode,
                                            bool release, bool autoRepeat, const KeyboardLayout &layout);

} // namespace platform
