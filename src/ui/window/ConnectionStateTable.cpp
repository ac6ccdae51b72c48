/*
 * Turns a connection state into what the window does about it: a row of the table gives its
 * status, connection type, reaction and translated text, and the other functions map states,
 * statuses, types and reactions to event names, status texts and styles, reconnect delays,
 * authentication outcomes and an audit record. Every lookup goes through the state's integer
 * value, so the table's order must follow the enum.
 */
#include "ConnectionStateTable.h"

#include <QCoreApplication>

using SkvViewer::ConnectionState;

namespace {

// The window's texts share its translation context; the texts of the table
// below are marked for it where they stand.
QString windowText(const char *text)
{
    return QCoreApplication::translate("SkvViewerWindow", text);
}

struct StateEntry
{
    const char *name;
    const char *text; // nullptr: chosen elsewhere (Idle, Checking, UserState, Response_Error)
    int status;
    // Connection type; -1 for the three states that carry none, which connectionTypeText answers
    // with its fallback.
    int type;
    ConnectionStateTable::Reaction reaction;
};

using R = ConnectionStateTable::Reaction;
constexpr int kSame = ConnectionStateTable::Unchanged;

// Indexed by the state's value.
const StateEntry kStates[] = {
    {"Idle", nullptr, 0, NoConnection, R::SendEvent},
    {"Error", QT_TRANSLATE_NOOP("SkvViewerWindow", "Connection error"), 0, NoConnection, R::ReconnectSoon},
    {"Error_Skv", QT_TRANSLATE_NOOP("SkvViewerWindow", "Skv connection error"), 0, NoConnection, R::ReconnectLater},
    {"Error_Busy", QT_TRANSLATE_NOOP("SkvViewerWindow", "Target busy"), 0, NoConnection, R::ReconnectLater},
    {"Error_Auth", QT_TRANSLATE_NOOP("SkvViewerWindow", "Authentication failed"), 0, NoConnection, R::WaitForOperator},
    {"Error_XmppAgentServiceUnavailable", QT_TRANSLATE_NOOP("SkvViewerWindow", "Agent not connected to Xmpp"), 0,
     NoConnection, R::ReconnectLater},
    {"Error_UnexpectedResponse", QT_TRANSLATE_NOOP("SkvViewerWindow", "Unexpected server error message"), 0,
     NoConnection, R::ReconnectSoon},
    {"Connecting", QT_TRANSLATE_NOOP("SkvViewerWindow", "Connecting to device..."), 1, NoConnection, R::SendEvent},
    {"Connected_P2P", QT_TRANSLATE_NOOP("SkvViewerWindow", "Connected in Peer-to-Peer mode"), 2, PeerToPeerConnection,
     R::SendEvent},
    {"Connected_Relay", QT_TRANSLATE_NOOP("SkvViewerWindow", "Connected in Relay mode"), 2, RelayedConnection,
     R::SendEvent},
    {"Response_Error", nullptr, kSame, -1, R::NoReaction},
    {"UserState", nullptr, kSame, -1, R::NoReaction},
    {"Error_Deny", QT_TRANSLATE_NOOP("SkvViewerWindow", "Access deny"), 0, NoConnection, R::NoReaction},
    {"Checking", nullptr, kSame, -1, R::NoReaction},
};

// Grows with the table, so isKnown accepts exactly the states listed.
constexpr int kStateCount = int(sizeof(kStates) / sizeof(kStates[0]));

bool isKnown(ConnectionState state)
{
    // Guards the table lookups against values outside the table, including negative ones cast into
    // the enum.
    return int(state) >= 0 && int(state) < kStateCount;
}

} // namespace

ConnectionStateTable::Row ConnectionStateTable::row(ConnectionState state, int policy)
{
    Row row;
    // An unknown state returns the default Row untouched.
    if (!isKnown(state))
        return row;
    const StateEntry &entry = kStates[int(state)];
    row.known = true;
    row.status = entry.status;
    row.type = entry.type;
    row.reaction = entry.reaction;
    // Only the two Connected states count as connected, whatever their status column says.
    row.connected = state == ConnectionState::Connected_P2P || state == ConnectionState::Connected_Relay;
    switch (state) {
    case ConnectionState::Response_Error:
        row.ignored = true;
        break;
    case ConnectionState::UserState:
        row.keepsLastState = true;
        break;
    case ConnectionState::Checking:
        // Checking's text depends on policy: 2 or 3 wait for approval, any other value checks the
        // device.
        row.text = (policy == 2 || policy == 3)
                       ? QCoreApplication::translate("SkvViewerWindow", "Waiting for approval...")
                       : QCoreApplication::translate("SkvViewerWindow", "Checking device connection...");
        break;
    default:
        if (entry.text)
            row.text = windowText(entry.text);
        break;
    }
    return row;
}

