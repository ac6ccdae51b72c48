/*
 * Builds the process's service environment once. The constructor takes the deployment defaults and
 * lays the stored collector settings over them. It then resolves the environment and location
 * names from environment variables, then user settings, then machine settings. apply() turns those
 * names into ids, looks up the deployment's domains in the host table and derives the service
 * addresses from them. instance() builds the shared object lazily from any thread; after that,
 * only the XMPP options change, and their mutex guards them.
 */
#include "settings/CEnvironment.h"

#include "settings/Configuration.h"

#include <QDebug>
#include <QJsonValue>
#include <QSettings>
#include <QThread>

#include <atomic>
#include <cmath>
#include <memory>

namespace {

// An address is derived only from a domain that is there: an empty domain
// (on-premise, or a deployment without it) leaves the address empty rather
// than pointing it at a half-formed host such as "plugins.".
QString derive(const QString &pattern, const QString &domain)
{
    return domain.isEmpty() ? QString() : pattern.arg(domain);
}

// A whole JSON number from `low` to `high`, or nothing.
bool wholeNumberIn(const QJsonValue &value, int low, int high, int &out)
{
    // JSON numbers are doubles, so the value must be finite, whole and in range. For example,
    // 443.0 gives 443; 443.5 fails the trunc check; 70000 fails the range check for 0 to 65535;
    // NaN and infinity fail isfinite.
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number || number < low || number > high)
        return false;
    out = int(number);
    return true;
}

} // namespace

// The order must match the Location enum, because apply() maps ids to names by indexing this list;
// the environment names likewise follow the Environment enum.
QStringList CEnvironment::LocationNames()
{
    return {QStringLiteral("EUC1"), QStringLiteral("US1"), QStringLiteral("TR1"), QStringLiteral("IN1"),
            QStringLiteral("ONPREMISE")};
}

QStringList CEnvironment::EnvironmentNames()
{
    return {QStringLiteral("STAGING"), QStringLiteral("PRODUCTION")};
}

CEnvironment &CEnvironment::instance()
{
    // 0 not built, 1 being built, 2 built. The instance lives until the
    // process ends.
    static std::atomic<int> state{0};
    static std::atomic<CEnvironment *> environment{nullptr};

    // This fast path is taken once construction has finished. The acquire load pairs with the
    // release store of state 2, so the pointer is visible.
    if (state.load(std::memory_order_acquire) == 2)
        return *environment.load(std::memory_order_acquire);
    int expected = 0;
    // Only the caller that moves state from 0 to 1 builds the instance. Every other caller waits
    // in the yield loop below until state reaches 2.
    if (state.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        environment.store(new CEnvironment(settings::EnvironmentDefaults::fromDeployment()),
                          std::memory_order_release);
        state.store(2, std::memory_order_release);
        return *environment.load(std::memory_order_acquire);
    }
    while (state.load(std::memory_order_acquire) != 2)
        QThread::yieldCurrentThread();
    return *environment.load(std::memory_order_acquire);
}

CEnvironment::CEnvironment(const settings::EnvironmentDefaults &defaults)
    : mApiKey(defaults.apiKey)
    , mHostTable(defaults.hostTable)
{
    // The built-in collector values are set first, so the stored user node is loaded over them.
    mVantorSettings.enabled = true;
    mVantorSettings.host = defaults.collectorHost;
    mVantorSettings.token = defaults.collectorToken;

    settings::Configuration::loadUserSettingsNode(mVantorSettings);
    // A stored host that differs from the built-in one is kept only if it passes the https address
    // check.
    if (mVantorSettings.host != defaults.collectorHost
        && !settings::EnvironmentDefaults::isHttpsAddress(mVantorSettings.host)) {
        qWarning("Stored telemetry/Vantor/Host is not an absolute https address with a host and no user part; "
                 "the built-in collector address stays");
        mVantorSettings.host = defaults.collectorHost;
    }
    // The URL is derived after the host has settled. An empty host gives an empty URL.
    setVantorUrl();

    // Empty domains are passed, so an on-premise row appended by apply() carries no domains, and
    // the addresses derived from it stay empty.
    apply(resolveName(), resolveLocation(), QString(), QString());
}

