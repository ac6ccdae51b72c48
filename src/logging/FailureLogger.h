#pragma once

namespace logging {

// Logs a failed system, shell or media call at debug level as
// "<what> failed: <system text> (<code>)", or with the code as 0x%08X when it
// is negative (a result code rather than an errno value).
void logFailure(const char *what, int code);

} // namespace logging
