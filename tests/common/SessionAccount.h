#pragma once

#include "settings/XmppOptions.h"
#include "signalling/XmppConnectionData.h"

#include <QString>

namespace testsupport {

class XmppFixture;

// What a viewer signs in with for an account of the fixture ("viewer5.acme"
// on the secure domain unless told otherwise), TLS required.
XmppConnectionData connectionDataFor(const XmppFixture &server, const QString &account,
                                     const QString &domain = QString());

// The session's XMPP options as START hands them over for the fixture's
// server (the domain comes from the link).
settings::XmppOptions xmppOptionsFor(const XmppFixture &server);

} // namespace testsupport
