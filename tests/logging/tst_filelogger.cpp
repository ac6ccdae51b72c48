/*
 * Checks the file logger through its public calls: how formatLine lays out a line, how the Debug
 * settings pick the level and switch writing on, how log file names are stamped, and how polling
 * notices a changed store. Each test writes the settings with setDebugSettings, calls initLogging,
 * logs through Qt's macros and finds its own lines in the viewer's file by a marker text. cleanup
 * then clears the write hook, shuts logging down, restores QtTest's handler, clears the settings
 * and deletes both log folders, so every test starts with logging off and no files.
 */
#include "TestMain.h"

#include "logging/FailureLogger.h"
#include "logging/FileLogger.h"
#include "settings/Configuration.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <vector>

#include <unistd.h>

using namespace logging;

namespace {

// The handler QtTest had installed; initTestCase reads it, and cleanup puts it back after each
// test, whatever initLogging installed in between.
QtMessageHandler gTestHandler = nullptr;

// The whole Debug group goes first, so an invalid QVariant leaves that key absent instead of
// keeping the previous test's value; sync writes the store out before the logger reads or polls
// it.
void setDebugSettings(const QVariant &enabled, const QVariant &level)
{
    const auto store = settings::Configuration::openUserSettings();
    store->remove(QStringLiteral("Debug"));
    if (enabled.isValid())
        store->setValue(QStringLiteral("Debug/Enabled"), enabled);
    if (level.isValid())
        store->setValue(QStringLiteral("Debug/Level"), level);
    store->sync();
}

// A missing file gives an empty list, and the empty piece after the final newline is dropped, so a
// file of two lines gives two entries.
QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList linesContaining(const QString &path, const QString &marker)
{
    return readLines(path).filter(marker);
}

// The file initLogging opens for the name Ospray: the folder, then Ospray, a dash, the process
// timestamp and .log.
QString viewerLogPath()
{
    return FileLogger::logDirectory() + QStringLiteral("/Ospray-") + processTimestamp() + QStringLiteral(".log");
}

// Installed as the write hook, it runs while the logger holds its mutex;
// messageInsideHandlerDoesNotDeadlock expects this warning to be dropped, not written, and the
// outer write to finish.
void loggingHook()
{
    qWarning("raised while the log mutex is held");
}

} // namespace

class TestFileLogger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void formatLine_data();
    void formatLine();
    void level_data();
    void level();
    void levelFilter_data();
    void levelFilter();
    void startLines();
    void disabledCreatesNothing();
    void timestamp();
    void pollEnablesAndContinuesSameFile();
    void pollReadsOnlyAChangedStore();
    void concurrentWritersNoTornLines();
    void messageInsideHandlerDoesNotDeadlock();
    void shutdownWhileThreadsLog();
};

void TestFileLogger::initTestCase()
{
    // Installing a null handler brings back Qt's default and returns the current one, which is put
    // straight back, so the handler is read without being changed.
    gTestHandler = qInstallMessageHandler(nullptr);
    qInstallMessageHandler(gTestHandler);
}

void TestFileLogger::cleanup()
{
    setLogWriteHookForTesting(nullptr);
    shutdownLogging();
    qInstallMessageHandler(gTestHandler);
    setDebugSettings(QVariant(), QVariant());
    QDir(FileLogger::logDirectory()).removeRecursively();
    QDir(FileLogger::logDirectory(QStringLiteral("TALVEX"))).removeRecursively();
}

