/*
 * Splits the TURN parameter text into entries and turns each into either engine input or URLs;
 * both parsers share the quote-stripping split and drop, without a message, entries that are
 * neither STUN nor well-formed TURN.
 */
#include "signalling/TurnParams.h"

#include <QRegularExpression>
#include <QUrl>

QStringList TurnParams::entries(const QString &text)
{
    // Empty parts are kept, but they match no prefix later and are dropped.
    QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (QString &part : parts) {
        // Only one quote is removed at each end, so "\"stun:a:3478\"" becomes stun:a:3478.
        if (part.startsWith(QLatin1Char('"')))
            part.remove(0, 1);
        if (part.endsWith(QLatin1Char('"')))
            part.chop(1);
    }
    return parts;
}

void TurnParams::parse(const QString &text, QStringList *stunServers, QList<TurnServer> *turnServers)
{
    // Group 1 is the scheme, host and port before "+" or "["; the user stops at the first "|" and
    // the password at the first "]", so "turn:b:3478+[u|p]" gives "turn:b:3478", "u" and "p".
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
                // User and password go into the address's user-info part:
                // "@", ":", "/" and "%" in them must not end it.
                const QString user = QString::fromLatin1(QUrl::toPercentEncoding(match.captured(3)));
                const QString password = QString::fromLatin1(QUrl::toPercentEncoding(match.captured(4)));
                urls.append(match.captured(1) + QStringLiteral("://") + user + QLatin1Char(':') + password + QLatin1Char('@')
                            + match.captured(2).trimmed());
            }
        }
    }
    return urls;
}
