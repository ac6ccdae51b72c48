/*
 * Reads and writes the "Ospray/Encoding" group on top of the defaults set in the constructor; JSON
 * conversion does nothing and reports false.
 */
#include "OspraySettings.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

namespace settings {

using namespace values;

OspraySettings::OspraySettings()
{
    // These replace the zero values OsprayOptions starts with, so a store without the keys still
    // yields CopyRect on, quality 7 and compression 9.
    useCopyRect = true;
    use256Colors = false;
    imageQualityLevel = 7;
    imageCompLevel = 9;
}

bool OspraySettings::fromJson(const QJsonObject &)
{
    return false;
}

bool OspraySettings::toJson(QJsonObject &)
{
    return false;
}

bool OspraySettings::load(QSettings *settings)
{
    // Two nested groups, so each needs its own endGroup, closed in reverse order below.
    settings->beginGroup(QLatin1String(keys::kOsprayGroup));
    settings->beginGroup(QLatin1String(keys::kEncodingGroup));
    readIfPresent(settings, keys::kUseCopyRect, useCopyRect);
    readIfPresent(settings, keys::kUse256Colors, use256Colors);
    readIfPresent(settings, keys::kImageQualityLevel, imageQualityLevel);
    readIfPresent(settings, keys::kImageCompLevel, imageCompLevel);
    settings->endGroup();
    settings->endGroup();
    return true;
}

bool OspraySettings::save(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kOsprayGroup));
    settings->beginGroup(QLatin1String(keys::kEncodingGroup));
    writeIfChanged(settings, keys::kUseCopyRect, useCopyRect);
    writeIfChanged(settings, keys::kUse256Colors, use256Colors);
    writeIfChanged(settings, keys::kImageQualityLevel, imageQualityLevel);
    writeIfChanged(settings, keys::kImageCompLevel, imageCompLevel);
    settings->endGroup();
    settings->endGroup();
    return true;
}

} // namespace settings
