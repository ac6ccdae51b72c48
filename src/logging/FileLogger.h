#pragma once

#include <QDateTime>
#include <QMetaObject>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>

class QTimer;

namespace logging {

// The process's diagnostic log file. While "Debug"/"Enabled" is on, every
// message at or above "Debug"/"Level" is appended to one file per process
// (<component>-<stamp>.log in the log directory), one line per message:
//   yyyy.MM.dd/HH:mm:ss.zzz <L> [<tid>:<thread name>] [#qml |#js ]<text> [>>> ][<function> ][(<file>:<line>)]
// The settings are re-read by a single-shot poll (10 s) when the store's
// file has changed, so logging can be switched on, off or to another level
// while the viewer runs; switching it on again continues the same file.
//
// The live instance is reached only through the message handler, under the
// process-wide log mutex, so shutdown never frees it under a writer.
class FileLogger
{
public:
    static constexpr int kPollIntervalMs = 10000;

    // Texts of the viewer's own log (organization "/" application).
    static QString defaultFolder();

    FileLogger(const QString &fileName, const QString &folder);
    ~FileLogger();
    FileLogger(const FileLogger &) = delete;
    FileLogger &operator=(const FileLogger &) = delete;

    // The writable generic data folder + "/" + folder.
    static QString logDirectory(const QString &folder = defaultFolder());

    // Starts the settings poll (single-shot, restarted after each poll).
    // Main thread; the interval is shorter only in tests.
    void startPolling(int intervalMs = kPollIntervalMs);
    QTimer *pollTimer() const { return mPollTimer.get(); }
    void onTimer();

    QString fileName() const { return mFileName; }
    QString folder() const { return mFolder; }
    // logDirectory + "/" + fileName; meaningful once ready.
    QString path() const;
    bool isEnabled() const { return mEnabled.load(); }
    int minLevel() const { return mMinLevel.load(); }
    bool isReady() const { return mReady.load(std::memory_order_acquire); }
    // How often the settings store was read: once at construction, then at
    // each poll that found its file changed. Main thread.
    int settingsReads() const { return mSettingsReads; }

    // Appends one message (any thread). Prefer the installed message handler,
    // which keeps the instance alive while it writes.
    void write(QtMsgType type, const QMessageLogContext &context, const QString &message);

    // One log line, line feed included.
    static QString formatLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
                              const QDateTime &utcTime, quint64 threadId, const QString &threadName);

    // Whether a message of this type is written now, and where.
    bool accepts(QtMsgType type) const;

    // Appends a formatted line to `path`; the caller holds the log mutex.
    static void appendLine(const QString &path, const QString &line);

private:
    // The settings store's file as stat() sees it: only a changed file can
    // change the settings, and looking at it is one call where reading the
    // settings opens the whole store.
    struct StoreStamp
    {
        bool exists = false;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        bool operator==(const StoreStamp &o) const
        {
            return exists == o.exists && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs
                && changedNs == o.changedNs;
        }
    };
    StoreStamp storeStamp();

    void readSettings();
    void openIfEnabled();

    std::unique_ptr<QTimer> mPollTimer;
    QMetaObject::Connection mPollConnection;
    QString mFileName;
    QString mFolder;
    std::atomic<quint8> mMinLevel{0};
    std::atomic<quint8> mEnabled{0};
    std::atomic<bool> mReady{false};
    QString mPath;
    QString mStoreFile;
    StoreStamp mStamp;
    int mSettingsReads = 0;
};

// Installs a new live logger for "<component>.log" and the message handler,
// then logs the command line, product version, protocol version and process
// id. Main thread, right after the settings store is initialised.
void initLogging(const QString &component, const QString &commandLine);

// Uninstalls the message handler, then removes and deletes the live logger
// under the log mutex. Main thread.
void shutdownLogging();

// Starts the live logger's settings poll (the launcher does this when the
// main event loop is about to run).
void startLogPolling(int intervalMs = FileLogger::kPollIntervalMs);

// The live logger, for the launcher and tests; main thread only.
FileLogger *liveFileLogger();

// The framework message handler that feeds the live logger.
void fileLoggerMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

// The path that a log file of this name gets in the log directory: stamped
// and with the directory created when logging is on now, plain otherwise.
QString logFilePathFor(const QString &fileName);

// The process time stamp (local time of first use, ISO 8601 without ":" and
// "-"), the same for every file of the process.
QString processTimestamp();

// Inserts "-" + processTimestamp() before the first "." of the name (in front
// of it when it has none).
void insertLogTimestamp(QString &name);

// Called under the log mutex just before a line is appended; lets tests log
// from inside the handler. Null to remove.
void setLogWriteHookForTesting(void (*hook)());

} // namespace logging
