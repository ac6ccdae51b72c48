/*
 * Reads and writes the "Telemetry" group with the plain helpers. A missing key loads as false, 0
 * or empty text, and save writes every key each time. The password is read and written as stored,
 * without enciphering. The JSON methods return true without touching their object.
 */
#include "TelemetrySettings.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

namespace settings {

using namespace values;

bool TelemetrySettings::fromJson(const QJsonObject &)
{
    return true;
}

bool TelemetrySettings::toJson(QJsonObject &)
{
    return true;
}

bool TelemetrySettings::load(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kTelemetryGroup));
    readPlainly(settings, keys::kTelemetryProxyEnabled, proxyEnabled);
    readPlainly(settings, keys::kTelemetryProxyHost, host);
    // A port outside 0..65535, or one that is not a number, loads as 0.
    readPlainly(settings, keys::kTelemetryProxyPort, port);
    readPlainly(settings, keys::kTelemetryProxyUser, user);
    readPlainly(settings, keys::kTelemetryProxyPassword, password);
    settings->endGroup();
    return true;
}

bool TelemetrySettings::save(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kTelemetryGroup));
    write(settings, keys::kTelemetryProxyEnabled, proxyEnabled);
    write(settings, keys::kTelemetryProxyHost, host);
    write(settings, keys::kTelemetryProxyPort, port);
    write(settings, keys::kTelemetryProxyUser, user);
    write(settings, keys::kTelemetryProxyPassword, password);
    settings->endGroup();
    return true;
}

} // namespace settings
