#pragma once

#include <QByteArray>

namespace remote::ipc {

// The form in which a message of the controller link may appear in the log:
// START carries the XMPP password and the connection link (whose parameters
// and authority hold tokens), so those values are masked; so is the agent
// identifier in the telemetry records (LOG_*). Other messages are returned
// unchanged.
QByteArray ipcLogText(const QByteArray &message);

} // namespace remote::ipc
