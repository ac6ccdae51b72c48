// The window in the whole chain: a link from START, the handler on its
// thread, the fixture's prosody, the agent simulator, the stand-in plug-in and
// rfb-test-server; the session information reaches the test HTTP server and
// the controller (played here) hears what the application object reports.
//
// The application object links up with its controller once per process, so
// the refusal case runs in a process of its own (a second CTest entry names
// it); run without arguments the program skips it.
#include "AgentProcess.h"
#include "ImageCompare.h"
#include "LogCapture.h"
#include "ServerProcess.h"
#include "SessionAccount.h"
#include "TestHttpServer.h"
#include "TestMain.h"
#include "WaitFor.h"
#include "XmppFixture.h"

#include "app/MainApplication.h"
#include "app/ipc/IpcLocalServer.h"
#include "app/ipc/IpcServerName.h"
#include "session/RfbHandler.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/view/SkvViewWidget.h"
#include "signalling/WebRtcHelper.h"
#include "ui/window/SessionInformation.h"
#include "ui/window/SkvViewerWindow.h"

#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

using remote::ipc::IpcLocalServer;
using remote::ipc::SocketDescriptor;
using SkvViewer::ConnectionState;
using testsupport::AgentProcess;
using testsupport::LogCapture;
using testsupport::TestHttpServer;
using testsupport::TestServerProcess;
using testsupport::waitFor;
using testsupport::XmppFixture;

namespace {

// Link accounts of this program: the main run and the refusal run go side by side.
constexpr int kSessionAccount = 7;
constexpr int kRefusalAccount = 8;
const QString kApiKey = QStringLiteral("window-test-key");

QString linkFor(const XmppFixture &server, int account)
{
    const QByteArray params = "token=" + XmppFixture::linkToken(account).toLatin1() + "&os_type=3";
    return server.linkText(account) + QStringLiteral("?params=") + QString::fromLatin1(params.toBase64());
}

KvrLink parsedLink(const QString &text)
{
    KvrLink link;
    link.link = text;
    link.valid = link.parse(text);
    return link;
}

// The handler's set-up waits, shortened.
void shortenHandler(SkvViewer::RfbHandler *handler)
{
    SkvViewer::RfbHandler::Timings timings;
    timings.refusalDelay = 100;
    handler->setTimings(timings);
    // The data-channel options come from this, not from the test's command line.
    handler->setXmppArguments({QStringLiteral("ospray")});
}

} // namespace

class TestWindowSession : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void sessionInformationAndRemoteClose();
    void threadLeftRunningOutlivesTheWindow();
    void controllerHearsTheSession();
    void authErrorWaitsForTheOperator();

private:
    bool startApplication();
    bool waitForMessage(const QString &message, int timeoutMs = 20000);
    QByteArray startCommand(int account) const;

    XmppFixture mServer;
    MainApplication *mApp = nullptr;
    IpcLocalServer mController;
    SocketDescriptor mClient = -1;
    QStringList mReceived;
};

void TestWindowSession::initTestCase()
{
    mServer = XmppFixture::load();
    QVERIFY2(mServer.isValid(), qPrintable(mServer.errorString()));
    QVERIFY(mServer.linkAccountCount >= kRefusalAccount);
    QVERIFY(mServer.trustCa());
    WebRtcHelper::setPluginFileNameForTesting(testsupport::TestEnvironment::binDir() + QStringLiteral("/webrtc-plugin"));
    mApp = qobject_cast<MainApplication *>(qApp);
    QVERIFY(mApp);
    // The tests wait in event loops of their own; a closed window must not end them.
    mApp->setQuitOnLastWindowClosed(false);
}

bool TestWindowSession::startApplication()
{
    if (mClient >= 0)
        return false;
    if (!mController.listen(remote::ipc::ipcServerName()))
        return false;
    connect(&mController, &IpcLocalServer::sigMessageReceived, this,
            [this](SocketDescriptor, const QString &message) { mReceived << message; });
    QSignalSpy connected(&mController, &IpcLocalServer::sigClientConnected);
    if (!mApp->start(QString()) || !connected.wait(10000))
        return false;
    mClient = connected.at(0).at(0).value<SocketDescriptor>();
    shortenHandler(mApp->window()->rfbHandler());
    return true;
}

bool TestWindowSession::waitForMessage(const QString &message, int timeoutMs)
{
    return waitFor([&] { return mReceived.contains(message); }, timeoutMs);
}

QByteArray TestWindowSession::startCommand(int account) const
{
    const settings::XmppOptions xmpp = testsupport::xmppOptionsFor(mServer);
    const QJsonObject start{
        {QStringLiteral("link"), linkFor(mServer, account)},
        {QStringLiteral("xmpp"), QJsonObject{{QStringLiteral("host"), xmpp.host},
                                             {QStringLiteral("port"), int(xmpp.port)},
                                             {QStringLiteral("password"), xmpp.password},
                                             {QStringLiteral("tlsMode"), xmpp.tlsMode}}},
        {QStringLiteral("user"), QStringLiteral("operator")},
        {QStringLiteral("policy"), 1},
    };
    return "START:" + QJsonDocument(start).toJson(QJsonDocument::Compact);
}

