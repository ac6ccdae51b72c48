#pragma once

#include "settings/EnvironmentHostTable.h"

#include <QString>

namespace settings {

// The deployment values the service environment starts from: the host table
// with its ten domains, the event collector's base address and access token,
// and the platform API key. Tests build their own; the viewer reads them from
// the deployment file.
struct EnvironmentDefaults
{
    EnvironmentHostTable hostTable;
    QString collectorHost;  // absolute https address without path
    QString collectorToken; // secret
    QString apiKey;         // secret

    // The five rows (EUC1 staging, EUC1, US1, TR1 and IN1 production) with the
    // domains of the deployment file ("Domains" group), the collector
    // ("Collector"/"Host", "Token") and the API key ("PluginsApi"/"Key").
    // A missing value stays empty (with one warning for the collector and the
    // key; the environment warns about the domains of the row it selects); a
    // domain that is not a bare DNS name or a collector address that is not
    // an absolute https URL counts as missing, with a warning.
    static EnvironmentDefaults fromDeployment();

    // A bare DNS name: letters, digits and hyphens in dot-separated labels.
    static bool isBareDomain(const QString &text);
    // An absolute https URL with a host and without a user part.
    static bool isHttpsAddress(const QString &text);
};

} // namespace settings
