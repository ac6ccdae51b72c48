/*
 * Builds the sign-in data and the session options for the fixture's server, both with tlsMode 2.
 */
#include "SessionAccount.h"

#include "XmppFixture.h"

namespace testsupport {

XmppConnectionData connectionDataFor(const XmppFixture &server, const QString &account, const QString &domain)
{
    XmppConnectionData data;
    // "viewer5.acme" splits at its last dot into resource "viewer5" and company "acme"; with no
    // dot, both parts are the whole account.
    const int dot = account.lastIndexOf(QLatin1Char('.'));
    data.resource = account.left(dot);
    data.company = account.mid(dot + 1);
    data.domain = domain.isEmpty() ? server.secureDomain : domain;
    data.host = server.host;
    data.port = server.port;
    data.password = server.password;
    data.tlsMode = 2;
    return data;
}

settings::XmppOptions xmppOptionsFor(const XmppFixture &server)
{
    settings::XmppOptions options;
    options.host = server.host;
    options.port = server.port;
    options.password = server.password;
    options.tlsMode = 2;
    return options;
}

} // namespace testsupport
