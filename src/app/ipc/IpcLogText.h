#pragma once

#include "app/ipc/IpcMessage.h"

#include <QByteArray>
#include <QString>

namespace remote::ipc {

// The form in which a message of the controller link may appear in the log:
// START carries the XMPP password and the connection link (whose parameters
// and authority hold tokens), so those values are masked; so is the agent
// identifier in the telemetry records (LOG_*). Other messages are returned
// unchanged.
//
// Whether a message is START is decided on the message as the dispatcher
// decodes it (IpcMessage), so that whatever is handled as START is logged
// masked, however its name is spaced or spelled.
QString ipcLogText(const IpcMessage &message);
// The same for the text of one message as it came off the wire (returned as
// it is unless it decodes as START or a record), and for its bytes.
QString ipcLogText(const QString &text);
QByteArray ipcLogText(const QByteArray &message);

} // namespace remote::ipc
