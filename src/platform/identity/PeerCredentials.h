#pragma once

#include <QtGlobal>

namespace platform {

// Checks who is on the other end of a connected local socket.
class PeerCredentials
{
public:
    // True when the peer process runs under this process's user id.
    static bool peerIsSameUser(qintptr socketDescriptor);
};

} // namespace platform
