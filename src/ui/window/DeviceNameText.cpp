#include "DeviceNameText.h"

#include <QTextBoundaryFinder>

namespace {

constexpr QChar kEllipsis(0x2026);

bool isDropped(uint code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:       // C0, DEL and C1
    case QChar::Separator_Line:      // U+2028
    case QChar::Separator_Paragraph: // U+2029
    case QChar::Other_Surrogate:     // half a pair: JSON's \ud800 escapes make them
        return true;
    default:
        break;
    }
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

QString DeviceNameText::shown(const QString &name)
{
    // What is kept, up to one character past the bound: enough to tell
    // whether the cut falls between two characters.
    QString kept;
    kept.reserve(qMin(name.size(), kMaxLength + 2));
    const QChar *const data = name.constData();
    const int size = name.size();
    for (int i = 0; i < size && kept.size() <= kMaxLength;) {
        uint code = data[i].unicode();
        int units = 1;
        if (data[i].isHighSurrogate() && i + 1 < size && data[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(data[i], data[i + 1]);
            units = 2;
        }
        if (!isDropped(code))
            kept.append(data + i, units);
        i += units;
    }
    if (kept.size() <= kMaxLength)
        return kept;

    // The last boundary between characters as a reader sees them that leaves
    // room for the ellipsis; a first character longer than the bound (a
    // letter under hundreds of marks) leaves the ellipsis alone.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, kept);
    boundaries.setPosition(kMaxLength - 1);
    int cut = boundaries.isAtBoundary() ? boundaries.position() : boundaries.toPreviousBoundary();
    if (cut < 0)
        cut = 0;
    kept.truncate(cut);
    kept.append(kEllipsis);
    return kept;
}
