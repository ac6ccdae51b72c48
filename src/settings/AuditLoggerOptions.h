#pragma once

#include <QString>

namespace settings {

// The audit channel outside production ("Telemetry/Audit").
struct AuditLoggerOptions
{
    bool enabled = false;
    QString url;
};

} // namespace settings
