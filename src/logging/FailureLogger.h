#pragma once

#include <QString>

namespace logging {

// "<what> failed: <system text> (<code>)", or with the code as 0x%08X when it
// is negative (a result code rather than an errno value).
QString failureText(const char *what, int code);

// Logs a failed system, shell or media call at debug level, as failureText.
void logFailure(const char *what, int code);

} // namespace logging