void TestFileLogger::formatLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("function");
    QTest::addColumn<QByteArray>("category");
    QTest::addColumn<quint64>("threadId");
    QTest::addColumn<QString>("threadName");
    QTest::addColumn<QString>("expected");

    // Every expected row starts with this timestamp and a space, then the one-letter type.
    const QString t = QStringLiteral("2025.01.31/13:05:09.123");
    // Thread ids are right-aligned in six columns, so 4242 gets two leading spaces, and a named
    // thread adds a colon and its name.
    QTest::newRow("warning, named thread, no location")
        << int(QtWarningMsg) << QByteArray() << 0 << QByteArray() << QByteArray("default") << quint64(4242)
        << "rfb_handler_thread" << t + " W [  4242:rfb_handler_thread] hello \n";
    QTest::newRow("debug, unnamed thread 7") << int(QtDebugMsg) << QByteArray() << 0 << QByteArray() << QByteArray()
                                             << quint64(7) << "" << t + " D [     7] hello \n";
    QTest::newRow("critical") << int(QtCriticalMsg) << QByteArray() << 0 << QByteArray() << QByteArray() << quint64(1)
                              << "" << t + " C [     1] hello \n";
    // An id of eight digits overflows the six columns and is printed whole.
    QTest::newRow("info, wide thread id") << int(QtInfoMsg) << QByteArray() << 0 << QByteArray() << QByteArray()
                                          << quint64(12345678) << "main_thread"
                                          << t + " I [12345678:main_thread] hello \n";
    // A type outside QtMsgType's values is tagged with a question mark.
    QTest::newRow("unknown type") << 9 << QByteArray() << 0 << QByteArray() << QByteArray() << quint64(1) << ""
                                  << t + " ? [     1] hello \n";
    // The location keeps only the file name after the last slash or backslash, with the line after
    // a colon; a line of 0 leaves the location out even when a file is given.
    QTest::newRow("backslash path") << int(QtWarningMsg) << QByteArray("C:\\build\\src\\viewer") << 57 << QByteArray()
                                    << QByteArray() << quint64(1) << "" << t + " W [     1] hello (viewer:57)\n";
    QTest::newRow("slash path") << int(QtWarningMsg) << QByteArray("/work/src/rfb/RfbHandler.cpp") << 12
                                << QByteArray() << QByteArray() << quint64(1) << ""
                                << t + " W [     1] hello (RfbHandler.cpp:12)\n";
    QTest::newRow("mixed separators") << int(QtWarningMsg) << QByteArray("C:\\a/b\\c.cpp") << 3 << QByteArray()
                                      << QByteArray() << quint64(1) << "" << t + " W [     1] hello (c.cpp:3)\n";
    QTest::newRow("bare file name") << int(QtWarningMsg) << QByteArray("viewer.cpp") << 9 << QByteArray()
                                    << QByteArray() << quint64(1) << "" << t + " W [     1] hello (viewer.cpp:9)\n";
    QTest::newRow("line 0 hides the file") << int(QtWarningMsg) << QByteArray("/src/viewer.cpp") << 0 << QByteArray()
                                           << QByteArray() << quint64(1) << "" << t + " W [     1] hello \n";
    // Categories qml and js are written with a leading hash before the message, while default and
    // xmpp are not shown.
    QTest::newRow("category qml") << int(QtWarningMsg) << QByteArray() << 0 << QByteArray() << QByteArray("qml")
                                  << quint64(1) << "" << t + " W [     1] #qml hello \n";
    QTest::newRow("category js") << int(QtDebugMsg) << QByteArray() << 0 << QByteArray() << QByteArray("js")
                                 << quint64(1) << "" << t + " D [     1] #js hello \n";
    QTest::newRow("category xmpp") << int(QtDebugMsg) << QByteArray() << 0 << QByteArray() << QByteArray("xmpp")
                                   << quint64(1) << "" << t + " D [     1] hello \n";
    // Fatal lines follow the message with >>> and the function, the marker staying even with no
    // function; a debug line shows its function bare.
    QTest::newRow("fatal with function and location")
        << int(QtFatalMsg) << QByteArray("src\\main.cpp") << 40 << QByteArray("int main()") << QByteArray()
        << quint64(1) << "" << t + " F [     1] hello >>> int main() (main.cpp:40)\n";
    QTest::newRow("fatal without function") << int(QtFatalMsg) << QByteArray() << 0 << QByteArray() << QByteArray()
                                            << quint64(1) << "" << t + " F [     1] hello >>> \n";
    QTest::newRow("debug with function") << int(QtDebugMsg) << QByteArray() << 0 << QByteArray("void f()")
                                         << QByteArray() << quint64(1) << "" << t + " D [     1] hello void f() \n";
}

void TestFileLogger::formatLine()
{
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QByteArray, function);
    QFETCH(QByteArray, category);
    QFETCH(quint64, threadId);
    QFETCH(QString, threadName);
    QFETCH(QString, expected);

    // Null columns become null pointers rather than pointers to empty text, so these rows reach
    // formatLine with those fields absent.
    const QMessageLogContext context(file.isNull() ? nullptr : file.constData(), line,
                                     function.isNull() ? nullptr : function.constData(),
                                     category.isNull() ? nullptr : category.constData());
    // A fixed time, so each expected line can begin with t.
    const QDateTime time(QDate(2025, 1, 31), QTime(13, 5, 9, 123), Qt::UTC);
    QCOMPARE(FileLogger::formatLine(QtMsgType(type), context, QStringLiteral("hello"), time, threadId, threadName),
             expected);
}

