#pragma once

#include "app/ipc/IpcMessage.h"

#include <vector>

class QObject;

namespace remote::ipc {

// The commands of the controller link that the viewer sends or handles, one
// row each: the name, which way it travels, what of its payload must never
// reach a log, and for a command from the controller the application
// object's handler. The dispatcher and the log masking (ipcLogText) both
// read it; a name without a row is logged and ignored.
//
// To add a controller command: its name in IPCCommands (settings/IpcCommands.h)
// and a row below (IpcCommandTable.cpp); a command that carries a secret says
// which in its row (Secret), and every log of the link masks it from then on.
// A command from the controller also names its handler: a Q_INVOKABLE
// member of MainApplication taking the payload (const QString &).
class IpcCommandTable
{
public:
    enum class Direction { ToController, FromController };

    // What of the payload the log masks as "***".
    enum class Secret {
        None,
        Payload,      // the whole payload
        StartMembers, // "link" and "xmpp"."password"; a payload that is no JSON object, whole
        Record,       // a telemetry record's agent identifier (logging::maskedRecord)
    };

    struct Row
    {
        const char *name;
        Direction direction;
        Secret secret;
        // The receiver's method invoked with the payload; null for a command
        // the viewer sends.
        const char *handler;
    };

    static const std::vector<Row> &rows();

    // The row of a command as the dispatcher decodes it (letter case
    // ignored), or null.
    static const Row *find(const IpcMessage &message);

    // Calls the handler of a command from the controller on `receiver`;
    // false (and nothing happens) for a name without a handler.
    static bool dispatch(QObject &receiver, const IpcMessage &message);
};

} // namespace remote::ipc
