#pragma once

#include <QString>

// A levelled logger of printf-style lines. A line is formatted and handed on
// only when a sink is attached and accepts its level, so an unattached writer
// costs a level check. Key-mapping lines show what was typed: attach a sink
// only for local diagnosis, never in a shipped configuration.
class LogWriter
{
public:
    enum Level { Error = 1, Info = 4, Debug = 9 };

    class Sink
    {
    public:
        virtual ~Sink() = default;
        virtual bool acceptsLevel(int level) const = 0;
        virtual void write(int level, const QString &text) = 0;
    };

    // The sink is not owned and must outlive the writer.
    explicit LogWriter(Sink *sink = nullptr);
    virtual ~LogWriter();

    void setSink(Sink *sink) { m_sink = sink; }
    Sink *sink() const { return m_sink; }

    void log(int level, const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(3, 4);

private:
    Sink *m_sink;
};
