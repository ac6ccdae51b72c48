// Runs the real viewer binary against a controller played by the test.
#include "TestMain.h"
#include "X11Probe.h"
#include "XvfbDisplay.h"

#include "app/ipc/IpcFrameSplitter.h"
#include "app/ipc/IpcServerName.h"

#include <QDirIterator>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

const QByteArray kStatus("STATUS:{\n    \"statusCode\": 4\n}\n");
const QString kSecretPassword = QStringLiteral("pw-Secret-123");
const QString kSecretParams = QStringLiteral("c2VjcmV0LXBhcmFtcw");

// The controller's end: serves the socket the viewer looks for, collects the
// messages it receives, writes raw bytes.
class Controller : public QObject
{
public:
    Controller()
    {
        QLocalServer::removeServer(remote::ipc::ipcServerName());
        listening = server.listen(remote::ipc::ipcServerName());
        connect(&server, &QLocalServer::newConnection, this, [this] {
            socket = server.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, this, [this] { received += splitter.feed(socket->readAll()); });
        });
    }

    bool waitForMessage(const QByteArray &message, int timeoutMs = 15000)
    {
        return QTest::qWaitFor([&] { return received.contains(message); }, timeoutMs);
    }

    void write(const QByteArray &bytes)
    {
        socket->write(bytes);
        socket->flush();
    }
    void send(const QByteArray &message) { write(message + '\0'); }

    QLocalServer server;
    QLocalSocket *socket = nullptr;
    remote::ipc::IpcFrameSplitter splitter;
    QList<QByteArray> received;
    bool listening = false;
};

QString viewerPath()
{
    return testsupport::TestEnvironment::binDir() + QStringLiteral("/ospray");
}

QByteArray startPayload(const QString &password = QStringLiteral("pw"))
{
    return QStringLiteral(R"(START:{"link":"kvr://0123456789abcdef0123456789abcdef.view@acme.example.invalid?params=%1",)"
                          R"("xmpp":{"host":"127.0.0.1","port":5222,"password":"%2","tlsMode":2},"user":"operator","policy":0})")
        .arg(kSecretParams, password)
        .toUtf8();
}

// Debug logging on for the viewers started from here on (cleanup() clears
// the store again).
void enableDebugLog()
{
    QSettings user(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TALVEX"), QStringLiteral("Farolink"));
    user.setValue(QStringLiteral("Debug/Enabled"), true);
    user.setValue(QStringLiteral("Debug/Level"), 0);
}

// The viewer's environment for a private Xvfb: the window goes to a real X
// server, which refuses a request above its maximum length.
QProcessEnvironment onXvfb(const testsupport::XvfbDisplay &xvfb)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), xvfb.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

// Every log file the viewers of this test wrote.
QByteArray readLogs()
{
    QByteArray log;
    QDirIterator it(testsupport::TestEnvironment::current()->dataHome(), {QStringLiteral("*.log")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            log += file.readAll();
    }
    return log;
}

} // namespace

class TestViewerProcess : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void noArgument();
    void controllerAbsent();
    void happyPath();
    void startVariants_data();
    void startVariants();
    void closeBeforeStart();
    void controllerDropsLink();
    void fragmentedAndCoalescedWrites();
    void unknownAndOddCommands();
    void secretsStayOutOfTheLog();
    void garbledCommandsKeepSecretsOutOfTheLog();
    void commandsNotFromTheControllerKeepSecretsOutOfTheLog_data();
    void commandsNotFromTheControllerKeepSecretsOutOfTheLog();
    void largeDeviceNames_data();
    void largeDeviceNames();
    void librariesASessionDoesNotNeed_data();
    void librariesASessionDoesNotNeed();
    void exitWithTheWindowOpen_data();
    void exitWithTheWindowOpen();

private:
    void startViewer(const QStringList &arguments = {QStringLiteral("session-42")});
    // Generous: a sanitizer build of the viewer loads and unloads many
    // libraries, which takes a while on a busy machine.
    bool waitForExit(int timeoutMs = 60000) { return mViewer->state() == QProcess::NotRunning || mViewer->waitForFinished(timeoutMs); }
    void connectController(Controller &controller);

    QProcess *mViewer = nullptr;
};

void TestViewerProcess::init()
{
    mViewer = new QProcess(this);
    mViewer->setProcessChannelMode(QProcess::ForwardedOutputChannel);
}

