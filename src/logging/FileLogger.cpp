/*
 * Writes Qt log messages to a file in the user's data folder, with one FileLogger at a time
 * installed as the live logger. initLogging() creates it, publishes it under the shared mutex and
 * installs fileLoggerMessageHandler. The handler copies the path under the mutex, formats the line
 * outside it, and then appends it under the mutex again. Whether logging is on and at what level
 * comes from the user settings, and startPolling() re-reads them when the settings file's stat
 * stamp changes. shutdownLogging() removes the handler first and then deletes the logger.
 */
#include "FileLogger.h"
#include "settings/ProductIdentity.h"

#include "settings/Configuration.h"
#include "settings/DebugSettings.h"
#include "settings/SettingsKeys.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace logging {

namespace {

constexpr int kProtocolVersion = 1;

// State shared by every thread that logs, made on first use.
struct LogState
{
    QMutex mutex; // serialises appends and guards `live`
    FileLogger *live = nullptr;
    // When set, it runs under the mutex just before each append.
    void (*writeHook)() = nullptr;
};

LogState &logState()
{
    static LogState state;
    return state;
}

// Set while this thread is inside the handler: a message raised from within
// (a warning of the file layer, say) is dropped instead of locking again.
thread_local bool tInsideHandler = false;

// Sets and clears the thread-local flag for the length of one handler call, including on early
// returns.
struct HandlerGuard
{
    HandlerGuard() { tInsideHandler = true; }
    ~HandlerGuard() { tInsideHandler = false; }
};

// Each tag is three characters with spaces around the letter, so the columns of a line stay
// aligned.
const char *levelTag(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return " D ";
    case QtWarningMsg:
        return " W ";
    case QtCriticalMsg:
        return " C ";
    case QtFatalMsg:
        return " F ";
    case QtInfoMsg:
        return " I ";
    }
    return " ? ";
}

quint64 currentThreadId()
{
    // gettid() gives the kernel thread id, which is the number shown in each line.
    return quint64(::gettid());
}

QString currentThreadName()
{
    const QThread *thread = QThread::currentThread();
    return thread ? thread->objectName() : QString();
}

} // namespace

QString FileLogger::defaultFolder()
{
    return QLatin1String(settings::keys::kOrganization) + QLatin1Char('/') + QLatin1String(settings::keys::kApplication);
}

FileLogger::FileLogger(const QString &fileName, const QString &folder)
    : mFileName(fileName)
    , mFolder(folder)
{
    // path() also stays empty until openIfEnabled() sets it.
    mPath.reserve(260);
    readSettings();
    // Settings are read before opening, because opening depends on whether logging is enabled.
    openIfEnabled();
}

FileLogger::~FileLogger()
{
    if (mPollConnection)
        QObject::disconnect(mPollConnection);
}

QString FileLogger::logDirectory(const QString &folder)
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') + folder;
}

QString FileLogger::path() const
{
    return mPath;
}

// A single-shot timer restarted after each check, so a slow check cannot let timeouts pile up.
void FileLogger::startPolling(int intervalMs)
{
    if (!mPollTimer) {
        mPollTimer = std::make_unique<QTimer>();
        mPollTimer->setSingleShot(true);
        mPollConnection = QObject::connect(mPollTimer.get(), &QTimer::timeout, [this] { onTimer(); });
    }
    mPollTimer->setInterval(intervalMs);
    mPollTimer->start();
}

void FileLogger::onTimer()
{
    // Settings are only re-read when the settings file's stamp differs from the one taken at the
    // last read.
    if (!(storeStamp() == mStamp)) {
        const bool wasEnabled = isEnabled();
        readSettings();
        // Only the change from disabled to enabled opens the file; turning logging off makes
        // accepts() refuse messages, and the path is kept.
        if (!wasEnabled && isEnabled())
            openIfEnabled();
    }
    if (mPollTimer)
        mPollTimer->start();
}

