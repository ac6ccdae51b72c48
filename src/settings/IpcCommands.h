#pragma once

#include <QMetaType>

// Command names of the controller link and the small enumerations that travel
// in its payloads. Which way each command travels, its handler and whether it
// carries a secret are in remote::ipc::IpcCommandTable (app/ipc).
namespace IPCCommands {

// viewer -> controller
inline constexpr char AUTH[] = "AUTH";
inline constexpr char READY[] = "READY";
inline constexpr char STATUS[] = "STATUS";
inline constexpr char KVR_AUTH_SUCCEEDED[] = "KVR_AUTH_SUCCEEDED";
inline constexpr char KVR_AUTH_FAILED[] = "KVR_AUTH_FAILED";
inline constexpr char CONNECTION_DIRECTION[] = "CONNECTION_DIRECTION";
inline constexpr char ABOUT_TO_CLOSE[] = "ABOUT_TO_CLOSE";
inline constexpr char SHOW_ABOUT_DIALOG[] = "SHOW_ABOUT_DIALOG";
inline constexpr char LOG_VANTOR[] = "LOG_VANTOR";
inline constexpr char LOG_AUDIT[] = "LOG_AUDIT";
inline constexpr char LOG_TELVO[] = "LOG_TELVO";

// controller -> viewer
inline constexpr char START[] = "START";
inline constexpr char DEVICE_INFO[] = "DEVICE_INFO";
inline constexpr char BRING_WINDOW_TO_TOP[] = "BRING_WINDOW_TO_TOP";
inline constexpr char SHOW[] = "SHOW";
inline constexpr char CLOSE[] = "CLOSE";

// Named by the controller's protocol; the viewer neither sends nor handles them.
inline constexpr char USER[] = "USER";
inline constexpr char RESTART[] = "RESTART";
inline constexpr char APPROVAL_WAIT[] = "APPROVAL_WAIT";
inline constexpr char APPROVAL_DENY[] = "APPROVAL_DENY";
inline constexpr char APPROVAL_DENY_BY_TIMEOUT[] = "APPROVAL_DENY_BY_TIMEOUT";
inline constexpr char APPROVAL_CANCEL[] = "APPROVAL_CANCEL";
inline constexpr char STOP[] = "STOP";
inline constexpr char DISCONNECTED[] = "DISCONNECTED";
inline constexpr char CONNECT[] = "CONNECT";
inline constexpr char RECONNECT[] = "RECONNECT";
inline constexpr char TAKEOVER_ACTION_TO_VIEWER[] = "TAKEOVER_ACTION_TO_VIEWER";
inline constexpr char TAKEOVER_ACTION_FROM_VIEWER[] = "TAKEOVER_ACTION_FROM_VIEWER";
inline constexpr char TRANSFER_FILE[] = "TRANSFER_FILE";
inline constexpr const char *kNamedByProtocol[] = {USER, RESTART, APPROVAL_WAIT, APPROVAL_DENY,
                                                   APPROVAL_DENY_BY_TIMEOUT, APPROVAL_CANCEL, STOP, DISCONNECTED,
                                                   CONNECT, RECONNECT, TAKEOVER_ACTION_TO_VIEWER,
                                                   TAKEOVER_ACTION_FROM_VIEWER, TRANSFER_FILE};

// Members of the JSON payloads.
inline constexpr char kLink[] = "link";
inline constexpr char kXmpp[] = "xmpp";
inline constexpr char kUser[] = "user";
inline constexpr char kPolicy[] = "policy";
inline constexpr char kName[] = "name";
inline constexpr char kData[] = "data";
inline constexpr char kFile[] = "file";
inline constexpr char kProgress[] = "progress";
inline constexpr char kStatus[] = "status";
inline constexpr char kError[] = "error";

// Why the viewer closes.
enum ViewerTerminationReason : int {
    UnknownReason = 0,
    ClosedByViewer = 1, // the user, the controller's CLOSE, a lost controller link
    ClosedByRemote = 2,
};

} // namespace IPCCommands

// How the session is carried, as reported in CONNECTION_DIRECTION.
enum ViewerConnectionType : int {
    NoConnection = 0,
    TcpConnection = 1,
    PeerToPeerConnection = 3,
    RelayedConnection = 4,
};

Q_DECLARE_METATYPE(IPCCommands::ViewerTerminationReason)
Q_DECLARE_METATYPE(ViewerConnectionType)