void TestViewerProcess::cleanup()
{
    if (mViewer->state() != QProcess::NotRunning) {
        mViewer->kill();
        mViewer->waitForFinished(5000);
    }
    delete mViewer;
    mViewer = nullptr;
    auto user = QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("TALVEX"), QStringLiteral("Farolink"));
    user.clear();
}

void TestViewerProcess::startViewer(const QStringList &arguments)
{
    mViewer->start(viewerPath(), arguments);
    QVERIFY(mViewer->waitForStarted(10000));
}

void TestViewerProcess::connectController(Controller &controller)
{
    QVERIFY(controller.listening);
    startViewer();
    QVERIFY(controller.waitForMessage("AUTH:session-42"));
}

void TestViewerProcess::noArgument()
{
    mViewer->setProcessChannelMode(QProcess::SeparateChannels);
    startViewer({});
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 1);
    QVERIFY(mViewer->readAllStandardError().contains("Argument not specified!"));
    const auto *env = testsupport::TestEnvironment::current();
    QVERIFY(!QDir(env->configHome() + QStringLiteral("/TALVEX")).exists());
    QVERIFY(!QDir(env->dataHome() + QStringLiteral("/TALVEX")).exists());
}

void TestViewerProcess::controllerAbsent()
{
    enableDebugLog();
    QLocalServer::removeServer(remote::ipc::ipcServerName());
    startViewer();
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(mViewer->exitCode(), 0);
    // One attempt, given up on its first error: no retry, no waiting.
    const QByteArray log = readLogs();
    QCOMPARE(log.count("Trying to open IPC local connection to"), 1);
    QCOMPARE(log.count("IPC local socket error:"), 1);
    QVERIFY(log.contains("IPC local connection is closed."));
}

void TestViewerProcess::happyPath()
{
    Controller controller;
    connectController(controller);
    controller.send(startPayload().replace("START:", "start:"));
    QVERIFY(controller.waitForMessage("READY:"));
    QVERIFY(controller.waitForMessage(kStatus));
    QCOMPARE(controller.received.indexOf("READY:") + 1, controller.received.indexOf(kStatus));
    controller.send("CLOSE:");
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 0);
}

void TestViewerProcess::startVariants_data()
{
    QTest::addColumn<QList<QByteArray>>("starts");
    QTest::newRow("array payload") << QList<QByteArray>{"START:[1,2]"};
    QTest::newRow("not json") << QList<QByteArray>{"START:garbage"};
    QTest::newRow("two starts") << QList<QByteArray>{startPayload(), "START:{\"link\":\"pmx://bad\"}"};
    QTest::newRow("no xmpp member") << QList<QByteArray>{"START:{\"link\":\"\",\"user\":\"u\"}"};
}

void TestViewerProcess::startVariants()
{
    QFETCH(QList<QByteArray>, starts);
    Controller controller;
    connectController(controller);
    for (const QByteArray &start : starts)
        controller.send(start);
    QVERIFY(QTest::qWaitFor([&] { return controller.received.count(kStatus) >= starts.size(); }, 15000));
    QCOMPARE(controller.received.count("READY:"), starts.size());
    QCOMPARE(controller.received.count(kStatus), starts.size());
    controller.send("CLOSE:");
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 0);
}

void TestViewerProcess::closeBeforeStart()
{
    Controller controller;
    connectController(controller);
    controller.send("CLOSE:");
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 0);
    QVERIFY(!controller.received.contains("READY:"));
}

void TestViewerProcess::controllerDropsLink()
{
    Controller controller;
    connectController(controller);
    controller.send(startPayload());
    QVERIFY(controller.waitForMessage("READY:"));
    controller.socket->disconnectFromServer();
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(mViewer->exitCode(), 0);
}

void TestViewerProcess::fragmentedAndCoalescedWrites()
{
    Controller controller;
    connectController(controller);
    const QByteArray start = startPayload() + '\0';
    for (char byte : start) {
        controller.write(QByteArray(1, byte));
        QCoreApplication::processEvents();
    }
    QVERIFY(controller.waitForMessage(kStatus));
    controller.write(QByteArray("DEVICE_INFO:{\"deviceName\":\"pc\"}\0SHOW:\0CLOSE:\0", 46));
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 0);
}