QString ConnectionStateTable::stateName(ConnectionState state)
{
    return isKnown(state) ? QLatin1String(kStates[int(state)].name) : QString();
}

QString ConnectionStateTable::eventName(ConnectionState state)
{
    // Names exist exactly for the four states whose reaction is SendEvent; every other state gives
    // an empty string.
    switch (state) {
    case ConnectionState::Idle:
        return QStringLiteral("Initializing");
    case ConnectionState::Connecting:
        return QStringLiteral("Connecting");
    case ConnectionState::Connected_P2P:
        return QStringLiteral("ConnectedPeer");
    case ConnectionState::Connected_Relay:
        return QStringLiteral("ConnectedRelay");
    default:
        return QString();
    }
}

int ConnectionStateTable::reconnectDelayMs(Reaction reaction)
{
    // -1 for any reaction other than ReconnectSoon and ReconnectLater.
    switch (reaction) {
    case ReconnectSoon:
        return kReconnectSoonMs;
    case ReconnectLater:
        return kReconnectLaterMs;
    default:
        return -1;
    }
}

QString ConnectionStateTable::statusText(int status)
{
    // Any status other than Connecting and Connected reads as disconnected.
    switch (status) {
    case Connecting:
        return QCoreApplication::translate("SkvViewerWindow", "Connecting");
    case Connected:
        return QCoreApplication::translate("SkvViewerWindow", "Connected");
    default:
        return QCoreApplication::translate("SkvViewerWindow", "Disconnected");
    }
}

QString ConnectionStateTable::statusStyle(int status)
{
    // Same three cases as statusText: orange while connecting, green when connected, red
    // otherwise.
    switch (status) {
    case Connecting:
        return QStringLiteral("border: 0px; font: bold 11px; color: rgb(255, 99, 0); ");
    case Connected:
        return QStringLiteral("border: 0px; font: bold 11px; color: rgb(33, 132, 0); ");
    default:
        return QStringLiteral("border: 0px; font: bold 11px; color: rgb(255, 33, 33); ");
    }
}

QString ConnectionStateTable::connectionTypeText(int type, const QString &fallback)
{
    switch (type) {
    case TcpConnection:
        return QCoreApplication::translate("SkvViewerWindow", "TCP");
    case PeerToPeerConnection:
        return QCoreApplication::translate("SkvViewerWindow", "P2P");
    case RelayedConnection:
        return QCoreApplication::translate("SkvViewerWindow", "Relay");
    case NoConnection:
        // Without a connection the fallback is itself a window text and is translated; an empty
        // one stays empty.
        return fallback.isEmpty() ? fallback : windowText(fallback.toUtf8().constData());
    default:
        // Types outside the known four, such as the table's -1, return the fallback untranslated.
        return fallback;
    }
}

const char *ConnectionStateTable::authOutcome(ConnectionState state)
{
    // Denied access counts as a failed authentication like Error_Auth; states that settle nothing
    // give nullptr.
    switch (state) {
    case ConnectionState::Connected_P2P:
    case ConnectionState::Connected_Relay:
        return IPCCommands::KVR_AUTH_SUCCEEDED;
    case ConnectionState::Error_Auth:
    case ConnectionState::Error_Deny:
        return IPCCommands::KVR_AUTH_FAILED;
    default:
        return nullptr;
    }
}

QJsonObject ConnectionStateTable::connectionTypeAudit(int oldType, int newType)
{
    // Both values go through connectionTypeText with an empty fallback, so NoConnection or a type
    // without a name is recorded as an empty string.
    return QJsonObject{
        {QStringLiteral("actionType"), 10002},
        {QStringLiteral("oldValue"), QJsonObject{{QStringLiteral("connectionType"), connectionTypeText(oldType, QString())}}},
        {QStringLiteral("newValue"), QJsonObject{{QStringLiteral("connectionType"), connectionTypeText(newType, QString())}}},
    };
}
