#pragma once

#include "settings/CfgEvent.h"
#include "settings/CfgNode.h"
#include "settings/TelemetryOptions.h"

namespace settings {

// "Telemetry": the telemetry proxy, read plainly, the password as stored.
class TelemetrySettings : public CfgNode, public TelemetryOptions, public CfgEvent<0>
{
public:
    TelemetrySettings() = default;
    bool fromJson(const QJsonObject &object) override;
    bool load(QSettings *settings) override;
    bool toJson(QJsonObject &object) override;
    bool save(QSettings *settings) override;
};

} // namespace settings
