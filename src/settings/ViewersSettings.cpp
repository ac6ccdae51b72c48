/*
 * Keeps the special-keys choice in "Viewers/UIActions" by opening two nested groups and closing
 * them in reverse order. The constructor sets the default true, and load and save use the same
 * default.
 */
#include "ViewersSettings.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

namespace settings {

using namespace values;

ViewersSettings::ViewersSettings()
{
    specialKeysChecked = true;
}

bool ViewersSettings::fromJson(const QJsonObject &)
{
    return false;
}

bool ViewersSettings::toJson(QJsonObject &)
{
    return false;
}

bool ViewersSettings::load(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kViewersGroup));
    settings->beginGroup(QLatin1String(keys::kUiActionsGroup));
    // A missing key loads as true, not as false.
    readWithDefault(settings, keys::kSpecialKeysChecked, specialKeysChecked, true);
    settings->endGroup();
    settings->endGroup();
    return true;
}

bool ViewersSettings::save(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kViewersGroup));
    settings->beginGroup(QLatin1String(keys::kUiActionsGroup));
    // The value is written only when it differs from the stored one, and a missing key counts as
    // true, so a default choice adds no key to a store that lacks one.
    writeIfChanged(settings, keys::kSpecialKeysChecked, specialKeysChecked, true);
    settings->endGroup();
    settings->endGroup();
    return true;
}

} // namespace settings
