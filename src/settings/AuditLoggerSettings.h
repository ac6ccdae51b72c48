#pragma once

#include "settings/CfgEvent.h"
#include "settings/CfgNode.h"
#include "settings/AuditLoggerOptions.h"

namespace settings {

// "Telemetry/Audit". Starts enabled with an empty URL, as its only user sets it.
class AuditLoggerSettings : public CfgNode, public AuditLoggerOptions, public CfgEvent<0x4000>
{
public:
    AuditLoggerSettings();
    bool fromJson(const QJsonObject &object) override;
    bool load(QSettings *settings) override;
    bool toJson(QJsonObject &object) override;
    bool save(QSettings *settings) override;
};

} // namespace settings
