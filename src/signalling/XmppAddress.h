#pragma once

#include <QString>

// Comparison of XMPP addresses as servers treat them: the local part and the
// domain without regard to letter case (servers stamp them in lower case),
// the resource exactly. An empty address (a stanza without sender, a peer not
// yet set) is the same as no address, not even another empty one.
class XmppAddress
{
public:
    XmppAddress() = delete;

    static bool same(const QString &a, const QString &b);
    // Same account, whatever the resources.
    static bool sameBare(const QString &a, const QString &b);
    // The address with local part and domain in lower case, resource as it is.
    static QString normalized(const QString &jid);
};
