/*
 * Reads and writes the "Environment" group; JSON conversion does nothing and reports success.
 */
#include "EnvSettings.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

namespace settings {

using namespace values;

bool EnvSettings::fromJson(const QJsonObject &)
{
    return true;
}

bool EnvSettings::toJson(QJsonObject &)
{
    return true;
}

bool EnvSettings::load(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kEnvironmentGroup));
    QString stored;
    readWithDefault(settings, keys::kEnvironmentLocation, stored, QString());
    // An empty Location falls back to DefaultLocation, and then to the current value: with
    // Location "" and no DefaultLocation, location stays as it was.
    if (stored.isEmpty())
        readWithDefault(settings, keys::kEnvironmentDefaultLocation, stored, location);
    location = stored;
    readWithDefault(settings, keys::kEnvironmentName, name, name);
    settings->endGroup();
    return true;
}

bool EnvSettings::save(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kEnvironmentGroup));
    // Save writes Location, never DefaultLocation, so the next load takes the saved value before
    // any default.
    write(settings, keys::kEnvironmentName, name);
    write(settings, keys::kEnvironmentLocation, location);
    settings->endGroup();
    return true;
}

} // namespace settings
