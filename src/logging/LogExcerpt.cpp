#include "logging/LogExcerpt.h"

namespace logging {

namespace {

QString escaped(QStringView text)
{
    QString shown;
    shown.reserve(text.size() + 16);
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            shown += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString inLines(QStringView text, LogExcerpt::Lines lines)
{
    return lines == LogExcerpt::Lines::Kept ? text.toString() : escaped(text);
}

} // namespace

QString LogExcerpt::beginning(QStringView text, int maxChars, Lines lines)
{
    if (text.size() <= maxChars)
        return inLines(text, lines);
    int cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return inLines(text.left(cut), lines) + QLatin1String("...");
}

QString LogExcerpt::of(QStringView text, int maxChars, Lines lines)
{
    return ofMasked(text, text.size(), maxChars, lines);
}

QString LogExcerpt::ofMasked(QStringView shown, qsizetype length, int maxChars, Lines lines)
{
    if (shown.size() <= maxChars)
        return inLines(shown, lines);
    return beginning(shown, maxChars, lines) + QStringLiteral(" (%1 characters)").arg(length);
}

} // namespace logging
