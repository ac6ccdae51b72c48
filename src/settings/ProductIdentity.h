#pragma once

#include <QString>

// The product's identity texts, handed to the framework at start-up and used
// in telemetry.
namespace ProductIdentity {

inline constexpr char kOrganization[] = "TALVEX";
inline constexpr char kApplicationName[] = "Farolink";
inline constexpr char kVersion[] = "10.2.50966.25090";
inline constexpr char kDisplayName[] = "Talvex Farolink";
inline constexpr char kComponentName[] = "Ospray";

inline QString appUserModelId()
{
    return QLatin1String(kOrganization) + QLatin1Char('.') + QLatin1String(kApplicationName);
}

} // namespace ProductIdentity
