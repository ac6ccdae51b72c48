/*
 * Binds the audit options to the audit group nested in the telemetry group of a settings store.
 * Loading and saving always report success, while both JSON conversions leave their argument
 * untouched and report false, so this node has no JSON form.
 */
#include "AuditLoggerSettings.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

namespace settings {

using namespace values;

// Starts enabled, matching the header's note; the URL keeps its empty default.
AuditLoggerSettings::AuditLoggerSettings()
{
    enabled = true;
}

bool AuditLoggerSettings::fromJson(const QJsonObject &)
{
    return false;
}

bool AuditLoggerSettings::toJson(QJsonObject &)
{
    return false;
}

bool AuditLoggerSettings::load(QSettings *settings)
{
    // The groups are left in the reverse order they were entered, so the caller's settings object
    // ends in the group it started in, as CfgNode requires of load and save.
    settings->beginGroup(QLatin1String(keys::kTelemetryGroup));
    settings->beginGroup(QLatin1String(keys::kAuditGroup));
    readIfPresent(settings, keys::kAuditEnabled, enabled);
    readIfPresent(settings, keys::kAuditUrl, url);
    settings->endGroup();
    settings->endGroup();
    return true;
}

bool AuditLoggerSettings::save(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kTelemetryGroup));
    settings->beginGroup(QLatin1String(keys::kAuditGroup));
    writeIfChanged(settings, keys::kAuditEnabled, enabled);
    writeIfChanged(settings, keys::kAuditUrl, url);
    settings->endGroup();
    settings->endGroup();
    return true;
}

} // namespace settings
