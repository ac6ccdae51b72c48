/*
 * Builds the environment defaults from the deployment file and checks the shape of each value
 * taken from it. Each host row reads two Domains keys formed from its prefix. domainValue discards
 * any value that is not a bare DNS name, and the collector address must be an absolute https URL.
 * Both checks are public static helpers that also work on their own.
 */
#include "settings/EnvironmentDefaults.h"

#include "settings/Deployment.h"

#include <QRegularExpression>
#include <QUrl>

namespace settings {

namespace {

const char *const kDomainsGroup = "Domains";
const char *const kCollectorGroup = "Collector";
const char *const kApiGroup = "PluginsApi";

// "<LOCATION>_<ENVIRONMENT>_Management" / "..._Platform" of the Domains group.
// A missing domain is reported by the environment that selects its row.
QString domainValue(const QString &key)
{
    const QString value = Deployment::value(QLatin1String(kDomainsGroup), key);
    // An empty value stays empty without a warning; only a present but malformed value is reported
    // here.
    if (value.isEmpty() || EnvironmentDefaults::isBareDomain(value))
        return value;
    qWarning("Deployment value %s/%s is not a bare domain name: the service addresses of that environment are "
             "switched off",
             kDomainsGroup, qPrintable(key));
    return QString();
}

EnvironmentHost row(int locationId, int environmentId, const char *prefix)
{
    const QString base = QLatin1String(prefix);
    // For prefix "US1_PRODUCTION" the keys read are "US1_PRODUCTION_Management" and
    // "US1_PRODUCTION_Platform".
    return EnvironmentHost{locationId, environmentId, domainValue(base + QStringLiteral("_Management")),
                           domainValue(base + QStringLiteral("_Platform"))};
}

} // namespace

EnvironmentDefaults EnvironmentDefaults::fromDeployment()
{
    EnvironmentDefaults defaults;
    defaults.hostTable = {
        row(0, 0, "EUC1_STAGING"),   row(0, 1, "EUC1_PRODUCTION"), row(1, 1, "US1_PRODUCTION"),
        row(2, 1, "TR1_PRODUCTION"), row(3, 1, "IN1_PRODUCTION"),
    };

    const QString feature = QStringLiteral("the built-in event collector");
    defaults.collectorHost = Deployment::valueOrWarn(QLatin1String(kCollectorGroup), QStringLiteral("Host"), feature);
    // Checked only when present, so a missing host is reported once through valueOrWarn and not
    // again here.
    if (!defaults.collectorHost.isEmpty() && !isHttpsAddress(defaults.collectorHost)) {
        qWarning("Deployment value %s/Host is not an absolute https address: %s is switched off", kCollectorGroup,
                 qPrintable(feature));
        defaults.collectorHost.clear();
    }
    defaults.collectorToken =
        Deployment::valueOrWarn(QLatin1String(kCollectorGroup), QStringLiteral("Token"), feature);
    defaults.apiKey = Deployment::valueOrWarn(QLatin1String(kApiGroup), QStringLiteral("Key"),
                                              QStringLiteral("the plugins service API key"));
    return defaults;
}

bool EnvironmentDefaults::isBareDomain(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$"));
    // 253 is the longest text a DNS name may have; the pattern forbids empty labels and labels
    // that start or end with a hyphen, so "a..b" and "-a.b" both fail.
    return text.size() <= 253 && pattern.match(text).hasMatch();
}

bool EnvironmentDefaults::isHttpsAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.userInfo().isEmpty();
}

} // namespace settings
