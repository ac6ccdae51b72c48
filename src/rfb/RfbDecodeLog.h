#pragma once

#include <QLoggingCategory>

// Log category of the framebuffer and the rectangle decoders.
Q_DECLARE_LOGGING_CATEGORY(lcRfbDecode)
