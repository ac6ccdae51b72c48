#pragma once

#include "app/ipc/IpcMessage.h"

#include <QByteArray>
#include <QString>

namespace remote::ipc {

// The form in which a message of the controller link may appear in the log:
// what the command's row in IpcCommandTable names as secret is masked (START:
// the XMPP password and the connection link, whose parameters and authority
// hold tokens; LOG_*: the agent identifier in the telemetry record). Other
// commands with a row are returned unchanged. A command without a row shows
// its name as ipcLogName does and its payload masked whole: it may be a
// garbled START, or the rest of one that a NUL cut in two.
//
// The row is found on the message as the dispatcher decodes it (IpcMessage),
// so that whatever is handled as START is logged masked, however its name is
// spaced or spelled.
QString ipcLogText(const IpcMessage &message);
// The same for the text of one message as it came off the wire (returned as
// it is unless its command carries a secret), and for its bytes.
QString ipcLogText(const QString &text);
QByteArray ipcLogText(const QByteArray &message);

// How a message shows in a log line, whatever its size (the frame cap lets
// one run to megabytes): the beginning of its masked text, quoted, control
// characters escaped, then its length in bytes, for example
// 'DEVICE_INFO:{"deviceName":"pc-7",...' (11834567 bytes).
inline constexpr int kLogBeginning = 200;
// `message` as decoded from `text`; the length is the text's in UTF-8.
QString ipcLogLine(const IpcMessage &message, const QString &text);
QString ipcLogLine(const QByteArray &message);
// A text from the link cut and escaped the same way.
QString ipcLogBeginning(const QString &text);

// The command name of a message as a log line shows it. A name with a row
// shows as the dispatcher read it, cut and escaped. A name without one shows
// when it is a command word (an upper-case letter, then up to 31 upper-case
// letters, digits and underscores); any other as its length only, as
// "<12 characters>", for it may be a piece of a secret.
QString ipcLogName(const IpcMessage &message);

} // namespace remote::ipc
