#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>

// Collects every log message of the process (any thread) while it exists.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Messages of one category ("xmpp"), or of all when empty.
    QStringList messages(const QString &category = QString()) const;
    // Number of messages of the category that contain the text.
    int count(const QString &text, const QString &category = QString()) const;
    bool contains(const QString &text, const QString &category = QString()) const { return count(text, category) > 0; }
    // All captured text, one message a line.
    QString all() const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

    struct Entry
    {
        QString category;
        QString text;
    };
    mutable QMutex mMutex;
    QList<Entry> mEntries;
    QtMessageHandler mPrevious = nullptr;
    static LogCapture *sCurrent;
};
