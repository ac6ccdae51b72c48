#pragma once

#include "app/ipc/IpcMessage.h"

#include <QByteArray>
#include <QString>

namespace remote::ipc {

// The form in which a message of the controller link may appear in the log.
//
// A message with a row in IpcCommandTable shows under the row's name, with
// what the row names as secret masked (START: the XMPP password and the
// connection link, whose parameters and authority hold tokens; LOG_*: the
// agent identifier in the telemetry record); other commands unchanged. Any
// other message shows nothing of its payload ("***"), and its name only when
// it is one of the table's, in the table's spelling; else by its length,
// "<12 characters>": a NUL inside a START cuts the rest off as a message of
// its own, named by whatever of the payload stands before its next colon, so
// a name outside the table may be a piece of a secret.
//
// The row is found on the message as the dispatcher decodes it (IpcMessage),
// so that whatever is handled as START is logged masked, however its name is
// spaced or spelled. A row counts only for a message that travels its way;
// these forms, for a controller's tools that show both ways, take either.
QString ipcLogText(const IpcMessage &message);
// The same for the text of one message as it came off the wire (returned as
// it is unless its command carries a secret or has no row), and for its bytes.
QString ipcLogText(const QString &text);
QByteArray ipcLogText(const QByteArray &message);

// How a message shows in a log line, whatever its size (the frame cap lets
// one run to megabytes): the beginning of its masked text, quoted, control
// characters escaped, then its length in bytes, for example
// 'DEVICE_INFO:{"deviceName":"pc-7",...' (11834567 bytes).
inline constexpr int kLogBeginning = 200;
// A message to the controller, as the link's ends log it (what the viewer
// sends, what the controller's end reads): the rows of the commands to the
// controller count.
QString ipcLogLine(const QByteArray &message);
// A message from the controller as the viewer's dispatcher decoded it from
// `text`, and its name alone: only the rows of the commands from the
// controller count, as only they are handled. A command of the other way
// (LOG_TELVO with a START's payload, say) shows under its name, nothing of
// its payload.
QString ipcDispatchLine(const IpcMessage &message, const QString &text);
QString ipcDispatchName(const IpcMessage &message);
// A text from the link cut and escaped as a line shows it.
QString ipcLogBeginning(const QString &text);

} // namespace remote::ipc
