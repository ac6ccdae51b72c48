/*
 * Builds the local server name from a fixed base and, when ProcessIdentity gives a session id,
 * adds "-" and that number; session 3 adds "-3".
 */
#include "IpcServerName.h"

#include "platform/identity/ProcessIdentity.h"

namespace remote::ipc {

QString ipcServerName()
{
    QString name = QStringLiteral("com.ostrela.farolink.ipc");
    if (const auto session = platform::ProcessIdentity::sessionId())
        name += QLatin1Char('-') + QString::number(*session);
    return name;
}

} // namespace remote::ipc
