#pragma once

#include <QMetaType>
#include <QString>

namespace settings {

// The XMPP connection options of one session, as the controller's START
// command hands them over (through the service environment) to the window and
// on to the RFB handler.
struct XmppOptions
{
    QString host;
    QString domain;
    QString password;
    quint16 port = 0;
    int tlsMode = 2; // 0 TLS when offered, 1 no TLS, 2 TLS required (anything else: required)
    QString extra;   // carried along, never set from START

    bool operator==(const XmppOptions &other) const
    {
        return host == other.host && domain == other.domain && password == other.password && port == other.port
            && tlsMode == other.tlsMode && extra == other.extra;
    }
    bool operator!=(const XmppOptions &other) const { return !(*this == other); }
};

} // namespace settings

Q_DECLARE_METATYPE(settings::XmppOptions)
