#pragma once

#include "settings/CfgEvent.h"
#include "settings/CfgNode.h"
#include "settings/EnvOptions.h"

namespace settings {

// "Environment": "Location" (or, when empty, "DefaultLocation") and "Name",
// each keeping the current value when the store holds nothing for it.
class EnvSettings : public CfgNode, public EnvOptions, public CfgEvent<0x10>
{
public:
    EnvSettings() = default;
    bool fromJson(const QJsonObject &object) override;
    bool load(QSettings *settings) override;
    bool toJson(QJsonObject &object) override;
    bool save(QSettings *settings) override;
};

} // namespace settings
