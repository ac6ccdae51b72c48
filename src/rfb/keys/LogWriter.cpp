/*
 * Formats a line only once a sink is attached and accepts its level, so a dropped line is never
 * formatted.
 */
#include "rfb/keys/LogWriter.h"

#include <cstdarg>

LogWriter::LogWriter(Sink *sink) : m_sink(sink)
{
}

LogWriter::~LogWriter() = default;

void LogWriter::log(int level, const char *format, ...)
{
    if (!m_sink || !m_sink->acceptsLevel(level))
        return;
    va_list arguments;
    va_start(arguments, format);
    const QString text = QString::vasprintf(format, arguments);
    va_end(arguments);
    m_sink->write(level, text);
}
