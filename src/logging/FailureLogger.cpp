/*
 * Formats a failed call as one log line, with the system text for its code, and logs it at debug
 * level. For example, code 2 gives "(2)" and code -1 gives "(0xFFFFFFFF)".
 */
#include "FailureLogger.h"

#include "platform/system/SystemErrorText.h"

#include <QDebug>

namespace logging {

QString failureText(const char *what, int code)
{
    const QByteArray text = platform::systemErrorText(code).toUtf8();
    return code < 0 ? QString::asprintf("%s failed: %s (0x%08X)", what, text.constData(), unsigned(code))
                    : QString::asprintf("%s failed: %s (%d)", what, text.constData(), code);
}

void logFailure(const char *what, int code)
{
    // noquote() keeps qDebug from adding quotes around the text.
    qDebug().noquote() << failureText(what, code);
}

} // namespace logging
