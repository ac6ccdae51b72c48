#pragma once

#include "settings/CfgEvent.h"
#include "settings/CfgNode.h"
#include "settings/ViewersOptions.h"

namespace settings {

// "Viewers/UIActions": the special-keys choice, true unless stored otherwise.
class ViewersSettings : public CfgNode, public ViewersOptions, public CfgEvent<0x20000>
{
public:
    ViewersSettings();
    bool fromJson(const QJsonObject &object) override;
    bool load(QSettings *settings) override;
    bool toJson(QJsonObject &object) override;
    bool save(QSettings *settings) override;
};

} // namespace settings
