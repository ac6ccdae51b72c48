/*
 * Splits each address at its first slash into a bare part, compared case-insensitively, and a
 * resource, compared exactly. Because same builds on sameBare, empty input never matches.
 */
#include "signalling/XmppAddress.h"

namespace {

QString bareOf(const QString &jid)
{
    const int slash = jid.indexOf(QLatin1Char('/'));
    return slash < 0 ? jid : jid.left(slash);
}

QString resourceOf(const QString &jid)
{
    const int slash = jid.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : jid.mid(slash + 1);
}

} // namespace

bool XmppAddress::same(const QString &a, const QString &b)
{
    // The slash check keeps "a@b" apart from "a@b/", even though both resources are empty.
    return sameBare(a, b) && resourceOf(a) == resourceOf(b) && a.contains(QLatin1Char('/')) == b.contains(QLatin1Char('/'));
}

bool XmppAddress::sameBare(const QString &a, const QString &b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return bareOf(a).compare(bareOf(b), Qt::CaseInsensitive) == 0;
}

QString XmppAddress::normalized(const QString &jid)
{
    const int slash = jid.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return jid.toLower();
    return jid.left(slash).toLower() + jid.mid(slash);
}
