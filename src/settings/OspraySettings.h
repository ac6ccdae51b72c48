#pragma once

#include "settings/CfgEvent.h"
#include "settings/CfgNode.h"
#include "settings/OsprayOptions.h"

namespace settings {

// "Ospray/Encoding". Starts from the defaults every user sets (CopyRect on,
// 256 colours off, quality 7, compression 9); load keeps them for missing keys
// and save writes only what differs from the stored (or missing) value.
class OspraySettings : public CfgNode, public OsprayOptions, public CfgEvent<0x8000>
{
public:
    OspraySettings();
    bool fromJson(const QJsonObject &object) override;
    bool load(QSettings *settings) override;
    bool toJson(QJsonObject &object) override;
    bool save(QSettings *settings) override;
};

} // namespace settings