FileLogger::StoreStamp FileLogger::storeStamp()
{
    // The settings file name is looked up once and then cached.
    if (mStoreFile.isEmpty())
        mStoreFile = settings::Configuration::openUserSettings()->fileName();
    StoreStamp stamp;
    struct stat info = {};
    // A file that is missing or cannot be stat'ed gives a stamp with exists false, which still
    // counts as a change against a stamp of an existing file.
    if (::stat(QFile::encodeName(mStoreFile).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.inode = quint64(info.st_ino);
    stamp.size = qint64(info.st_size);
    // Times are in nanoseconds, so a rewrite within the same second still changes the stamp.
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    stamp.changedNs = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return stamp;
}

void FileLogger::readSettings()
{
    // Taken before reading: a change made meanwhile is read at the next poll.
    mStamp = storeStamp();
    ++mSettingsReads;
    settings::DebugSettings debug;
    settings::Configuration::loadUserSettingsNode(debug);
    // The enabled flag changes only when the setting is stored; the level is always taken from the
    // settings.
    if (debug.enabledStored)
        mEnabled = debug.enabled ? 1 : 0;
    mMinLevel = quint8(debug.level);
}

void FileLogger::openIfEnabled()
{
    // It runs only once: the file name gets its timestamp a single time and the path is set a
    // single time.
    if (!isEnabled() || isReady())
        return;
    const QString directory = logDirectory(mFolder);
    QDir().mkpath(directory);
    // For example, "viewer.log" becomes "viewer-<process stamp>.log".
    insertLogTimestamp(mFileName);
    mPath = directory + QLatin1Char('/') + mFileName;
    // Release order, so a thread that sees ready also sees mPath as written here.
    mReady.store(true, std::memory_order_release);
}

bool FileLogger::accepts(QtMsgType type) const
{
    return isEnabled() && int(type) >= minLevel();
}

// A line has the form "<utc time> D [  4321:main] #qml message func (file.cpp:12)\n". The thread
// id is right-aligned to six places, and the thread name and category parts appear only when
// present.
QString FileLogger::formatLine(QtMsgType type, const QMessageLogContext &context, const QString &message,
                               const QDateTime &utcTime, quint64 threadId, const QString &threadName)
{
    QString line;
    line.reserve(message.size() + 255);
    line += QLocale::c().toString(utcTime, QStringLiteral("yyyy.MM.dd/HH:mm:ss.zzz"));
    line += QLatin1String(levelTag(type));
    line += QLatin1Char('[');
    line += QStringLiteral("%1").arg(threadId, 6, 10, QLatin1Char(' '));
    if (!threadName.isEmpty()) {
        line += QLatin1Char(':');
        line += threadName;
    }
    line += QLatin1String("] ");
    // Only the "qml" and "js" categories are tagged, so messages from script can be told apart
    // from C++ ones.
    if (context.category && (qstrcmp(context.category, "qml") == 0 || qstrcmp(context.category, "js") == 0)) {
        line += QLatin1Char('#');
        line += QLatin1String(context.category);
        line += QLatin1Char(' ');
    }
    line += message;
    line += QLatin1Char(' ');
    if (type == QtFatalMsg)
        line += QLatin1String(">>> ");
    if (context.function && *context.function) {
        line += QLatin1String(context.function);
        line += QLatin1Char(' ');
    }
    if (context.line != 0) {
        // Source paths may come from either platform's compiler.
        const char *file = context.file ? context.file : "";
        // Keeps only what follows the last slash or backslash: "src/a/b.cpp" and "C:\a\b.cpp" both
        // give "b.cpp".
        for (const char *p = file; *p; ++p) {
            if (*p == '\\' || *p == '/')
                file = p + 1;
        }
        line += QLatin1Char('(');
        line += QString::fromUtf8(file);
        line += QLatin1Char(':');
        line += QString::number(context.line);
        line += QLatin1Char(')');
    }
    line += QLatin1Char('\n');
    return line;
}

void FileLogger::appendLine(const QString &path, const QString &line)
{
    QFile file(path);
    // The file is opened and closed for each line, so nothing stays buffered if the process dies.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        file.write(line.toUtf8());
        file.close();
    }
}

void FileLogger::write(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!accepts(type))
        return;
    const QString line =
        formatLine(type, context, message, QDateTime::currentDateTimeUtc(), currentThreadId(), currentThreadName());
    if (isReady()) {
        LogState &state = logState();
        QMutexLocker lock(&state.mutex);
        if (state.writeHook)
            state.writeHook();
        appendLine(mPath, line);
    }
    // After a fatal message the process ends here, once the line has been written.
    if (type == QtFatalMsg)
        std::abort();
}

void fileLoggerMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // A message raised while this thread is already in the handler is dropped instead of locking
    // the mutex again.
    if (tInsideHandler)
        return;
    HandlerGuard guard;

    LogState &state = logState();
    QString path;
    {
        QMutexLocker lock(&state.mutex);
        const FileLogger *logger = state.live;
        if (!logger || !logger->accepts(type))
            return;
        // Only the path is copied, so the logger object is not touched after the lock is released.
        if (logger->isReady())
            path = logger->path();
    }
    // The line is formatted outside the lock, so other threads are not held up by formatting.
    const QString line =
        FileLogger::formatLine(type, context, message, QDateTime::currentDateTimeUtc(), currentThreadId(),
                               currentThreadName());
    if (!path.isEmpty()) {
        QMutexLocker lock(&state.mutex);
        if (state.writeHook)
            state.writeHook();
        // Two threads may format in either order, but their appends never interleave within one
        // line.
        FileLogger::appendLine(path, line);
    }
    if (type == QtFatalMsg)
        std::abort();
}

void initLogging(const QString &component, const QString &commandLine)
{
    auto *logger = new FileLogger(component + QLatin1String(".log"), FileLogger::defaultFolder());
    FileLogger *previous = nullptr;
    {
        LogState &state = logState();
        QMutexLocker lock(&state.mutex);
        previous = state.live;
        // The new logger is published before the handler is installed, so the first messages
        // already have a target.
        state.live = logger;
    }
    // The old logger is deleted outside the lock, for the same reason as in shutdownLogging().
    delete previous;
    qInstallMessageHandler(fileLoggerMessageHandler);

    // These lines pass through the handler that was just installed, so they land in the file when
    // logging is enabled.
    qInfo() << "Command line: " << commandLine;
    qInfo() << "Product version: " << QString::fromLatin1(ProductIdentity::kVersion);
    qInfo() << "Protocol version: " << kProtocolVersion;
    qInfo() << "PID: " << QCoreApplication::applicationPid();
}

void shutdownLogging()
{
    // The handler is removed first, so no new message looks for the logger while it is taken away.
    qInstallMessageHandler(nullptr);
    FileLogger *previous = nullptr;
    {
        LogState &state = logState();
        QMutexLocker lock(&state.mutex);
        previous = state.live;
        state.live = nullptr;
    }
    // Writers copy what they need under the mutex and never touch the
    // instance afterwards, so it is deleted after the lock is released: a
    // warning raised by its destruction must not find the mutex held.
    delete previous;
}

void startLogPolling(int intervalMs)
{
    // Does nothing when no logger is live.
    if (FileLogger *logger = liveFileLogger())
        logger->startPolling(intervalMs);
}

FileLogger *liveFileLogger()
{
    LogState &state = logState();
    QMutexLocker lock(&state.mutex);
    return state.live;
}

QString logFilePathFor(const QString &fileName)
{
    // The probe goes through the same constructor as a live logger, so when logging is enabled its
    // name gets the same process timestamp, which is computed once per process.
    const FileLogger probe(fileName, FileLogger::defaultFolder());
    return FileLogger::logDirectory(probe.folder()) + QLatin1Char('/') + probe.fileName();
}

QString processTimestamp()
{
    // Made once per process from local time in ISO form with ':' and '-' removed, so every file of
    // one run shares the same stamp.
    static const QString stamp = QDateTime::currentDateTime()
                                     .toString(Qt::ISODate)
                                     .remove(QLatin1Char(':'))
                                     .remove(QLatin1Char('-'));
    return stamp;
}

void insertLogTimestamp(QString &name)
{
    const int dot = name.indexOf(QLatin1Char('.'));
    // The stamp goes before the first dot ("a.b.log" becomes "a-<stamp>.b.log"), or at the front
    // when there is no dot.
    name.insert(dot < 0 ? 0 : dot, QLatin1Char('-') + processTimestamp());
}

void setLogWriteHookForTesting(void (*hook)())
{
    LogState &state = logState();
    QMutexLocker lock(&state.mutex);
    state.writeHook = hook;
}

} // namespace logging