void TestFileLogger::level_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<int>("expected");
    // Stored as text, as a settings file holds it: only whole numbers from 0 to 4 are kept, and
    // anything else, absent included, gives level 1.
    QTest::newRow("absent") << QVariant() << 1;
    QTest::newRow("0") << QVariant("0") << 0;
    QTest::newRow("2") << QVariant("2") << 2;
    QTest::newRow("4") << QVariant("4") << 4;
    QTest::newRow("5") << QVariant("5") << 1;
    QTest::newRow("-1") << QVariant("-1") << 1;
    QTest::newRow("not a number") << QVariant("verbose") << 1;
    QTest::newRow("fraction") << QVariant("2.5") << 1;
}

void TestFileLogger::level()
{
    QFETCH(QVariant, stored);
    QFETCH(int, expected);
    setDebugSettings(QVariant(), stored);
    // Debug/Enabled is absent in every row, so the level is read while the logger stays disabled.
    const FileLogger logger(QStringLiteral("Probe.log"), FileLogger::defaultFolder());
    QCOMPARE(logger.minLevel(), expected);
    QVERIFY(!logger.isEnabled());
}

void TestFileLogger::levelFilter_data()
{
    QTest::addColumn<QVariant>("level");
    QTest::addColumn<QString>("expectedTags");
    // Messages go out as debug, warning, critical, info, so the tags read in that order; info is
    // kept at every level listed.
    QTest::newRow("default keeps all but debug") << QVariant() << "WCI";
    QTest::newRow("0 keeps debug") << QVariant(0) << "DWCI";
    QTest::newRow("2 keeps critical and info") << QVariant(2) << "CI";
    QTest::newRow("4 keeps info") << QVariant(4) << "I";
}

void TestFileLogger::levelFilter()
{
    QFETCH(QVariant, level);
    QFETCH(QString, expectedTags);
    setDebugSettings(true, level);
    initLogging(QStringLiteral("Ospray"), QStringLiteral("ospray 1"));
    qDebug("marker-level");
    qWarning("marker-level");
    qCritical("marker-level");
    qInfo("marker-level");
    // The failure line is expected only where debug lines are kept, with the error code 5 in
    // parentheses.
    logFailure("OpenClipboard", 5);

    QString tags;
    for (const QString &line : linesContaining(viewerLogPath(), QStringLiteral("marker-level")))
        tags += line.mid(24, 1);
    QCOMPARE(tags, expectedTags);
    const QStringList failures = linesContaining(viewerLogPath(), QStringLiteral("OpenClipboard failed: "));
    QCOMPARE(failures.size(), expectedTags.contains('D') ? 1 : 0);
    if (!failures.isEmpty())
        QVERIFY2(failures.first().contains(QStringLiteral(" (5) ")), qPrintable(failures.first()));
}

void TestFileLogger::startLines()
{
    setDebugSettings(true, QVariant());
    // Named before initLogging so the start lines carry main_thread; the name is cleared at the
    // end so later tests' lines do not.
    QThread::currentThread()->setObjectName(QStringLiteral("main_thread"));
    initLogging(QStringLiteral("Ospray"), QStringLiteral("ospray 42"));
    const QStringList lines = readLines(viewerLogPath());
    // initLogging writes exactly four lines of its own, at info level, and the id in each is the
    // calling thread's gettid value.
    QCOMPARE(lines.size(), 4);
    const QString pid = QString::number(QCoreApplication::applicationPid());
    const QStringList expected{"Command line:  \"ospray 42\" ", "Product version:  \"10.2.50966.25090\" ",
                               "Protocol version:  1 ", "PID:  " + pid + " "};
    const QRegularExpression shape(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}/\\d{2}:\\d{2}:\\d{2}\\.\\d{3} I \\[ *%1:main_thread\\] (.*)$")
                                       .arg(::gettid()));
    for (int i = 0; i < 4; ++i) {
        const QRegularExpressionMatch match = shape.match(lines.at(i));
        QVERIFY2(match.hasMatch(), qPrintable(lines.at(i)));
        // Followed by the function and source location of the call.
        QVERIFY2(match.captured(1).startsWith(expected.at(i)), qPrintable(lines.at(i)));
        QVERIFY2(QRegularExpression(QStringLiteral("\\(FileLogger\\.cpp:\\d+\\)$")).match(lines.at(i)).hasMatch(),
                 qPrintable(lines.at(i)));
    }
    QThread::currentThread()->setObjectName(QString());
}