void TestWindowSession::sessionInformationAndRemoteClose()
{
    LogCapture log;
    TestHttpServer http;
    QVERIFY(http.listenLocal());
    TestServerProcess screen;
    QVERIFY(screen.start({QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--size"), QStringLiteral("640x480")}));
    AgentProcess agent(mServer, XmppFixture::linkAgent(kSessionAccount),
                       {QStringLiteral("--rfb-port"), QString::number(screen.port())});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());

    SkvViewerWindow window(http.url(QStringLiteral("/rd/log")).toString(), kApiKey);
    shortenHandler(window.rfbHandler());
    window.setConnectionData(parsedLink(linkFor(mServer, kSessionAccount)), testsupport::xmppOptionsFor(mServer));
    QSignalSpy types(&window, &SkvViewerWindow::signalConnectionTypeChanged);
    QSignalSpy aboutToClose(&window, &SkvViewerWindow::signalAboutToClose);
    window.show();

    QVERIFY2(waitFor([&] { return window.isStreaming(); }), qPrintable(window.lastMessage()));
    QCOMPARE(window.remoteSize(), QSize(640, 480));

    // The remote screen in the view, as the window paints it, beside the bar.
    QTemporaryDir dir;
    const QImage expected = screen.dumpImage(dir.path());
    QCOMPARE(expected.size(), QSize(640, 480));
    QVERIFY(waitFor([&] { return testsupport::differingPixels(window.view()->image(), expected) == 0; }));
    const QImage painted = window.view()->grab().toImage();
    QCOMPARE(testsupport::differingPixels(painted.copy(window.view()->displayRect()), expected), qint64(0));
    // On a static screen the view's refresh rests; a change of the remote
    // screen wakes it, through the finished update.
    QVERIFY(waitFor([&] { return !window.view()->isRefreshRunning(); }));
    QVERIFY(screen.command(QStringLiteral("draw 2")));
    const QImage changed = screen.dumpImage(dir.path());
    QVERIFY(testsupport::differingPixels(changed, expected) > 0);
    QVERIFY(waitFor([&] { return testsupport::differingPixels(window.view()->image(), changed) == 0; }));
    QVERIFY(window.actionBar()->isVisible());
    QCOMPARE(window.actionBar()->parentWidget(), &window);
    QCOMPARE(window.lastState(), ConnectionState::Connected_P2P);
    QCOMPARE(types.count(), 1);
    QCOMPARE(window.statusBarLabels().status->text(), QStringLiteral("Connected"));
    QCOMPARE(window.statusBarLabels().connectionType->text(), QStringLiteral("P2P"));

    // Initializing (from the constructor), Connecting, ConnectedPeer.
    QVERIFY(waitFor([&] { return http.requests().size() >= 3; }));
    QStringList names;
    for (const TestHttpServer::Request &request : http.requests()) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.target, QByteArray("/rd/log"));
        const QJsonObject event = QJsonDocument::fromJson(request.body).object();
        names << event.value(QStringLiteral("eventName")).toString();
        QCOMPARE(event.value(QStringLiteral("sessionId")).toString(), window.sessionId());
        QCOMPARE(event.value(QStringLiteral("eventType")).toString(), QStringLiteral("SessionInformation"));
        QCOMPARE(event.value(QStringLiteral("viewerVersion")).toString(), QStringLiteral("10.2.50966.25090"));
        QCOMPARE(event.value(QStringLiteral("timeZone")).toString(),
                 SessionInformation::timeZoneText(QDateTime::currentDateTime().offsetFromUtc()));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}$"))
                    .match(event.value(QStringLiteral("eventDate")).toString())
                    .hasMatch());
        QVERIFY(!event.contains(QStringLiteral("eventData")));
        const bool beforeStart = names.last() == QLatin1String("Initializing");
        QCOMPARE(event.value(QStringLiteral("agentId")).toString(),
                 beforeStart ? QString() : XmppFixture::linkToken(kSessionAccount));
        QCOMPARE(event.value(QStringLiteral("subdomain")).toString(), beforeStart ? QString() : QStringLiteral("acme"));
    }
    // Posted on connections of their own, the requests may overtake each other.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("ConnectedPeer"), QStringLiteral("Connecting"), QStringLiteral("Initializing")}));

    // The agent ends the session: the window closes, as closed by the remote side.
    agent.command("stop");
    QVERIFY(aboutToClose.wait(10000));
    QCOMPARE(aboutToClose.at(0).at(0).value<IPCCommands::ViewerTerminationReason>(), IPCCommands::ClosedByRemote);
    QVERIFY(!window.isVisible());
    QVERIFY(!window.rfbThread()->isRunning());
    QVERIFY(!log.all().contains(XmppFixture::linkToken(kSessionAccount), Qt::CaseInsensitive));
}