void TestViewerProcess::unknownAndOddCommands()
{
    Controller controller;
    connectController(controller);
    for (const QByteArray &message : {QByteArray("FOO:bar"), QByteArray(":"), QByteArray(""), QByteArray("BRING_WINDOW_TO_TOP:abc"),
                                      QByteArray("DEVICE_INFO:not json"), QByteArray("DEVICE_INFO:{\"deviceId\":null}"),
                                      QByteArray("SHOW:")})
        controller.send(message);
    controller.send(startPayload());
    QVERIFY(controller.waitForMessage(kStatus));
    controller.send("close:");
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 0);
}

void TestViewerProcess::secretsStayOutOfTheLog()
{
    enableDebugLog();
    Controller controller;
    connectController(controller);
    controller.send(startPayload(kSecretPassword));
    QVERIFY(controller.waitForMessage(kStatus));
    controller.send("CLOSE:");
    QVERIFY(waitForExit());

    const QByteArray log = readLogs();
    QVERIFY2(log.contains("START"), "debug logging shows the commands");
    QVERIFY(!log.contains(kSecretPassword.toUtf8()));
    QVERIFY(!log.contains(kSecretParams.toUtf8()));
    QVERIFY(!log.contains("0123456789abcdef0123456789abcdef"));
}

// A command without a row shows neither its payload nor a name that may be
// a piece of the payload before it.
void TestViewerProcess::garbledCommandsKeepSecretsOutOfTheLog()
{
    enableDebugLog();
    Controller controller;
    connectController(controller);
    // One byte of START garbled.
    controller.send(QByteArray("ST\xFF") + R"(ART:{"xmpp":{"host":"127.0.0.1","password":"Garbled-Secret-7"}})");
    // A START cut in two by a NUL inside the password: the second half
    // arrives as a message of its own, its name a piece of the password.
    QByteArray cut = startPayload(QStringLiteral("First-HalfOf-It"));
    cut.replace("First-HalfOf-It", QByteArray("First-Half\0Of-It", 16));
    const QByteArray secondHalf = cut.mid(cut.indexOf('\0') + 1);
    controller.send(cut);
    controller.send(startPayload(kSecretPassword));
    // The first half is a START that is no JSON object, then the whole one.
    QVERIFY(QTest::qWaitFor([&] { return controller.received.count(kStatus) == 2; }, 15000));
    controller.send("CLOSE:");
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 0);

    const QByteArray log = readLogs();
    for (const char *secret : {"Garbled-Secret-7", "First-Half", "Of-It", "pw-Secret-123"})
        QVERIFY2(!log.contains(secret), secret);
    // Each was logged, by the length of its name and its own.
    const int secondName = QString::fromUtf8(secondHalf.left(secondHalf.indexOf(':'))).trimmed().size();
    QVERIFY2(log.contains("Received command <6 characters>"), log.constData());
    QVERIFY2(log.contains("Received command <" + QByteArray::number(secondName) + " characters>"), log.constData());
}

void TestViewerProcess::commandsNotFromTheControllerKeepSecretsOutOfTheLog_data()
{
    QTest::addColumn<QList<QByteArray>>("messages");
    QTest::addColumn<int>("starts"); // handled as START, the test's own included
    QTest::addColumn<QByteArray>("name"); // as the log shows the one that is no command
    QTest::addColumn<QList<QByteArray>>("secrets");
    QTest::newRow("a record channel without a row, a START's payload")
        << QList<QByteArray>{R"(LOG_START:{"xmpp":{"host":"127.0.0.1","password":"Log-Start-Secret-1"}})"} << 1
        << QByteArray("<9 characters>") << QList<QByteArray>{"Log-Start-Secret-1"};
    QTest::newRow("a record channel of one letter")
        << QList<QByteArray>{R"(LOG_X:{"xmpp":{"password":"Log-X-Secret-2"}})"} << 1 << QByteArray("<5 characters>")
        << QList<QByteArray>{"Log-X-Secret-2"};
    // A command the viewer sends: from the controller it has no row.
    QTest::newRow("a channel to the controller, a START's payload")
        << QList<QByteArray>{startPayload(QStringLiteral("Telvo-Secret-3")).replace("START:", "LOG_TELVO:")} << 1
        << QByteArray("LOG_TELVO")
        << QList<QByteArray>{"Telvo-Secret-3", kSecretParams.toUtf8(), "0123456789abcdef0123456789abcdef"};
    // Cut by a NUL just before a password that reads as a command word and
    // its payload: the rest arrives as a message of its own.
    QByteArray cut = startPayload(QStringLiteral("QUILLFEATHER:rest-Secret-4"));
    cut.replace("QUILLFEATHER:", QByteArray("\0QUILLFEATHER:", 14));
    QTest::newRow("a START cut before a password like a command")
        << QList<QByteArray>{cut} << 2 << QByteArray("<12 characters>")
        << QList<QByteArray>{"QUILLFEATHER", "rest-Secret-4"};
}

