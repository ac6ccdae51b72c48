#pragma once

#include <QString>

namespace platform {

// The system's message text for an error code, as the failure logger and the
// recording error box show it. Non-negative codes are errno values; negative
// codes are result codes (HRESULT-style) of our platform layers, which
// register their texts here.
QString systemErrorText(int code);

// Registers the text of a negative result code. Thread-safe; a later
// registration of the same code replaces the text.
void registerResultText(int code, const QString &text);

} // namespace platform
