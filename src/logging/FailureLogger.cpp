#include "FailureLogger.h"

#include "platform/system/SystemErrorText.h"

#include <QtGlobal>

namespace logging {

void logFailure(const char *what, int code)
{
    const QByteArray text = platform::systemErrorText(code).toUtf8();
    if (code < 0)
        qDebug("%s failed: %s (0x%08X)", what, text.constData(), unsigned(code));
    else
        qDebug("%s failed: %s (%d)", what, text.constData(), code);
}

} // namespace logging
