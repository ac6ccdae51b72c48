#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

namespace testsupport {

// Records every log message of the process while it exists (and still hands
// each one to the handler it replaced), so that tests can wait for a line.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const;
    // Number of lines that contain `text`.
    int count(const QString &text) const;
    bool contains(const QString &text) const { return count(text) > 0; }
    void clear();
};

} // namespace testsupport
