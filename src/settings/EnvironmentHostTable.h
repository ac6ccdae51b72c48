#pragma once

#include <QString>
#include <QVector>

namespace settings {

// One deployment of the platform: its location and environment ids and the
// two domains (bare DNS names) the service addresses are derived from.
struct EnvironmentHost
{
    int locationId = 0;
    int environmentId = 0;
    QString managementDomain;
    QString platformDomain;
};

// Ordered: the first row of a (location, environment) pair wins.
using EnvironmentHostTable = QVector<EnvironmentHost>;

} // namespace settings
