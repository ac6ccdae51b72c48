#include "ui/view/KeySequenceBuilder.h"

#include "rfb/RfbMessages.h"

namespace SkvViewer {

QVector<KeySequenceBuilder::Stroke> KeySequenceBuilder::ctrlAltDelStrokes()
{
    return {{kControlL, true}, {kAltL, true}, {kDelete, true}, {kDelete, false}, {kAltL, false}, {kControlL, false}};
}

QVector<KeySequenceBuilder::Stroke> KeySequenceBuilder::ctrlEscStrokes()
{
    return {{kControlL, true}, {kEscape, true}, {kEscape, false}, {kControlL, false}};
}

QVector<KeySequenceBuilder::Stroke> KeySequenceBuilder::winLockStrokes()
{
    return {{kSuperL, true}, {kLetterL, true}, {kLetterL, false}, {kSuperL, false}};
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
