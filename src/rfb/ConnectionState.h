#pragma once

#include <QMetaType>

namespace SkvViewer {

// The connection state that the RFB handler reports and the window shows.
enum class ConnectionState : int {
    Idle = 0,
    Error = 1,
    Error_Skv = 2,
    Error_Busy = 3,
    Error_Auth = 4,
    Error_XmppAgentServiceUnavailable = 5,
    Error_UnexpectedResponse = 6,
    Connecting = 7,
    Connected_P2P = 8,
    Connected_Relay = 9,
    Response_Error = 10,
    UserState = 11,
    Error_Deny = 12,
    Checking = 13,
};

} // namespace SkvViewer

Q_DECLARE_METATYPE(SkvViewer::ConnectionState)
