#pragma once

#include <QString>

namespace SkvViewer {

// The engine's protocol state; names are logged.
enum class RfbState : int {
    Start = 0,            // waiting for the server's ProtocolVersion
    Handshake = 1,        // waiting for the security types
    Authenticate = 2,     // waiting for SecurityResult
    ClientInit = 3,       // waiting for ServerInit
    StreamingRequest = 4, // ServerInit done; streaming is set up on the next run
    Streaming = 5,        // server messages are handled
    Connecting = 6,       // the channel was lost; the next bytes start a new handshake
};

// What each state allows, in one place: a new state is a row here, a case in
// RfbEngine::slotCheckState and one in RfbTimeoutWatchdog::check.
namespace RfbStates {

// The logged name; empty for a value outside the enum.
QString name(int state);
inline QString name(RfbState state) { return name(int(state)); }
// States 1 to 5: leaving one for Start or Connecting drops the display list.
bool isActive(RfbState state);
// The server has not completed ServerInit yet; the handshake deadline runs.
bool isHandshake(RfbState state);
// Client messages may go to the server. Not in Connecting: the channel that
// carried the stream is gone, and the next one starts with a handshake.
bool canTalkToServer(RfbState state);

} // namespace RfbStates

} // namespace SkvViewer
