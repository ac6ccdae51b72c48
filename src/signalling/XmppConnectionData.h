#pragma once

#include <QMetaType>
#include <QNetworkProxy>
#include <QString>

// What the XMPP session signs in with; built by the RFB handler from the
// link, the session's XMPP options and the proxy settings.
struct XmppConnectionData
{
    QString resource; // first half of the XMPP user name
    QString company;  // second half of the user name
    QString domain;   // XMPP domain
    QNetworkProxy proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    bool useDirectConnectionFallback = false;
    QString host;     // empty: "xmpp." + domain
    quint16 port = 0; // 0: 443
    QString password; // empty: the deployment's fallback password
    int tlsMode = 2;  // 0 TLS when offered, 1 no TLS, 2 TLS required; any other value counts as 2
};

Q_DECLARE_METATYPE(XmppConnectionData)
