#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

namespace testsupport {

// Collects every log message of the process, from any thread, while it
// exists; warnings and worse still reach the handler it replaced, so a failing
// test shows them.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Messages of one category ("xmpp"), or of all when empty.
    QStringList messages(const QString &category = QString()) const;
    QStringList lines() const { return messages(); }
    // Number of messages of the category that contain the text.
    int count(const QString &text, const QString &category = QString()) const;
    bool contains(const QString &text, const QString &category = QString()) const { return count(text, category) > 0; }
    // All captured text, one message a line.
    QString all() const { return messages().join(QLatin1Char('\n')); }
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    struct Entry
    {
        QString category;
        QString text;
    };
    QList<Entry> mEntries; // guarded by the capture mutex
    QtMessageHandler mPrevious = nullptr;
};

} // namespace testsupport
