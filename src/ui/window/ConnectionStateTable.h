#pragma once

#include "rfb/ConnectionState.h"
#include "settings/IpcCommands.h"

#include <QJsonObject>
#include <QString>

// What the window does with each connection state the handler reports: the
// text it shows, the connection status and type it records and how it
// reacts. Plain code, so that a test can walk the table row by row.
class ConnectionStateTable
{
public:
    // The window's connection status.
    enum Status { Disconnected = 0, Connecting = 1, Connected = 2, Unchanged = -1 };

    // What follows a handled state.
    enum Reaction {
        NoReaction,      // states 10 to 13
        SendEvent,       // Idle, Connecting and the two connected states: a session-information event
        ReconnectSoon,   // after kReconnectSoonMs
        ReconnectLater,  // after kReconnectLaterMs
        WaitForOperator, // Error_Auth: nothing
    };

    static constexpr int kReconnectSoonMs = 100;
    static constexpr int kReconnectLaterMs = 5000;

    struct Row
    {
        bool known = false;       // a state from 0 to 13
        bool ignored = false;     // Response_Error: nothing beyond the log and the stored name
        bool keepsLastState = false; // UserState does not become the last state
        QString text;             // the state's own text, translated; empty for UserState
        int status = Unchanged;
        int type = -1;            // ViewerConnectionType, or -1 for unchanged
        bool connected = false;   // the connection type changed: audit event and CONNECTION_DIRECTION
        Reaction reaction = NoReaction;
    };

    // The row of a state; `policy` is the approval policy from START, which
    // chooses the text of Checking.
    static Row row(SkvViewer::ConnectionState state, int policy);

    // "Idle", "Error_Skv", ...; empty outside 0 to 13.
    static QString stateName(SkvViewer::ConnectionState state);

    // The session-information event of a state ("Initializing", "Connecting",
    // "ConnectedPeer", "ConnectedRelay"); empty for the others.
    static QString eventName(SkvViewer::ConnectionState state);

    // Delay before the reconnection of a reaction; -1 when it does not reconnect.
    static int reconnectDelayMs(Reaction reaction);

    // The status bar's status label for a connection status.
    static QString statusText(int status);
    static QString statusStyle(int status);

    // Display text of a connection type: TCP, P2P and Relay translated; for
    // 0 the fallback translated; any other value the fallback unchanged.
    static QString connectionTypeText(int type, const QString &fallback);
    // The audit event of a change of connection type (action type 10002).
    static QJsonObject connectionTypeAudit(int oldType, int newType);

    // The command the controller hears about a state, when it has an
    // authentication outcome: KVR_AUTH_SUCCEEDED for the connected states,
    // KVR_AUTH_FAILED for Error_Auth and Error_Deny, nullptr otherwise.
    static const char *authOutcome(SkvViewer::ConnectionState state);
};