CEnvironment::~CEnvironment() = default;

void CEnvironment::setVantorUrl()
{
    mVantorSettings.url = mVantorSettings.host.isEmpty()
        ? QString()
        : mVantorSettings.host + QStringLiteral("/eventlogcollector/insert");
}

// For example, " staging " becomes "STAGING", while "stage" gives an empty string, and the caller
// then moves on to its next source.
QString CEnvironment::normalizeName(const QString &name, const QStringList &known)
{
    const QString normalized = name.toUpper().trimmed();
    return known.contains(normalized) ? normalized : QString();
}

QString CEnvironment::resolveName() const
{
    // Precedence is the ENVIRONMENTNAME variable, then the stored user name, then PRODUCTION. An
    // unknown value at any step falls through to the next.
    QString name = normalizeName(QString::fromLocal8Bit(qgetenv("ENVIRONMENTNAME")), EnvironmentNames());
    if (name.isEmpty()) {
        settings::EnvSettings stored;
        settings::Configuration::loadUserSettingsNode(stored);
        name = normalizeName(stored.name, EnvironmentNames());
    }
    return name.isEmpty() ? QStringLiteral("PRODUCTION") : name;
}

QString CEnvironment::resolveLocation() const
{
    // Precedence is the LOCATIONNAME variable, then the user store, then the machine store, then
    // EUC1.
    QString location = normalizeName(QString::fromLocal8Bit(qgetenv("LOCATIONNAME")), LocationNames());
    if (location.isEmpty()) {
        settings::EnvSettings stored;
        settings::Configuration::loadUserSettingsNode(stored);
        location = normalizeName(stored.location, LocationNames());
    }
    if (location.isEmpty()) {
        settings::EnvSettings stored;
        const auto machine = settings::Configuration::openMachineSettings();
        stored.load(machine.get());
        location = normalizeName(stored.location, LocationNames());
    }
    return location.isEmpty() ? QStringLiteral("EUC1") : location;
}