void TestFileLogger::disabledCreatesNothing()
{
    setDebugSettings(QVariant(), QVariant());
    initLogging(QStringLiteral("Ospray"), QStringLiteral("ospray"));
    qWarning("not written");
    // With Debug/Enabled absent, even a warning leaves no folder behind.
    QVERIFY(!QDir(FileLogger::logDirectory()).exists());
    QVERIFY(!QDir(FileLogger::logDirectory(QStringLiteral("TALVEX"))).exists());
    // Disabled, logFilePathFor only joins the folder and the name, unstamped, and still makes no
    // folder.
    QCOMPARE(logFilePathFor(QStringLiteral("Kestrel.remoting.log")),
             FileLogger::logDirectory() + QStringLiteral("/Kestrel.remoting.log"));
    QVERIFY(!QDir(FileLogger::logDirectory()).exists());

    // Switched on, the same name is stamped and its folder made.
    setDebugSettings(true, QVariant());
    // Only the settings changed since the call above, so logFilePathFor consults the store when
    // called; the stamp goes before the first dot.
    QCOMPARE(logFilePathFor(QStringLiteral("Kestrel.remoting.log")),
             FileLogger::logDirectory() + QStringLiteral("/Kestrel-") + processTimestamp() + QStringLiteral(".remoting.log"));
    QVERIFY(QDir(FileLogger::logDirectory()).exists());
}

void TestFileLogger::timestamp()
{
    // Eight digits, a T and six digits: 15 characters.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}T\\d{6}$")).match(processTimestamp()).hasMatch());
    QString plain = QStringLiteral("Ospray");
    insertLogTimestamp(plain);
    // With no dot in the name, the dash and stamp go in front of it.
    QCOMPARE(plain, QStringLiteral("-") + processTimestamp() + QStringLiteral("Ospray"));
    QString first = QStringLiteral("Ospray.log");
    QString second = QStringLiteral("Kestrel.remoting.log");
    insertLogTimestamp(first);
    insertLogTimestamp(second);
    // Both names get the same stamp: Ospray has six letters, so its stamp starts at index 7 after
    // the dash, Kestrel's at 8, and each runs 15 characters.
    QCOMPARE(first.mid(7, 15), second.mid(8, 15));
}

void TestFileLogger::pollEnablesAndContinuesSameFile()
{
    // Debug/Enabled is false rather than absent; nothing is written and no file appears until a
    // poll sees it switched on.
    setDebugSettings(false, QVariant());
    initLogging(QStringLiteral("Ospray"), QStringLiteral("ospray"));
    FileLogger *logger = liveFileLogger();
    QVERIFY(logger);
    qWarning("marker-poll before");
    QVERIFY(!QFile::exists(viewerLogPath()));

    // A poll every 20 ms; each wait below returns at the next poll after a settings change.
    startLogPolling(20);
    QSignalSpy polls(logger->pollTimer(), &QTimer::timeout);
    setDebugSettings(true, QVariant());
    QVERIFY(polls.wait());
    QVERIFY(logger->isReady());
    qWarning("marker-poll first");
    const QString path = logger->path();
    QCOMPARE(path, viewerLogPath());

    setDebugSettings(false, QVariant());
    QVERIFY(polls.wait());
    // Written while disabled, so dropped; only the two lines around it are expected.
    qWarning("marker-poll while off");

    setDebugSettings(true, QVariant());
    QVERIFY(polls.wait());
    qWarning("marker-poll second");
    // Enabled again, the logger goes on in the file it opened before instead of starting another,
    // and the folder holds a single file.
    QCOMPARE(logger->path(), path);

    const QStringList lines = linesContaining(path, QStringLiteral("marker-poll"));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).contains("marker-poll first"));
    QVERIFY(lines.at(1).contains("marker-poll second"));
    QCOMPARE(QDir(FileLogger::logDirectory()).entryList(QDir::Files).size(), 1);
}

