#pragma once

#include <QString>

namespace remote::ipc {

// The name of the controller's local server: "com.ostrela.farolink.ipc",
// followed by "-" and the login-session id of this process when it can be
// read, so that each session talks to its own controller.
QString ipcServerName();

} // namespace remote::ipc