// A message that is no command from the controller is logged by the length
// of its name (or the table's name for a command of the table) and its own:
// nothing of its payload, whatever its name begins with.
void TestViewerProcess::commandsNotFromTheControllerKeepSecretsOutOfTheLog()
{
    QFETCH(QList<QByteArray>, messages);
    QFETCH(int, starts);
    QFETCH(QByteArray, name);
    QFETCH(QList<QByteArray>, secrets);
    enableDebugLog();
    Controller controller;
    connectController(controller);
    for (const QByteArray &message : messages)
        controller.send(message);
    controller.send(startPayload());
    QVERIFY(QTest::qWaitFor([&] { return controller.received.count(kStatus) == starts; }, 15000));
    controller.send("CLOSE:");
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 0);

    const QByteArray log = readLogs();
    for (const QByteArray &secret : secrets)
        QVERIFY2(!log.contains(secret), secret.constData());
    QVERIFY2(log.contains("Received command " + name + " from Pallock:"), log.constData());
    QVERIFY2(log.contains(" '" + name + ":***' ("), log.constData());
}

void TestViewerProcess::largeDeviceNames_data()
{
    using remote::ipc::IpcFrameSplitter;
    QTest::addColumn<int>("size"); // of the DEVICE_INFO message, or 0: the name below
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("accepted");
    const QString cut = QString(255, QLatin1Char('n')) + QChar(0x2026) + QStringLiteral(" - Talvex Farolink");
    QTest::newRow("at the frame cap") << IpcFrameSplitter::kMaxMessageBytes << QByteArray() << cut << true;
    QTest::newRow("15 MiB") << 15 * 1024 * 1024 << QByteArray() << cut << true;
    QTest::newRow("control characters and an override")
        << 0 << QByteArray(R"(Office\nPC\u202E 7\u0007)") << QStringLiteral("OfficePC 7 - Talvex Farolink") << true;
    // The link closes: the viewer ends as when its controller goes.
    QTest::newRow("one past the frame cap") << IpcFrameSplitter::kMaxMessageBytes + 1 << QByteArray() << QString() << false;
}

// DEVICE_INFO up to the frame cap, then START: the viewer answers at once,
// names the device in a bounded title and ends on CLOSE.
void TestViewerProcess::largeDeviceNames()
{
    QFETCH(int, size);
    QFETCH(QByteArray, name);
    QFETCH(QString, title);
    QFETCH(bool, accepted);
    testsupport::XvfbDisplay xvfb;
    if (!xvfb.start())
        QSKIP(qPrintable(xvfb.why()));
    mViewer->setProcessEnvironment(onXvfb(xvfb));
    Controller controller;
    connectController(controller);

    const QByteArray head = R"(DEVICE_INFO:{"deviceId":7,"deviceName":")";
    const QByteArray tail = R"("})";
    if (size > 0)
        name = QByteArray(size - head.size() - tail.size(), 'n');
    controller.send(head + name + tail);
    controller.send(startPayload());
    if (!accepted) {
        // The loop runs meanwhile: the controller's socket still writes.
        QVERIFY(QTest::qWaitFor([&] { return mViewer->state() == QProcess::NotRunning; }, 60000));
        QCOMPARE(mViewer->exitStatus(), QProcess::NormalExit);
        QCOMPARE(mViewer->exitCode(), 0);
        QVERIFY(!controller.received.contains("READY:"));
        return;
    }
    QVERIFY(controller.waitForMessage(kStatus, 30000));

    testsupport::X11Probe probe(xvfb.displayName());
    QVERIFY(probe.isOpen());
    const auto titles = [&] {
        QStringList names;
        for (const quint64 window : probe.windowsOfProcess(mViewer->processId()))
            names << probe.windowName(window);
        return names;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(titles().contains(title), qPrintable(titles().join(QLatin1Char('|')).left(2000)), 10000);

    controller.send("CLOSE:");
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitStatus(), QProcess::NormalExit);
    QCOMPARE(mViewer->exitCode(), 0);
}

