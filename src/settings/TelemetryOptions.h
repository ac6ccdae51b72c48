#pragma once

#include <QString>

namespace settings {

// The telemetry proxy ("Telemetry"); loaded, used by nobody.
struct TelemetryOptions
{
    bool proxyEnabled = false;
    QString host;
    quint16 port = 0;
    QString user;
    QString password;
};

} // namespace settings