// An idle session costs one look at the store's file per poll: the settings
// are read again only once the store has changed, and then at the next poll.
void TestFileLogger::pollReadsOnlyAChangedStore()
{
    setDebugSettings(false, QVariant());
    initLogging(QStringLiteral("Ospray"), QStringLiteral("ospray"));
    FileLogger *logger = liveFileLogger();
    QVERIFY(logger);
    const int reads = logger->settingsReads();
    // One read comes from initLogging itself; idle polls must add none.
    QCOMPARE(reads, 1);

    startLogPolling(20);
    QSignalSpy polls(logger->pollTimer(), &QTimer::timeout);
    QTRY_VERIFY(polls.count() >= 5);
    QCOMPARE(logger->settingsReads(), reads);

    setDebugSettings(true, QVariant());
    QVERIFY(polls.wait());
    QCOMPARE(logger->settingsReads(), reads + 1);
    QVERIFY(logger->isEnabled());

    const int seen = polls.count();
    QTRY_VERIFY(polls.count() >= seen + 5);
    QCOMPARE(logger->settingsReads(), reads + 1);
}

void TestFileLogger::concurrentWritersNoTornLines()
{
    // Eight writers of a thousand lines each; the pattern below matches the writer number with one
    // digit, which holds only while kThreads stays at ten or less.
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    setDebugSettings(true, QVariant());
    initLogging(QStringLiteral("Ospray"), QStringLiteral("ospray"));

    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < kThreads; ++w) {
        threads.emplace_back(QThread::create([w] {
            for (int i = 0; i < kLines; ++i)
                qWarning("marker-torn line %d of writer %d with some padding to make the line longer", i, w);
        }));
        threads.back()->setObjectName(QStringLiteral("writer-%1").arg(w));
    }
    for (auto &thread : threads)
        thread->start();
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));

    // The thread name set below must agree with the writer named in the text, and each line must
    // be whole: timestamp, W, id, name, message, further text and the call's source location.
    const QRegularExpression shape(QStringLiteral(
        "^\\d{4}\\.\\d{2}\\.\\d{2}/\\d{2}:\\d{2}:\\d{2}\\.\\d{3} W \\[ *\\d+:writer-(\\d)\\] marker-torn line (\\d+) of "
        "writer (\\d) with some padding to make the line longer \\S.* \\(tst_filelogger\\.cpp:\\d+\\)$"));
    const QStringList lines = readLines(viewerLogPath()).filter(QStringLiteral("marker-torn"));
    QCOMPARE(lines.size(), kThreads * kLines);
    std::vector<int> next(kThreads, 0);
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = shape.match(line);
        QVERIFY2(match.hasMatch(), qPrintable(line));
        const int writer = match.captured(1).toInt();
        QCOMPARE(match.captured(3).toInt(), writer);
        // Each writer's lines arrive whole and in order.
        QCOMPARE(match.captured(2).toInt(), next[writer]++);
    }
}

void TestFileLogger::messageInsideHandlerDoesNotDeadlock()
{
    setDebugSettings(true, QVariant());
    initLogging(QStringLiteral("Ospray"), QStringLiteral("ospray"));
    setLogWriteHookForTesting(&loggingHook);
    qWarning("marker-reentry outer");
    setLogWriteHookForTesting(nullptr);
    qWarning("marker-reentry after");
    const QStringList lines = linesContaining(viewerLogPath(), QStringLiteral("marker-reentry"));
    // Both outer lines are written and the hook's own warning is not in the file.
    QCOMPARE(lines.size(), 2);
    QVERIFY(linesContaining(viewerLogPath(), QStringLiteral("log mutex is held")).isEmpty());
}

void TestFileLogger::shutdownWhileThreadsLog()
{
    setDebugSettings(true, QVariant());
    initLogging(QStringLiteral("Ospray"), QStringLiteral("ospray"));
    std::atomic<bool> stop{false};
    std::atomic<int> written{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int w = 0; w < 4; ++w) {
        threads.emplace_back(QThread::create([&stop, &written] {
            while (!stop.load()) {
                qWarning("marker-shutdown");
                ++written;
            }
        }));
        threads.back()->start();
    }
    // Shutdown waits for more than 200 messages, so it happens while the writers are still
    // logging.
    QTRY_VERIFY(written.load() > 200);
    shutdownLogging();
    // No file logger is live after shutdown, while the writers keep logging until stop is set.
    QVERIFY(!liveFileLogger());
    stop = true;
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));
    // Lines written before shutdown stay in the file.
    QVERIFY(!linesContaining(viewerLogPath(), QStringLiteral("marker-shutdown")).isEmpty());
}

OSPRAY_TEST_GUILESS_MAIN(TestFileLogger)
#include "tst_filelogger.moc"
