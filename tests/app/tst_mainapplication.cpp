// The application object in this process, against a controller played by
// the test: command handling that the window and the providers show.
#include "LogCapture.h"
#include "TestMain.h"

#include "app/MainApplication.h"
#include "app/ipc/IpcLocalServer.h"
#include "app/ipc/IpcLogText.h"
#include "app/ipc/IpcServerName.h"
#include "telemetry/AuditLogger.h"
#include "telemetry/VantorLogger.h"
#include "ui/window/SkvViewerWindow.h"

#include <QWidget>

using remote::ipc::IpcLocalServer;
using remote::ipc::SocketDescriptor;

// One application object serves every test function. initTestCase connects it to mServer, which
// plays the controller, and later tests build on the window and connection state that earlier
// tests leave.
class TestMainApplication : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void deviceInfo_data();
    void deviceInfo();
    void xmppOptionsMerge_data();
    void xmppOptionsMerge();
    void statusUpdates();
    void telemetryRecordsAreFramed();
    void startIsLoggedMasked_data();
    void startIsLoggedMasked();
    void largeMessageIsLoggedOnceBounded();
    void bringWindowToTopActivatesThatWindow();

private:
    // Polls for up to 10 s until mReceived holds exactly this message, and returns whether it
    // arrived.
    bool waitForMessage(const QString &message);

    MainApplication *mApp = nullptr;
    // Listens under ipcServerName(), the name the application connects to once started.
    IpcLocalServer mServer;
    // The application's connection, -1 until initTestCase takes it from the first
    // sigClientConnected.
    SocketDescriptor mClient = -1;
    // Every message the application has sent, cleared before each test function by init().
    QStringList mReceived;
};

void TestMainApplication::initTestCase()
{
    mApp = qobject_cast<MainApplication *>(qApp);
    QVERIFY(mApp);
    // The server listens before start() so the application's connection has something to reach.
    QVERIFY(mServer.listen(remote::ipc::ipcServerName()));
    connect(&mServer, &IpcLocalServer::sigMessageReceived, this, [this](SocketDescriptor, const QString &m) { mReceived << m; });
    // The spy exists before start() so that an early connection is not missed.
    QSignalSpy connected(&mServer, &IpcLocalServer::sigClientConnected);
    QVERIFY(mApp->start(QString()));
    QVERIFY(connected.wait());
    mClient = connected.at(0).at(0).value<SocketDescriptor>();
    QTRY_COMPARE(mApp->AgentLinkState(), int(MainApplication::Connected));
}

void TestMainApplication::init()
{
    // Cleared so that waits and counts never match a message from an earlier test.
    mReceived.clear();
}

bool TestMainApplication::waitForMessage(const QString &message)
{
    return QTest::qWaitFor([&] { return mReceived.contains(message); }, 10000);
}

void TestMainApplication::deviceInfo_data()
{
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    QTest::newRow("both") << "{\"deviceName\":\"pc-7\",\"deviceId\":7}" << "pc-7" << 7;
    // A missing id yields -1, while a null id yields 0.
    QTest::newRow("no id") << "{\"deviceName\":\"pc\"}" << "pc" << -1;
    QTest::newRow("null id") << "{\"deviceName\":\"pc-0\",\"deviceId\":null}" << "pc-0" << 0;
    QTest::newRow("numeric name") << "{\"deviceName\":12}" << "12" << -1;
    // Title and records take the name bounded, without control characters.
    QTest::newRow("long name")
        << QStringLiteral("{\"deviceName\":\"%1\",\"deviceId\":3}").arg(QString(100000, QLatin1Char('n')))
        << QString(255, QLatin1Char('n')) + QChar(0x2026) << 3;
    // The newline, the right-to-left override and the tab are dropped, leaving "pc-8".
    QTest::newRow("control characters") << "{\"deviceName\":\"pc\\n-\\u202e8\\t\"}" << "pc-8" << -1;
}

void TestMainApplication::deviceInfo()
{
    QFETCH(QString, payload);
    QFETCH(QString, name);
    QFETCH(int, id);
    // The title keeps the name (the window's stop, which a SHOW before
    // START sets off, puts "None" back into its device label).
    const QString title = name + QStringLiteral(" - Talvex Farolink");
    mServer.send(mClient, QStringLiteral("DEVICE_INFO:") + payload);
    QTRY_COMPARE(mApp->window()->windowTitle(), title);
    // The same name and id must reach both telemetry loggers.
    QCOMPARE(telemetry::audit::AuditLogger::instance().value(QStringLiteral("deviceId")).toInt(), id);
    QCOMPARE(telemetry::audit::AuditLogger::instance().value(QStringLiteral("deviceName")).toString(), name);
    QCOMPARE(telemetry::vantor::VantorLogger::instance().value(QStringLiteral("device_name")).toString(), name);
    // A payload that is not an object changes nothing (checked once the
    // SHOW behind it has been dispatched).
    testsupport::LogCapture log;
    mServer.send(mClient, QStringLiteral("DEVICE_INFO:[1]"));
    // Messages are handled in order, so once SHOW is logged the bad DEVICE_INFO before it has been
    // handled and the title check is not early.
    mServer.send(mClient, QStringLiteral("SHOW:"));
    QTRY_VERIFY(log.contains(QStringLiteral("Received command SHOW")));
    QCOMPARE(mApp->window()->windowTitle(), title);
}

