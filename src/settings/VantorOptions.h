#pragma once

#include <QString>

namespace settings {

// The event collector ("telemetry/Vantor"). `url` is not stored: the service
// environment derives it from `host`.
struct VantorOptions
{
    bool enabled = false;
    QString host;
    QString url;
    QString token;
};

} // namespace settings

using VantorOptions = settings::VantorOptions;
