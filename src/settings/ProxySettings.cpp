/*
 * Reads and writes the "Network/Proxy" group of the settings store into the node's proxy options,
 * keeping the password enciphered in the store and clear in memory. load and save open the group
 * first and close it last, so every key between them is relative to that group. The JSON methods
 * return false and leave their object untouched.
 */
#include "ProxySettings.h"

#include "settings/SettingsScrambler.h"
#include "settings/SettingsValues.h"

namespace settings {

using namespace values;

bool ProxySettings::fromJson(const QJsonObject &)
{
    return false;
}

bool ProxySettings::toJson(QJsonObject &)
{
    return false;
}

bool ProxySettings::load(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kProxyGroup));
    readPlainly(settings, keys::kProxyEnabled, enabled);
    readPlainly(settings, keys::kProxyHost, host);
    readPlainly(settings, keys::kProxyPort, port);
    readPlainly(settings, keys::kProxyAuthEnabled, authEnabled);
    readPlainly(settings, keys::kProxyAuthUser, user);
    QString stored;
    readPlainly(settings, keys::kProxyAuthPassword, stored);
    // decryptSettingValue returns empty text for an empty stored value and for any value that
    // fails to decipher, so a missing or unreadable password loads as empty text.
    password = decryptSettingValue(stored);
    readPlainly(settings, keys::kProxyDirectFallback, directFallback);
    // A missing timeout key loads as the default 300000 ms rather than as 0.
    readWithDefault(settings, keys::kProxyDirectFallbackTimeout, directFallbackTimeout,
                    keys::kDefaultDirectFallbackTimeout);
    readPlainly(settings, keys::kProxyUseSystem, proxyUseSystem);
    settings->endGroup();
    return true;
}

bool ProxySettings::save(QSettings *settings)
{
    settings->beginGroup(QLatin1String(keys::kProxyGroup));
    write(settings, keys::kProxyEnabled, enabled);
    write(settings, keys::kProxyHost, host);
    write(settings, keys::kProxyPort, port);
    write(settings, keys::kProxyAuthEnabled, authEnabled);
    write(settings, keys::kProxyAuthUser, user);
    // An empty password is stored as empty text instead of being enciphered, which matches
    // decryptSettingValue turning empty text straight into an empty password.
    write(settings, keys::kProxyAuthPassword, password.isEmpty() ? QString() : encryptSettingValue(password));
    write(settings, keys::kProxyDirectFallback, directFallback);
    // The timeout is written only when it differs from the stored value, and a missing key counts
    // as the default, so a default timeout on a store without the key adds nothing.
    writeIfChanged(settings, keys::kProxyDirectFallbackTimeout, directFallbackTimeout,
                   keys::kDefaultDirectFallbackTimeout);
    write(settings, keys::kProxyUseSystem, proxyUseSystem);
    settings->endGroup();
    return true;
}

} // namespace settings