void TestMainApplication::xmppOptionsMerge_data()
{
    QTest::addColumn<QString>("xmpp");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("tlsMode");
    QTest::newRow("all valid") << "{\"host\":\"xmpp.one\",\"port\":5222,\"tlsMode\":1,\"password\":\"p\"}" << "xmpp.one" << 5222 << 1;
    // Rows run in order against one window, and a field that is invalid or of the wrong kind is
    // ignored and keeps what an earlier START set. Here port 70000 keeps 5222 and tlsMode stays 1
    // from "all valid", and later rows keep the host "xmpp.two".
    QTest::newRow("port too large") << "{\"host\":\"xmpp.two\",\"port\":70000}" << "xmpp.two" << 5222 << 1;
    QTest::newRow("port not integral") << "{\"port\":5222.5,\"tlsMode\":3}" << "xmpp.two" << 5222 << 1;
    QTest::newRow("wrong kinds") << "{\"host\":5,\"tlsMode\":\"2\"}" << "xmpp.two" << 5222 << 1;
    // 0 is accepted for both tlsMode and port.
    QTest::newRow("tls 0") << "{\"tlsMode\":0,\"port\":0}" << "xmpp.two" << 0 << 0;
}

void TestMainApplication::xmppOptionsMerge()
{
    QFETCH(QString, xmpp);
    mServer.send(mClient, QStringLiteral("START:{\"link\":\"kvr://x\",\"xmpp\":%1,\"user\":\"op\",\"policy\":2}").arg(xmpp));
    // READY: is the sign that the START has been handled.
    QVERIFY(waitForMessage(QStringLiteral("READY:")));
    const settings::XmppOptions options = mApp->window()->xmppOptions();
    QTEST(options.host, "host");
    QTEST(int(options.port), "port");
    QTEST(options.tlsMode, "tlsMode");
    QCOMPARE(mApp->window()->orvoUser(), QStringLiteral("op"));
    QCOMPARE(mApp->window()->policy(), 2);
    QVERIFY(!mApp->window()->link().valid);
}

void TestMainApplication::statusUpdates()
{
    using SkvViewer::ConnectionState;
    SkvViewerWindow *window = mApp->window();
    // Connected_P2P is reported as direction 3, and Connected_Relay below as 4.
    window->slotConnectionStateChanged(ConnectionState::Connected_P2P);
    QVERIFY(waitForMessage(QStringLiteral("CONNECTION_DIRECTION:3")));
    QVERIFY(waitForMessage(QStringLiteral("KVR_AUTH_SUCCEEDED:")));
    // Cleared so the counts that follow cover only the calls below.
    mReceived.clear();
    // Status updates that keep the state do not repeat the outcome.
    window->slotRemoteHostNameChanged(QStringLiteral("pc-9"));
    window->slotConnectionError(QStringLiteral("gone"));
    window->slotConnectionStateChanged(ConnectionState::Error);
    window->slotConnectionStateChanged(ConnectionState::Connected_Relay);
    QVERIFY(waitForMessage(QStringLiteral("CONNECTION_DIRECTION:4")));
    QVERIFY(waitForMessage(QStringLiteral("KVR_AUTH_SUCCEEDED:")));
    QCOMPARE(mReceived.count(QStringLiteral("KVR_AUTH_SUCCEEDED:")), 1);
    // The Error state in between sends no direction 0.
    QVERIFY(!mReceived.contains(QStringLiteral("CONNECTION_DIRECTION:0")));
    window->slotConnectionStateChanged(ConnectionState::Error_Deny);
    QVERIFY(waitForMessage(QStringLiteral("KVR_AUTH_FAILED:")));
    emit window->signalShowAboutDialog();
    QVERIFY(waitForMessage(QStringLiteral("SHOW_ABOUT_DIALOG:")));
    // Waiting for the later message first gives any repeated KVR_AUTH_FAILED: time to arrive
    // before it is counted.
    QCOMPARE(mReceived.count(QStringLiteral("KVR_AUTH_FAILED:")), 1);
}

