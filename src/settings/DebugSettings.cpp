/*
 * Reads the "Debug" group into the options; the JSON methods and save store nothing.
 */
#include "DebugSettings.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

namespace settings {

using namespace values;

bool DebugSettings::fromJson(const QJsonObject &)
{
    return false;
}

bool DebugSettings::toJson(QJsonObject &)
{
    return false;
}

bool DebugSettings::load(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kDebugGroup));
    // Checked before reading, so callers can tell an absent key from a stored false.
    enabledStored = settings->contains(QLatin1String(keys::kDebugEnabled));
    readWithDefault(settings, keys::kDebugEnabled, enabled, false);
    bool ok = false;
    const int stored = settings->value(QLatin1String(keys::kDebugLevel)).toInt(&ok);
    // A non-number or out-of-range level, such as 7 or "x", falls back to the default rather than
    // being clamped.
    level = ok && stored >= 0 && stored <= 4 ? stored : keys::kDefaultDebugLevel;
    readWithDefault(settings, keys::kDebugWebRtcLogLevel, webRtcLogLevel, keys::kDefaultWebRtcLogLevel);
    settings->endGroup();
    return true;
}

bool DebugSettings::save(QSettings *)
{
    return false;
}

} // namespace settings
