#pragma once

#include "settings/CfgEvent.h"
#include "settings/CfgNode.h"
#include "settings/VantorOptions.h"

namespace settings {

// "telemetry/Vantor": the event collector. The caller sets the built-in values
// first; stored empty texts keep them.
class VantorSettings : public CfgNode, public VantorOptions, public CfgEvent<0x2000>
{
public:
    VantorSettings() = default;
    bool fromJson(const QJsonObject &object) override;
    bool load(QSettings *settings) override;
    bool toJson(QJsonObject &object) override;
    bool save(QSettings *settings) override;
};

} // namespace settings
