#include "signalling/TurnParams.h"

#include <QRegularExpression>

QStringList TurnParams::entries(const QString &text)
{
    QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (QString &part : parts) {
        if (part.startsWith(QLatin1Char('"')))
            part.remove(0, 1);
        if (part.endsWith(QLatin1Char('"')))
            part.chop(1);
    }
    return parts;
}

void TurnParams::parse(const QString &text, QStringList *stunServers, QList<TurnServer> *turnServers)
{
    static const QRegularExpression turnPattern(QStringLiteral("^(turns?:[^+]+)\\+?\\[([^|]+)\\|([^\\]]+)\\]$"));
    for (const QString &part : entries(text)) {
        if (part.startsWith(QLatin1String("stun:"))) {
            stunServers->append(part);
        } else if (part.startsWith(QLatin1String("turn:")) || part.startsWith(QLatin1String("turns:"))) {
            const QRegularExpressionMatch match = turnPattern.match(part);
            if (match.hasMatch())
                turnServers->append({match.captured(1), match.captured(2), match.captured(3)});
        }
    }
}

QStringList TurnParams::iceServerUrls(const QString &text)
{
    static const QRegularExpression turnPattern(QStringLiteral("^(turns?):([^+]+?)\\+?\\[([^|]+)\\|([^\\]]+)\\]$"));
    QStringList urls;
    for (const QString &part : entries(text)) {
        if (part.startsWith(QLatin1String("stun:"))) {
            urls.append(QStringLiteral("stun://") + part.mid(5));
        } else if (part.startsWith(QLatin1String("turn:")) || part.startsWith(QLatin1String("turns:"))) {
            const QRegularExpressionMatch match = turnPattern.match(part);
            if (match.hasMatch()) {
                urls.append(match.captured(1) + QStringLiteral("://") + match.captured(3) + QLatin1Char(':') + match.captured(4)
                            + QLatin1Char('@') + match.captured(2).trimmed());
            }
        }
    }
    return urls;
}
