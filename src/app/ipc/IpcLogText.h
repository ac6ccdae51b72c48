#pragma once

#include "app/ipc/IpcMessage.h"

#include <QByteArray>
#include <QString>

namespace remote::ipc {

// The form in which a message of the controller link may appear in the log:
// what the command's row in IpcCommandTable names as secret is masked (START:
// the XMPP password and the connection link, whose parameters and authority
// hold tokens; LOG_*: the agent identifier in the telemetry record). Other
// messages are returned unchanged.
//
// The row is found on the message as the dispatcher decodes it (IpcMessage),
// so that whatever is handled as START is logged masked, however its name is
// spaced or spelled.
QString ipcLogText(const IpcMessage &message);
// The same for the text of one message as it came off the wire (returned as
// it is unless its command carries a secret), and for its bytes.
QString ipcLogText(const QString &text);
QByteArray ipcLogText(const QByteArray &message);

} // namespace remote::ipc
