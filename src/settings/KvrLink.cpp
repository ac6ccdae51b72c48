/*
 * Recognises controller connection links and pulls their fields out. parse checks the scheme
 * prefix and matches the whole text against the link pattern, then reads the scheme and authority
 * through QUrl. Next it Base64-decodes the "params" query item, matches that text against the
 * params pattern and reads the fields from it as a query string. toString, the label splitters and
 * parseServerPart use only the stored scheme and authority.
 */
#include "settings/KvrLink.h"

#include <QByteArray>
#include <QDebug>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

namespace {

const char *const kSchemes[] = {"kvr://", "kvrc://", "pmx://", "pmxc://", "ldq://", "ldqc://"};

// Whole-text match: "$" alone would also accept a trailing newline.
bool matchesWhole(const QRegularExpression &expression, const QString &text)
{
    const QRegularExpressionMatch match = expression.match(text);
    // Checking the start and length makes the match cover every character, whatever the pattern's
    // anchors allow.
    return match.hasMatch() && match.capturedStart(0) == 0 && match.capturedLength(0) == text.size();
}

const QRegularExpression &linkExpression()
{
    static const QRegularExpression expression(KvrLink::linkPattern());
    return expression;
}

const QRegularExpression &paramsExpression()
{
    static const QRegularExpression expression(KvrLink::paramsPattern());
    return expression;
}

} // namespace

bool isSupportedLinkScheme(const QString &text)
{
    for (const char *scheme : kSchemes) {
        if (text.startsWith(QLatin1String(scheme), Qt::CaseSensitive))
            return true;
    }
    return false;
}

QString KvrLink::linkPattern()
{
    // Later labels of the user and host parts may carry a zero-width
    // non-joiner (U+200C) and a zero-width space (U+200B) after a hyphen.
    const QString zeroWidth = QString(QChar(0x200C)) + QChar(0x200B);
    return QStringLiteral("^([a-zA-Z]+)://([a-zA-Z0-9]+(-[a-zA-Z0-9]+)*)+(\\.([a-zA-Z0-9]+(-[a-zA-Z0-9%1]+)*))*"
                          "@([a-zA-Z0-9]+([-_]+[a-zA-Z0-9]+)*)+(\\.([a-zA-Z0-9]+(-[a-zA-Z0-9%1]+)*))*/?(\\?.+)?$")
        .arg(zeroWidth);
}

QString KvrLink::paramsPattern()
{
    // One or more "&"-separated items, each a name, an optional "=" and a non-empty value:
    // "a=1&b=2" matches, "&a=1" does not.
    return QStringLiteral("^([^&^=]+=?[^&]+){1}(&[^&^=]+=?[^&]+)*$");
}

bool KvrLink::parse(const QString &text)
{
    if (!isSupportedLinkScheme(text))
        return false;
    if (!matchesWhole(linkExpression(), text))
        return false;

    const QUrl url(text, QUrl::TolerantMode);
    scheme = url.scheme();
    authority = url.authority(QUrl::PrettyDecoded);
    id = authority.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive).value(0);
    if (scheme.isEmpty() || authority.isEmpty() || id.isEmpty())
        return false;

    // The controller may percent-encode the Base64 text ("+", "/", "=" as
    // %2B, %2F, %3D): decode it fully before reading the Base64.
    const QUrlQuery query(url.query(QUrl::PrettyDecoded));
    const QString encoded = query.queryItemValue(QStringLiteral("params"), QUrl::FullyDecoded);
    // An absent params item decodes to an empty text, which fails the isEmpty check below.
    const QByteArray decoded = QByteArray::fromBase64(encoded.toUtf8());
    // The text ends at the first zero byte.
    const QString params = QString::fromUtf8(decoded.constData());
    if (params.isEmpty())
        return false;
    if (!matchesWhole(paramsExpression(), params))
        return false;

    const QUrlQuery items(params);
    const auto item = [&items](const char *name) {
        return items.queryItemValue(QLatin1String(name), QUrl::PrettyDecoded);
    };
    token = item("token");
    version = item("version");
    // Only turnParams goes through a second percent-decoding step on top of the query decoding.
    turnParams = QString::fromUtf8(QByteArray::fromPercentEncoding(item("turnParams").toUtf8()));
    os_type = item("os_type");
    host = item("host");
    port = item("port");
    password = item("password");
    tls_mode = item("tls_mode");
    plx_token = item("plx_token");
    tool_type = item("tool_type");
    // toInt yields 0 for a missing or non-numeric link_ver.
    link_ver = item("link_ver").toInt();
    bool ok = false;
    const uint rbacValue = item("rbac").toUInt(&ok);
    // rbac and features change only when the text is a number, so a missing item keeps the earlier
    // value.
    if (ok)
        rbac = rbacValue;
    const uint featuresValue = item("features").toUInt(&ok);
    if (ok)
        features = featuresValue;
    jid = item("jid");
    return true;
}

QString KvrLink::toString() const
{
    return scheme + QStringLiteral("://") + authority;
}

QStringList KvrLink::userNameLabels() const
{
    // The rebuilt text is parsed again by QUrl; an authority without "@" has an empty user name,
    // which gives a list holding one empty string.
    return QUrl(toString()).userName(QUrl::FullyDecoded).split(QLatin1Char('.'), Qt::KeepEmptyParts);
}

QStringList KvrLink::hostLabels() const
{
    return QUrl(toString()).host(QUrl::FullyDecoded).split(QLatin1Char('.'), Qt::KeepEmptyParts);
}

bool KvrLink::parseServerPart(const QString &text, ServerPart *part)
{
    // token . (unused) @ company . domain, the whole text.
    static const QRegularExpression pattern(
        QStringLiteral("\\A\\s*kvr:\\/\\/([0-9A-Fa-f]{32})\\.([^@]+)@([^. \\/]+)\\.([^\\/]+)\\/?\\s*\\z"));
    const QRegularExpressionMatch match = pattern.match(text);
    // \A and \z anchor the whole text; the token must be exactly 32 hex digits, and the second
    // label is matched but not kept.
    if (!match.hasMatch())
        return false;
    part->token = match.captured(1);
    part->company = match.captured(3);
    // The domain may carry the blanks after it.
    part->domain = match.captured(4).trimmed();
    part->agentJid = part->token + QLatin1Char('.') + part->company + QLatin1Char('@') + part->domain
        + QStringLiteral("/windows");
    return true;
}

quint16 KvrLink::portNumber() const
{
    if (port.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = port.toLongLong(&ok);
    // Parsing to a 64-bit value before the range check keeps values such as 70000 or -1 from
    // wrapping into a quint16.
    if (!ok || value < 0 || value > 65535) {
        // The value itself stays out of the log with the rest of the params.
        qWarning() << "Link port is not a number from 0 to 65535, using 0";
        return 0;
    }
    return quint16(value);
}

void KvrLink::registerMetaType()
{
    // Lets KvrLink travel through queued signal connections and QVariant under that name.
    qRegisterMetaType<KvrLink>("KvrLink");
}