void TestMainApplication::startIsLoggedMasked_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "START";
    // The dispatcher trims any white space and ignores letter case: what it
    // takes as START must be masked in every log line.
    QTest::newRow("after a no-break space") << QStringLiteral("\u00A0START");
    QTest::newRow("before an em space") << QStringLiteral("start\u2003");
    // The long s folds to "s" when letter case is ignored, so this name is taken as START.
    QTest::newRow("long s") << QStringLiteral("\u017FTART");
}

void TestMainApplication::startIsLoggedMasked()
{
    QFETCH(QString, name);
    testsupport::LogCapture log;
    mServer.send(mClient, name + QStringLiteral(":{\"link\":\"kvr://0123456789abcdef0123456789abcdef.acme@x.test?params=c2VjcmV0\","
                                                "\"xmpp\":{\"host\":\"h\",\"password\":\"hunter2\"},\"user\":\"op\"}"));
    QVERIFY(waitForMessage(QStringLiteral("READY:")));
    const QString all = log.all();
    // The password is replaced by "***". Neither the password, the params value nor the long user
    // part of the link may appear in any log line.
    QVERIFY(all.contains(QStringLiteral("\"password\":\"***\"")));
    QVERIFY2(!all.contains(QStringLiteral("hunter2")) && !all.contains(QStringLiteral("c2VjcmV0"))
                 && !all.contains(QStringLiteral("0123456789abcdef")),
             qPrintable(all));
}

void TestMainApplication::telemetryRecordsAreFramed()
{
    telemetry::audit::AuditLogger::instance().log(QJsonObject{{QStringLiteral("event"), QStringLiteral("TestEvent")}});
    // The record must arrive as one message: LOG_AUDIT: followed by a whole JSON object.
    QTRY_VERIFY_WITH_TIMEOUT(!mReceived.filter(QRegularExpression(QStringLiteral("^LOG_AUDIT:\\{.*\\}$"))).isEmpty(), 10000);
}

void TestMainApplication::largeMessageIsLoggedOnceBounded()
{
    // Near the size of a real controller's largest DEVICE_INFO, under the
    // frame cap.
    const QString head = QStringLiteral("DEVICE_INFO:{\"deviceName\":\"pc-large\",\"deviceId\":11,\"inventory\":\"");
    // About 11.8 million characters, all ASCII, so the size in characters equals the size in bytes
    // that the log line reports.
    const QString message = head + QString(11800000, QLatin1Char('i')) + QStringLiteral("\"}");
    testsupport::LogCapture log;
    mServer.send(mClient, message);
    // The message still works.
    QTRY_COMPARE_WITH_TIMEOUT(mApp->window()->windowTitle(), QStringLiteral("pc-large - Talvex Farolink"), 30000);
    QCOMPARE(telemetry::audit::AuditLogger::instance().value(QStringLiteral("deviceId")).toInt(), 11);

    // One line carries the message: its command, its length and its beginning.
    const QStringList lines = log.lines();
    // Only a line holding the payload contains "iiii", and exactly one such line may exist.
    const QStringList carrying = lines.filter(QStringLiteral("iiii"));
    QCOMPARE(carrying.size(), 1);
    QVERIFY2(carrying.first().contains(head), qPrintable(carrying.first()));
    QVERIFY2(carrying.first().contains(QStringLiteral("(%1 bytes)").arg(message.size())), qPrintable(carrying.first()));
    for (const QString &line : lines)
        QVERIFY2(line.size() < 2 * remote::ipc::kLogBeginning + 200, qPrintable(line.left(400)));
}

void TestMainApplication::bringWindowToTopActivatesThatWindow()
{
    SkvViewerWindow *viewer = mApp->window();
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer));
    // Another window of this process, by its native id; the viewer's own is
    // the active one until then.
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    viewer->activateWindow();
    // The viewer is made active first, so the check below shows that activation moved to the other
    // window.
    QTRY_VERIFY(viewer->isActiveWindow());

    // What SHOW does to the viewer's window (minimise, activate) must not happen.
    class StateChanges : public QObject
    {
    public:
        int count = 0;
        // Counts WindowStateChange events on the viewer and returns false so that every event
        // still reaches it.
        bool eventFilter(QObject *, QEvent *event) override
        {
            count += event->type() == QEvent::WindowStateChange;
            return false;
        }
    } stateChanges;
    viewer->installEventFilter(&stateChanges);

    // The native id is sent as a decimal integer.
    mServer.send(mClient, QStringLiteral("BRING_WINDOW_TO_TOP:%1").arg(quintptr(other.winId())));
    QTRY_VERIFY(other.isActiveWindow());
    // The viewer went through no state change, neither minimised nor restored.
    QCOMPARE(stateChanges.count, 0);
    // The filter is removed while it still exists, because the viewer outlives this function.
    viewer->removeEventFilter(&stateChanges);
}

OSPRAY_TEST_MAIN_IMPL(TestMainApplication, MainApplication)
#include "tst_mainapplication.moc"
