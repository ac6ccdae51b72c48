#pragma once

#include "settings/CfgEvent.h"
#include "settings/CfgNode.h"
#include "settings/DebugOptions.h"

namespace settings {

// "Debug", read by the file logger, the XMPP session and the WebRTC channel
// set-up. Nothing in the viewer writes it: save() stores nothing.
class DebugSettings : public CfgNode, public DebugOptions, public CfgEvent<0>
{
public:
    bool fromJson(const QJsonObject &object) override;
    bool load(QSettings *settings) override;
    bool toJson(QJsonObject &object) override;
    bool save(QSettings *settings) override;
};

} // namespace settings