// A stop that gives up after its bound leaves the handler's thread running:
// the window and its view go, and what the thread touches as it ends (the
// decoders let go of the framebuffer record, the handler goes) must still be
// there.
void TestWindowSession::threadLeftRunningOutlivesTheWindow()
{
    TestHttpServer http;
    QVERIFY(http.listenLocal());
    TestServerProcess screen;
    QVERIFY(screen.start({QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--size"), QStringLiteral("640x480")}));
    AgentProcess agent(mServer, XmppFixture::linkAgent(kSessionAccount),
                       {QStringLiteral("--rfb-port"), QString::number(screen.port())});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());

    auto window = std::make_unique<SkvViewerWindow>(http.url(QStringLiteral("/rd/log")).toString(), kApiKey);
    shortenHandler(window->rfbHandler());
    window->setConnectionData(parsedLink(linkFor(mServer, kSessionAccount)), testsupport::xmppOptionsFor(mServer));
    window->show();
    QVERIFY2(waitFor([&] { return window->isStreaming(); }), qPrintable(window->lastMessage()));
    // The picture is in: the decoders hold the record.
    QTemporaryDir dir;
    const QImage expected = screen.dumpImage(dir.path());
    QVERIFY(waitFor([&] { return testsupport::differingPixels(window->view()->image(), expected) == 0; }));

    // The handler's thread is held past the bound of the stop.
    window->setThreadStopWaitMs(100);
    auto release = std::make_shared<QSemaphore>();
    QSemaphore held;
    QMetaObject::invokeMethod(window->rfbHandler(), [release, &held] {
        held.release();
        release->acquire();
    }, Qt::QueuedConnection);
    QVERIFY(held.tryAcquire(1, 5000));
    QPointer<QThread> thread = window->rfbThread();
    window.reset();
    QVERIFY(thread && thread->isRunning());

    // Let go, the thread ends its session and is deleted once it has ended.
    release->release();
    QVERIFY(waitFor([&] { return thread.isNull(); }));
}

void TestWindowSession::controllerHearsTheSession()
{
    QVERIFY(startApplication());
    TestServerProcess screen;
    QVERIFY(screen.start({QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--size"), QStringLiteral("640x480")}));
    AgentProcess agent(mServer, XmppFixture::linkAgent(kSessionAccount),
                       {QStringLiteral("--rfb-port"), QString::number(screen.port())});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());

    mController.send(mClient, QString::fromUtf8(startCommand(kSessionAccount)));
    QVERIFY(waitForMessage(QStringLiteral("READY:")));
    QVERIFY(waitForMessage(QStringLiteral("CONNECTION_DIRECTION:3")));
    QVERIFY(waitForMessage(QStringLiteral("KVR_AUTH_SUCCEEDED:")));
    QVERIFY(waitFor([&] { return mApp->window()->isStreaming(); }));
    QCOMPARE(mReceived.count(QStringLiteral("KVR_AUTH_SUCCEEDED:")), 1);
    QCOMPARE(mReceived.count(QStringLiteral("CONNECTION_DIRECTION:3")), 1);

    agent.command("stop");
    QVERIFY(waitForMessage(QStringLiteral("ABOUT_TO_CLOSE:2")));
    QCOMPARE(mReceived.filter(QStringLiteral("ABOUT_TO_CLOSE")).size(), 1);
    // The session's end reaches the controller as a remote-management record.
    QVERIFY(waitFor([&] { return !mReceived.filter(QRegularExpression(QStringLiteral("^LOG_TELVO:.*\"SessionEnd\""))).isEmpty(); }));
    QCOMPARE(mReceived.count(QStringLiteral("KVR_AUTH_SUCCEEDED:")), 1);
}

void TestWindowSession::authErrorWaitsForTheOperator()
{
    if (!startApplication())
        QSKIP("needs a process of its own (run with this function's name)");
    AgentProcess agent(mServer, XmppFixture::linkAgent(kRefusalAccount), {QStringLiteral("--answer"), QStringLiteral("autherr")});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    SkvViewerWindow *window = mApp->window();

    mController.send(mClient, QString::fromUtf8(startCommand(kRefusalAccount)));
    QVERIFY(waitForMessage(QStringLiteral("KVR_AUTH_FAILED:")));
    QCOMPARE(window->lastState(), ConnectionState::Error_Auth);
    QCOMPARE(window->lastMessage(), QStringLiteral("Device rejected connection. Takeover again..."));
    // No reconnection is pending, and the attempt's thread still runs: the
    // window waits for the operator.
    QVERIFY(!window->isReconnectPending());
    QCOMPARE(agent.count(QStringLiteral("ping from ")), 1);
    QCOMPARE(mReceived.count(QStringLiteral("KVR_AUTH_FAILED:")), 1);
    QVERIFY(window->rfbThread()->isRunning());

    mController.send(mClient, QStringLiteral("CLOSE:"));
    QVERIFY(waitForMessage(QStringLiteral("ABOUT_TO_CLOSE:1")));
    QVERIFY(!window->rfbThread()->isRunning());
}

OSPRAY_TEST_MAIN_IMPL(TestWindowSession, MainApplication)
#include "tst_windowsession.moc"
