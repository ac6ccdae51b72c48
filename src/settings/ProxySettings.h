#pragma once

#include "settings/CfgEvent.h"
#include "settings/CfgNode.h"
#include "settings/ProxyOptions.h"

namespace settings {

// "Network/Proxy". The password is kept enciphered in the store and clear in
// the node; an unreadable stored password loads as empty text.
class ProxySettings : public CfgNode, public ProxyOptions, public CfgEvent<0x800>
{
public:
    ProxySettings() = default;
    bool fromJson(const QJsonObject &object) override;
    bool load(QSettings *settings) override;
    bool toJson(QJsonObject &object) override;
    bool save(QSettings *settings) override;
};

} // namespace settings
