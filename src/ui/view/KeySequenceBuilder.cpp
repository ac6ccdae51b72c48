#include "ui/view/KeySequenceBuilder.h"

#include "rfb/RfbMessages.h"

namespace SkvViewer {

QVector<KeySequenceBuilder::Stroke> KeySequenceBuilder::chordStrokes(const QVector<quint32> &chord)
{
    QVector<Stroke> strokes;
    strokes.reserve(chord.size() * 2);
    for (quint32 keySym : chord)
        strokes.append({keySym, true});
    for (auto it = chord.crbegin(); it != chord.crend(); ++it)
        strokes.append({*it, false});
    return strokes;
}

QVector<QByteArray> KeySequenceBuilder::messages(const QVector<Stroke> &strokes)
{
    QVector<QByteArray> out;
    out.reserve(strokes.size());
    for (const Stroke &s : strokes)
        out.append(RfbMessages::keyEvent(s.down, s.keySym));
    return out;
}

} // namespace SkvViewer
