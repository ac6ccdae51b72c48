#pragma once

#include <QString>

#include <optional>

namespace platform {

// Who and where this process runs: the login session, the account and host
// names, and the application identity that the desktop shell groups by.
class ProcessIdentity
{
public:
    // The login-session id of this process, when it can be read.
    static std::optional<quint32> sessionId();
    // The account as "DOMAIN\user"; empty when it cannot be read.
    static QString accountName();
    static QString hostName();
    // Kept for the shell's window grouping; nothing to do on this platform.
    static bool setAppUserModelId(const QString &id);
};

} // namespace platform