void TestViewerProcess::librariesASessionDoesNotNeed_data()
{
    QTest::addColumn<QString>("integration"); // the user's QT_XCB_GL_INTEGRATION, empty: not set
    QTest::addColumn<bool>("glLoaded");
    QTest::newRow("not set") << QString() << false;
    QTest::newRow("the user's choice") << QStringLiteral("xcb_glx") << true;
}

void TestViewerProcess::librariesASessionDoesNotNeed()
{
    QFETCH(QString, integration);
    QFETCH(bool, glLoaded);
    testsupport::XvfbDisplay xvfb;
    if (!xvfb.start())
        QSKIP(qPrintable(xvfb.why()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), xvfb.displayName());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    if (!integration.isEmpty()) {
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), integration);
        // Mesa's DRI driver leaks at start-up and is unloaded before the leak
        // report: only a full unwind reaches a frame of libGLX_mesa, which the
        // suppressions name.
        const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
        if (!asan.isEmpty())
            environment.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":fast_unwind_on_malloc=0"));
    }
    mViewer->setProcessEnvironment(environment);
    Controller controller;
    connectController(controller);
    controller.send(startPayload());
    QVERIFY(controller.waitForMessage(kStatus));

    // The window is up on the X server: what the process has mapped. (Qt's
    // GUI library links the GL dispatch library itself; the integration
    // plug-in brings the GL driver.)
    QFile maps(QStringLiteral("/proc/%1/maps").arg(mViewer->processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QCOMPARE(mapped.contains("/xcbglintegrations/"), glLoaded);
    if (!glLoaded)
        QVERIFY(!mapped.contains("_dri.so") && !mapped.contains("/libLLVM"));
    // FFmpeg comes with the first recording.
    QVERIFY(!mapped.contains("/libavcodec.so") && !mapped.contains("/libavformat.so"));
    controller.send("CLOSE:");
    QVERIFY(controller.waitForMessage("ABOUT_TO_CLOSE:1"));
    QVERIFY(waitForExit());
    QCOMPARE(mViewer->exitCode(), 0);
}

void TestViewerProcess::exitWithTheWindowOpen_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("plugin"); // the plug-in beside the executable
    QTest::addColumn<int>("exitCode");
    QTest::newRow("unsupported protocol version") << QStringList{QStringLiteral("--prot-ver"), QStringLiteral("5")} << true << 1;
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--no-such-option")} << true << 1;
    QTest::newRow("missing plug-in") << QStringList{} << false << 2;
}

// The handler's thread asks the main loop to end while the window is open;
// the window is then destroyed without being closed: the process ends with
// the code asked for and without a sanitizer's report.
void TestViewerProcess::exitWithTheWindowOpen()
{
    QFETCH(QStringList, options);
    QFETCH(bool, plugin);
    QFETCH(int, exitCode);
    // Logging slows the main thread: more of the handler's calls are then
    // still under way when the loop ends.
    enableDebugLog();
    QString program = viewerPath();
    QTemporaryDir alone;
    if (!plugin) {
        QVERIFY(alone.isValid());
        program = alone.filePath(QStringLiteral("ospray"));
        QVERIFY(QFile::copy(viewerPath(), program));
    }
    mViewer->setProcessChannelMode(QProcess::MergedChannels);
    Controller controller;
    QVERIFY(controller.listening);
    mViewer->start(program, QStringList{QStringLiteral("session-42")} + options);
    QVERIFY(mViewer->waitForStarted(10000));
    QVERIFY(controller.waitForMessage("AUTH:session-42"));
    controller.send(startPayload());
    QVERIFY(waitForExit());
    const QByteArray output = mViewer->readAll();
    QVERIFY2(mViewer->exitStatus() == QProcess::NormalExit, output.constData());
    QVERIFY2(!output.contains("runtime error") && !output.contains("Sanitizer"), output.constData());
    QCOMPARE(mViewer->exitCode(), exitCode);
}

OSPRAY_TEST_GUILESS_MAIN(TestViewerProcess)
#include "tst_viewerprocess.moc"
