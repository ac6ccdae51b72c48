#pragma once

#include <QByteArray>
#include <QVector>

namespace SkvViewer {

// The fixed key sequences of the Actions menu as KeyEvent messages, in the
// order they are sent.
class KeySequenceBuilder
{
public:
    static constexpr quint32 kControlL = 0xFFE3, kAltL = 0xFFE9, kDelete = 0xFFFF, kEscape = 0xFF1B,
                             kSuperL = 0xFFEB, kLetterL = 0x004C;

    struct Stroke
    {
        quint32 keySym;
        bool down;
    };

    static QVector<Stroke> ctrlAltDelStrokes();
    static QVector<Stroke> ctrlEscStrokes();
    static QVector<Stroke> winLockStrokes();

    static QVector<QByteArray> messages(const QVector<Stroke> &strokes);
    static QVector<QByteArray> ctrlAltDel() { return messages(ctrlAltDelStrokes()); }
    static QVector<QByteArray> ctrlEsc() { return messages(ctrlEscStrokes()); }
    static QVector<QByteArray> winLock() { return messages(winLockStrokes()); }
};

} // namespace SkvViewer
