#pragma once

#include <QMetaType>

// Outcome of one peer check (ping) of the device agent.
enum class XmppPingCheckResult : int {
    PingOk = 0,
    PingTimeout = 1,
    AuthError = 2,
    BusyError = 3,
    XmppServiceUnavailable = 4,
    AccessDenied = 5,
    // 6 is not used.
    AnyErrorAnswer = 7,
};

Q_DECLARE_METATYPE(XmppPingCheckResult)
