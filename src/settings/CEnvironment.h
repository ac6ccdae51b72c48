#pragma once

#include "settings/AuditLoggerSettings.h"
#include "settings/EnvSettings.h"
#include "settings/EnvironmentDefaults.h"
#include "settings/EnvironmentHostTable.h"
#include "settings/TelemetrySettings.h"
#include "settings/VantorSettings.h"
#include "settings/XmppOptions.h"

#include <QJsonObject>
#include <QMutex>
#include <QString>
#include <QStringList>

// The service environment of the process: which environment (staging or
// production) in which location applies, the domains of that deployment and
// the service addresses derived from them, the telemetry defaults, the API
// key and the session's XMPP options. Built once, on first use, from any
// thread; afterwards only the XMPP options change (main thread).
class CEnvironment
{
public:
    enum Location { EUC1 = 0, US1 = 1, TR1 = 2, IN1 = 3, ONPREMISE = 4 };
    enum Environment { STAGING = 0, PRODUCTION = 1 };

    // Indexed by id: "EUC1", "US1", "TR1", "IN1", "ONPREMISE" / "STAGING", "PRODUCTION".
    static QStringList LocationNames();
    static QStringList EnvironmentNames();

    // The environment of the process, built from the deployment file, the
    // environment variables and the settings on first use.
    static CEnvironment &instance();

    // An environment of its own over the given table and values (tests; the
    // process-wide one uses EnvironmentDefaults::fromDeployment()).
    explicit CEnvironment(const settings::EnvironmentDefaults &defaults);
    virtual ~CEnvironment();
    CEnvironment(const CEnvironment &) = delete;
    CEnvironment &operator=(const CEnvironment &) = delete;

    int locationId() const { return mLocationId; }
    int environmentId() const { return mEnvironmentId; }
    const settings::EnvSettings &envSettings() const { return mEnvSettings; }
    // enabled, host, url and token of the security-monitoring collector. The
    // token is a secret: never log it.
    const settings::VantorSettings &vantorSettings() const { return mVantorSettings; }
    const settings::TelemetrySettings &telemetrySettings() const { return mTelemetrySettings; }
    bool auditEnabled() const { return mAuditEnabled; }
    QString pluginsLogUrl() const { return mPluginsLogUrl; }
    QString auditUrl() const { return mAuditUrl; }
    QString managementDomain() const { return mManagementDomain; }
    QString platformDomain() const { return mPlatformDomain; }
    QString downloadUrl() const { return mDownloadUrl; }
    // A secret: never log it.
    QString apiKey() const { return mApiKey; }
    QString authUrl() const { return mAuthUrl; }
    const settings::EnvironmentHostTable &hostTable() const { return mHostTable; }

    // The session's XMPP options (the password is a secret).
    settings::XmppOptions xmppOptions() const;
    // Takes "domain", "host", "password" (texts), "port" (whole number 0 to
    // 65535) and "tlsMode" (whole number 0 to 2) from the START command's
    // "xmpp" object; other members and values of another kind are ignored.
    // True when a stored value changed.
    bool mergeXmppOptions(const QJsonObject &xmpp);

    // Upper-cased, trimmed name when it is one of `known`, else empty.
    static QString normalizeName(const QString &name, const QStringList &known);

protected:
    // Decides the ids from the names, looks up the domains and derives the
    // addresses. Runs once, from the constructor.
    void apply(const QString &environmentName, const QString &locationName, const QString &managementDomain,
               const QString &platformDomain);

    QString resolveName() const;
    QString resolveLocation() const;

private:
    void setVantorUrl();

    int mLocationId = EUC1;
    int mEnvironmentId = PRODUCTION;
    settings::EnvSettings mEnvSettings;
    settings::VantorSettings mVantorSettings;
    settings::TelemetrySettings mTelemetrySettings;
    settings::XmppOptions mXmppOptions;
    bool mAuditEnabled = true;
    QString mPluginsLogUrl;
    QString mAuditUrl;
    QString mManagementDomain;
    QString mPlatformDomain;
    QString mDownloadUrl;
    QString mApiKey;
    QString mAuthUrl;
    settings::EnvironmentHostTable mHostTable;
    mutable QMutex mXmppMutex;
};
