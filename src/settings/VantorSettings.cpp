/*
 * Reads and writes the "telemetry/Vantor" group of both the settings store and a JSON object, on
 * top of values the caller has already set. Loading from either source replaces host and token
 * only with non-empty text and keeps enabled when its key is missing, so blank entries leave the
 * built-in values in place. Saving writes all three keys, and url is neither read nor written.
 */
#include "VantorSettings.h"

#include "settings/SettingsKeys.h"
#include "settings/SettingsValues.h"

#include <QJsonObject>

namespace settings {

using namespace values;

bool VantorSettings::fromJson(const QJsonObject &object)
{
    // A missing entry, or one that is not an object, gives an empty object, so nothing changes.
    const QJsonObject node = object.value(QLatin1String(keys::kVantorGroup)).toObject();
    if (!node.isEmpty()) {
        // toBool(enabled) keeps the current value when the key is missing or is not a boolean.
        enabled = node.value(QLatin1String(keys::kVantorEnabled)).toBool(enabled);
        const QString storedHost = node.value(QLatin1String(keys::kVantorHost)).toString();
        if (!storedHost.isEmpty())
            host = storedHost;
        const QString storedToken = node.value(QLatin1String(keys::kVantorToken)).toString();
        if (!storedToken.isEmpty())
            token = storedToken;
    }
    return true;
}

bool VantorSettings::toJson(QJsonObject &object)
{
    QJsonObject node;
    node.insert(QLatin1String(keys::kVantorEnabled), enabled);
    node.insert(QLatin1String(keys::kVantorHost), host);
    node.insert(QLatin1String(keys::kVantorToken), token);
    object.insert(QLatin1String(keys::kVantorGroup), node);
    return true;
}

bool VantorSettings::load(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kVantorGroup));
    // Passing the member as its own default keeps its value when the key is missing.
    readWithDefault(settings, keys::kVantorEnabled, enabled, enabled);
    QString stored;
    readPlainly(settings, keys::kVantorHost, stored);
    if (!stored.isEmpty())
        host = stored;
    // readPlainly overwrites stored, so the host text cannot reach the token check.
    readPlainly(settings, keys::kVantorToken, stored);
    if (!stored.isEmpty())
        token = stored;
    settings->endGroup();
    return true;
}

bool VantorSettings::save(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kVantorGroup));
    write(settings, keys::kVantorEnabled, enabled);
    write(settings, keys::kVantorHost, host);
    write(settings, keys::kVantorToken, token);
    settings->endGroup();
    return true;
}

} // namespace settings
