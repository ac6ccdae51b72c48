#pragma once

#include <QByteArray>
#include <QVector>

namespace SkvViewer {

// The fixed key sequences the Actions menu sends, as KeyEvent messages in
// the order they are sent. A sequence is named by its chord: the X11 key
// symbols held down together, in the order they go down.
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

    // Each key of the chord goes down in order, then up in reverse order, so
    // that the modifiers are held around the last key.
    static QVector<Stroke> chordStrokes(const QVector<quint32> &chord);

    static QVector<QByteArray> messages(const QVector<Stroke> &strokes);
};

} // namespace SkvViewer