void CEnvironment::apply(const QString &environmentName, const QString &locationName,
                         const QString &managementDomain, const QString &platformDomain)
{
    qDebug() << "Initial CEnvironment name: " << environmentName << ", location: " << locationName
             << ", orvoDomain: " << managementDomain << ", x9Domain: " << platformDomain;

    QString name = environmentName;
    // The index plus one is the enum id: US1 gives 1, TR1 gives 2, IN1 gives 3. These regional
    // locations always use PRODUCTION, whatever name was asked for.
    const int regional = QStringList{QStringLiteral("US1"), QStringLiteral("TR1"), QStringLiteral("IN1")}.indexOf(
        locationName);
    if (regional >= 0) {
        mLocationId = regional + 1;
        mEnvironmentId = PRODUCTION;
    } else {
        // Only the exact name STAGING selects staging.
        mEnvironmentId = name == QLatin1String("STAGING") ? STAGING : PRODUCTION;
        if (locationName == QLatin1String("ONPREMISE")) {
            mLocationId = ONPREMISE;
            // The first earlier on-premise row of this environment is removed, so the lookup
            // below, which takes the first match, reaches the row appended next.
            for (int i = 0; i < mHostTable.size(); ++i) {
                if (mHostTable.at(i).locationId == ONPREMISE && mHostTable.at(i).environmentId == mEnvironmentId) {
                    mHostTable.removeAt(i);
                    break;
                }
            }
            mHostTable.append(settings::EnvironmentHost{ONPREMISE, mEnvironmentId, managementDomain, platformDomain});
        } else {
            mLocationId = EUC1;
        }
    }
    // The name is re-derived from the id. For example, STAGING with TR1 is reported as PRODUCTION.
    name = EnvironmentNames().at(mEnvironmentId);

    mEnvSettings.name = name;
    mEnvSettings.location = LocationNames().at(mLocationId);

    // The domains are cleared so that a location and environment with no row in the table leaves
    // both domains empty.
    mManagementDomain.clear();
    mPlatformDomain.clear();
    for (const settings::EnvironmentHost &row : qAsConst(mHostTable)) {
        if (row.locationId == mLocationId && row.environmentId == mEnvironmentId) {
            mManagementDomain = row.managementDomain;
            mPlatformDomain = row.platformDomain;
            break;
        }
    }
    // On-premise is left out of this warning because empty domains are expected there.
    if (mLocationId != ONPREMISE && (mManagementDomain.isEmpty() || mPlatformDomain.isEmpty()))
        qWarning() << "No domains for" << mEnvSettings.name << "in" << mEnvSettings.location
                   << "- the service addresses that need them stay empty";

    settings::Configuration::loadUserSettingsNode(mTelemetrySettings);

    const QString auditTemplate = derive(QStringLiteral("https://auditlogs-api.%1/v1/add"), mManagementDomain);
    mAuditUrl.clear();
    // Only non-production environments read the stored audit node. Production keeps the audit flag
    // as initialized and always uses the derived address.
    if (mEnvironmentId != PRODUCTION) {
        settings::AuditLoggerSettings audit;
        // These presets mean a store without audit keys leaves audit enabled with no URL, which
        // falls back to the template below.
        audit.enabled = true;
        audit.url.clear();
        settings::Configuration::loadUserSettingsNode(audit);
        mAuditEnabled = audit.enabled;
        // A stored URL that fails the https check is dropped, and the template is used in its
        // place.
        if (!audit.url.isEmpty() && !settings::EnvironmentDefaults::isHttpsAddress(audit.url)) {
            qWarning("Stored Telemetry/Audit/Url is not an absolute https address with a host and no user part; "
                     "the built-in audit address stays");
            audit.url.clear();
        }
        mAuditUrl = audit.url;
    }
    if (mAuditUrl.isEmpty())
        mAuditUrl = auditTemplate;

    mPluginsLogUrl = derive(QStringLiteral("https://plugins.%1/rd/log"), mManagementDomain);
    mDownloadUrl = derive(QStringLiteral("https://dl.%1"), mManagementDomain);
    mAuthUrl = derive(QStringLiteral("https://auth.%1"), mPlatformDomain);

    qDebug() << "Applied CEnvironment name: " << mEnvSettings.name << ", location: " << mEnvSettings.location;
}

settings::XmppOptions CEnvironment::xmppOptions() const
{
    // A copy is returned under the lock, so readers get a consistent set even while
    // mergeXmppOptions runs.
    QMutexLocker lock(&mXmppMutex);
    return mXmppOptions;
}

bool CEnvironment::mergeXmppOptions(const QJsonObject &xmpp)
{
    // An empty object returns false before the lock is taken.
    if (xmpp.isEmpty())
        return false;

    QMutexLocker lock(&mXmppMutex);
    bool changed = false;
    // Values that are not strings are skipped. `changed` gathers only real differences, so
    // resending a stored host reports no change.
    const auto mergeText = [&](const char *key, QString &field) {
        const QJsonValue value = xmpp.value(QLatin1String(key));
        if (!value.isString())
            return;
        changed |= field != value.toString();
        field = value.toString();
    };
    mergeText("domain", mXmppOptions.domain);
    mergeText("host", mXmppOptions.host);
    int number = 0;
    // For example, 5222 is stored; 65536, -1 or the string "5222" leave the port as it was.
    if (wholeNumberIn(xmpp.value(QStringLiteral("port")), 0, 65535, number)) {
        changed |= mXmppOptions.port != quint16(number);
        mXmppOptions.port = quint16(number);
    }
    mergeText("password", mXmppOptions.password);
    if (wholeNumberIn(xmpp.value(QStringLiteral("tlsMode")), 0, 2, number)) {
        changed |= mXmppOptions.tlsMode != number;
        mXmppOptions.tlsMode = number;
    }
    return changed;
}
