// The session half of the RFB handler without a server: the link check and
// the address it gives, the refusals of the peer check, the judgement of the
// channel statistics (and how long it asks), the curtain replies, and the
// window's side of its thread (start, stop, a stop during a blocking call).
#include "HandlerHarness.h"
#include "LogCapture.h"
#include "TestMain.h"

#include "rfb/RfbEngine.h"
#include "rfb/RfbFrameBuffer.h"
#include "session/RfbHandler.h"
#include "signalling/RtcIq.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppClient.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace SkvViewer;
using testsupport::LogCapture;


namespace {

const QString kToken = QStringLiteral("0123456789abcdef0123456789ABCDEF");

settings::XmppOptions unreachableServer()
{
    // A port nobody listens on: the sign-in fails quietly in the background.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    settings::XmppOptions options;
    options.host = QStringLiteral("127.0.0.1");
    options.port = probe.serverPort();
    options.tlsMode = 2;
    return options;
}

// A handler whose session object lives on the test's thread.
struct StartedHandler
{
    StartedHandler()
    {
        handler.setXmppArguments({QStringLiteral("ospray")});
        handler.slotStartHandler();
    }
    ~StartedHandler() { handler.slotFinishHandler(); }
    RfbHandler handler{std::make_shared<RfbFrameBuffer>()};
};

} // namespace

class TestRfbHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<SkvViewer::ConnectionState>("SkvViewer::ConnectionState");
        WebRtcHelper::setPluginFileNameForTesting(testsupport::TestEnvironment::binDir()
                                                  + QStringLiteral("/webrtc-plugin"));
    }

    void linkCheck_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("agent");
        QTest::newRow("plain") << QStringLiteral("kvr://%1.pc-17@acme.example.com").arg(kToken)
                               << QStringLiteral("%1.acme@example.com/windows").arg(kToken);
        QTest::newRow("blanks and a slash") << QStringLiteral("  kvr://%1.x@acme.example.com/  ").arg(kToken)
                                            << QStringLiteral("%1.acme@example.com/windows").arg(kToken);
        QTest::newRow("trailing blanks") << QStringLiteral("kvr://%1.x@acme.example.com \t").arg(kToken)
                                         << QStringLiteral("%1.acme@example.com/windows").arg(kToken);
        QTest::newRow("31 digits") << QStringLiteral("kvr://%1.x@acme.example.com").arg(kToken.left(31)) << QString();
        QTest::newRow("33 digits") << QStringLiteral("kvr://%1a.x@acme.example.com").arg(kToken) << QString();
        QTest::newRow("upper-case scheme") << QStringLiteral("KVR://%1.x@acme.example.com").arg(kToken) << QString();
        QTest::newRow("no company") << QStringLiteral("kvr://%1.x@example").arg(kToken) << QString();
        QTest::newRow("path after the domain") << QStringLiteral("kvr://%1.x@acme.example.com/a").arg(kToken)
                                               << QString();
        QTest::newRow("other scheme") << QStringLiteral("pmx://%1.x@acme.example.com").arg(kToken) << QString();
        QTest::newRow("empty") << QString() << QString();
    }

    void linkCheck()
    {
        QFETCH(QString, link);
        QFETCH(QString, agent);
        LogCapture log;
        StartedHandler h;
        QSignalSpy errors(&h.handler, &RfbHandler::signalConnectionError);
        const bool ok = h.handler.slotConnectToServer(link, kToken, QString(), unreachableServer());
        QCOMPARE(ok, !agent.isEmpty());
        QCOMPARE(h.handler.agentJid(), agent);
        if (agent.isEmpty()) {
            QCOMPARE(errors.count(), 1);
            QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("kvr url is not valid"));
        } else {
            QCOMPARE(errors.count(), 0);
            QVERIFY(log.contains(QStringLiteral("token: '***', company: 'acme', domain: 'example.com'")));
        }
        // The token (in any letter case) never reaches the log.
        QVERIFY(!log.all().contains(kToken, Qt::CaseInsensitive));
    }

    void connectionData_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<bool>("proxyEnabled");
        QTest::addColumn<bool>("proxyAuth");
        QTest::addColumn<int>("proxyType");
        QTest::addColumn<QString>("proxyUser");
        QTest::newRow("no proxy") << kToken << false << true << int(QNetworkProxy::NoProxy) << QString();
        QTest::newRow("proxy without authentication")
            << kToken << true << false << int(QNetworkProxy::HttpProxy) << QString();
        QTest::newRow("proxy with authentication")
            << kToken << true << true << int(QNetworkProxy::HttpProxy) << QStringLiteral("proxyuser");
        QTest::newRow("empty token") << QString() << false << false << int(QNetworkProxy::NoProxy) << QString();
    }

    void connectionData()
    {
        QFETCH(QString, token);
        QFETCH(bool, proxyEnabled);
        QFETCH(bool, proxyAuth);
        QFETCH(int, proxyType);
        QFETCH(QString, proxyUser);
        KvrLink::ServerPart link;
        QVERIFY(KvrLink::parseServerPart(QStringLiteral(" kvr://%1.pc@acme.example.com/ ").arg(kToken), &link));
        settings::XmppOptions options;
        options.host = QStringLiteral("xmpp.example.com");
        options.port = 5222;
        options.password = QStringLiteral("pw");
        options.tlsMode = 0;
        settings::ProxyOptions proxy;
        proxy.enabled = proxyEnabled;
        proxy.authEnabled = proxyAuth;
        proxy.host = QStringLiteral("proxy.example.com");
        proxy.port = 3128;
        proxy.user = QStringLiteral("proxyuser");
        proxy.password = QStringLiteral("proxypass");
        proxy.directFallback = true;
        if (token.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, "use autogenerated token");
        const XmppConnectionData data = RfbHandler::connectionDataFor(link, token, options, proxy);
        if (token.isEmpty()) {
            QVERIFY(data.resource.startsWith(QStringLiteral("kestrel-")));
            QCOMPARE(data.resource.size(), 8 + 32);
        } else {
            QCOMPARE(data.resource, QStringLiteral("kestrel-") + kToken);
        }
        QCOMPARE(data.company, QStringLiteral("acme"));
        QCOMPARE(data.domain, QStringLiteral("example.com"));
        QCOMPARE(int(data.proxy.type()), proxyType);
        QCOMPARE(data.proxy.user(), proxyUser);
        if (proxyEnabled) {
            QCOMPARE(data.proxy.hostName(), QStringLiteral("proxy.example.com"));
            QCOMPARE(int(data.proxy.port()), 3128);
            QCOMPARE(data.proxy.password(), proxyAuth ? QStringLiteral("proxypass") : QString());
        }
        QVERIFY(data.useDirectConnectionFallback);
        QCOMPARE(data.host, options.host);
        QCOMPARE(int(data.port), 5222);
        QCOMPARE(data.password, options.password);
        QCOMPARE(data.tlsMode, 0);
    }

    // The library's own reconnection signs in again: no second peer check.
    void oneCheckPerSignIn()
    {
        StartedHandler h;
        QVERIFY(h.handler.slotConnectToServer(QStringLiteral("kvr://%1.x@acme.example.com").arg(kToken), kToken,
                                              QString(), unreachableServer()));
        QSignalSpy states(&h.handler, &RfbHandler::signalConnectionStateChanged);
        QSignalSpy pings(h.handler.xmppClient()->extension()->helper(), &WebRtcHelper::sendRtcMessage);
        emit h.handler.xmppClient()->xmppConnected();
        emit h.handler.xmppClient()->xmppConnected();
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<SkvViewer::ConnectionState>(), ConnectionState::Checking);
        QTRY_COMPARE(pings.count(), 1);
        QTest::qWait(100);
        QCOMPARE(pings.count(), 1);
    }

    // A user name given before the thread starts reaches the session object
    // made at the start: the peer check carries it.
    void userNameBeforeStart()
    {
        const auto frameBuffer = std::make_shared<RfbFrameBuffer>();
        RfbHandler handler(frameBuffer);
        handler.setXmppArguments({QStringLiteral("ospray")});
        handler.slotOrvoUserNameChanged(QStringLiteral("operator7"));
        handler.slotStartHandler();
        QVERIFY(handler.slotConnectToServer(QStringLiteral("kvr://%1.x@acme.example.com").arg(kToken), kToken,
                                            QString(), unreachableServer()));
        QSignalSpy sent(handler.xmppClient()->extension()->helper(), &WebRtcHelper::sendRtcMessage);
        handler.slotCheckClient();
        QTRY_COMPARE(sent.count(), 1);
        const RtcIq ping = sent.at(0).at(0).value<RtcIq>();
        QCOMPARE(ping.command(), QStringLiteral("ping"));
        QCOMPARE(QJsonDocument::fromJson(ping.body().toUtf8()).object().value(QStringLiteral("orvo_user")).toString(),
                 QStringLiteral("operator7"));
        handler.slotFinishHandler();
    }

    void slotsWithoutSession()
    {
        const auto frameBuffer = std::make_shared<RfbFrameBuffer>();
        RfbHandler handler(frameBuffer);
        QTest::ignoreMessage(QtWarningMsg, "Error: unexpected call for uninitialized mXmppClient. Fn: slotConnectToServer");
        QVERIFY(!handler.slotConnectToServer(QStringLiteral("kvr://%1.x@acme.example.com").arg(kToken), kToken,
                                             QString(), unreachableServer()));
        QTest::ignoreMessage(QtWarningMsg, "Error: unexpected call for uninitialized mXmppClient. fn slotCheckClient");
        handler.slotCheckClient();
        QTest::ignoreMessage(QtWarningMsg, "Error: unexpected call for uninitialized mXmppClient");
        handler.slotClientVerified(QStringLiteral("a@b"), XmppPingCheckResult::PingOk);
        QTest::ignoreMessage(QtWarningMsg, "Error: unexpected call for uninitialized mXmppClient. Fn: slotChannelConnected");
        handler.slotChannelConnected();
        QTest::ignoreMessage(QtWarningMsg, "Error: unexpected call for uninitialized mXmppClient. Fn: slotStatsNotify");
        handler.slotStatsNotify(QJsonObject());
        handler.slotCurtainModeActivate(true); // nothing to send it with
        handler.slotChannelDisconnected();
    }

    void refusal_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<SkvViewer::ConnectionState>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("timeout") << 1 << ConnectionState::Error << QStringLiteral("Device is offline or inaccessible");
        QTest::newRow("auth") << 2 << ConnectionState::Error_Auth
                              << QStringLiteral("Device rejected connection. Takeover again...");
        QTest::newRow("busy") << 3 << ConnectionState::Error_Busy
                              << QStringLiteral("Another viewer is already connected to target device");
        QTest::newRow("unavailable") << 4 << ConnectionState::Error
                                     << QStringLiteral("Device is offline or inaccessible");
        QTest::newRow("denied") << 5 << ConnectionState::Error_Deny << QStringLiteral("Access denied");
        QTest::newRow("status 6") << 6 << ConnectionState::Error_UnexpectedResponse
                                  << QStringLiteral("Target sent unexpected answer");
        QTest::newRow("error answer") << 7 << ConnectionState::Error_UnexpectedResponse
                                      << QStringLiteral("Target sent unexpected answer");
    }

    void refusal()
    {
        QFETCH(int, status);
        QFETCH(SkvViewer::ConnectionState, state);
        QFETCH(QString, message);
        StartedHandler h;
        RfbHandler::Timings timings;
        timings.refusalDelay = 200;
        h.handler.setTimings(timings);
        QVERIFY(h.handler.slotConnectToServer(QStringLiteral("kvr://%1.x@acme.example.com").arg(kToken), kToken,
                                              QString(), unreachableServer()));
        h.handler.slotCheckClient();
        QSignalSpy states(&h.handler, &RfbHandler::signalConnectionStateChanged);
        const QString bare = h.handler.agentJid().section(QLatin1Char('/'), 0, 0);
        // A result for another address is not the agent's.
        h.handler.slotClientVerified(QStringLiteral("other@example.com"), XmppPingCheckResult::AccessDenied);
        QElapsedTimer clock;
        clock.start();
        h.handler.slotClientVerified(bare.toUpper(), XmppPingCheckResult(status));
        QVERIFY(states.wait(2000));
        // A coarse timer may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= 180, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<SkvViewer::ConnectionState>(), state);
        QCOMPARE(states.at(0).at(1).toString(), message);
        // One result per sign-in.
        h.handler.slotClientVerified(bare, XmppPingCheckResult::PingOk);
        QVERIFY(!states.wait(300));
    }

    void statistics_data()
    {
        QTest::addColumn<QByteArray>("stats");
        QTest::addColumn<SkvViewer::ConnectionState>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("log");
        const QByteArray good = R"("googActiveConnection":true,"googReadable":true,"googWritable":true)";
        QTest::newRow("p2p") << QByteArray(R"({"googCandidatePair":{)" + good
                                           + R"(,"googLocalCandidateType":"host","googRemoteCandidateType":"srflx"}})")
                             << ConnectionState::Connected_P2P << QStringLiteral("Starting SKV session...") << QString();
        QTest::newRow("remote relay") << QByteArray(R"({"googCandidatePair":{)" + good
                                                    + R"(,"googRemoteCandidateType":"relay"}})")
                                      << ConnectionState::Connected_Relay << QStringLiteral("Starting SKV session...")
                                      << QString();
        QTest::newRow("local relay") << QByteArray(R"({"googCandidatePair":{)" + good
                                                   + R"(,"googLocalCandidateType":"relay"}})")
                                     << ConnectionState::Connected_Relay << QStringLiteral("Starting SKV session...")
                                     << QString();
        QTest::newRow("not writable")
            << QByteArray(R"({"googCandidatePair":{"googActiveConnection":true,"googReadable":true,"googWritable":false}})")
            << ConnectionState::Error << QStringLiteral("Bad channel")
            << QStringLiteral("Bad channel: active = 1, readable = 1, writable = 0");
        QTest::newRow("flags as text") << QByteArray(R"({"googCandidatePair":{"googActiveConnection":"true",
                                                       "googReadable":"true","googWritable":"true"}})")
                                       << ConnectionState::Error << QStringLiteral("Bad channel")
                                       << QStringLiteral("Bad channel: active = 0, readable = 0, writable = 0");
        QTest::newRow("pair not an object") << QByteArray(R"({"googCandidatePair":[1,2]})") << ConnectionState::Error
                                            << QStringLiteral("Bad channel")
                                            << QStringLiteral("Bad channel: active = 0, readable = 0, writable = 0");
        QTest::newRow("candidate type not text")
            << QByteArray(R"({"googCandidatePair":{)" + good + R"(,"googRemoteCandidateType":7}})")
            << ConnectionState::Connected_P2P << QStringLiteral("Starting SKV session...") << QString();
    }

    void statistics()
    {
        QFETCH(QByteArray, stats);
        QFETCH(SkvViewer::ConnectionState, state);
        QFETCH(QString, message);
        QFETCH(QString, log);
        const auto frameBuffer = std::make_shared<RfbFrameBuffer>();
        RfbHandler handler(frameBuffer);
        QSignalSpy states(&handler, &RfbHandler::signalConnectionStateChanged);
        LogCapture capture;
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(stats, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        handler.slotStatsNotify(object);
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<SkvViewer::ConnectionState>(), state);
        QCOMPARE(states.at(0).at(1).toString(), message);
        if (!log.isEmpty())
            QVERIFY(capture.contains(log));
    }

    // Statistics without a candidate pair are asked for again every so often,
    // for a bounded time, and not at all once the channel has gone. Missing
    // statistics are only logged: they never end the session (the set-up
    // deadline covers a channel that never carries the handshake).
    void statisticsRetryIsBounded_data()
    {
        QTest::addColumn<bool>("channelGoes");
        QTest::newRow("no pair reported") << false;
        QTest::newRow("channel goes") << true;
    }

    void statisticsRetryIsBounded()
    {
        QFETCH(bool, channelGoes);
        StartedHandler h;
        RfbHandler::Timings timings;
        timings.statsRetry = 20;
        timings.statsDeadline = 400;
        h.handler.setTimings(timings);
        XmppClient *session = h.handler.xmppClient();
        QVERIFY(session);
        // As the channel start connects it; the stand-in engine answers
        // without a pair while it has no open channel.
        connect(session, &XmppClient::statsNotify, &h.handler, &RfbHandler::slotStatsNotify);
        QSignalSpy answers(session, &XmppClient::statsNotify);
        QSignalSpy states(&h.handler, &RfbHandler::signalConnectionStateChanged);
        QSignalSpy reconnect(h.handler.engine(), &SkvViewer::RfbEngine::signalReConnect);
        LogCapture log;
        h.handler.slotChannelConnected();
        if (channelGoes) {
            QTRY_VERIFY(answers.count() >= 2);
            h.handler.slotChannelDisconnected();
            QTest::qWait(50);
            const int before = answers.count();
            QTest::qWait(300);
            QCOMPARE(answers.count(), before);
            return;
        }
        const QString given = QStringLiteral("No candidate pair in the channel statistics within 400 ms; "
                                             "they are not asked for any more");
        QTRY_VERIFY_WITH_TIMEOUT(log.contains(given), 3000);
        QVERIFY2(answers.count() >= 5, qPrintable(QString::number(answers.count())));
        const int asked = answers.count();
        QTest::qWait(300);
        QCOMPARE(answers.count(), asked);
        QCOMPARE(log.count(given), 1);
        QCOMPARE(states.count(), 0);
        QCOMPARE(reconnect.count(), 0);
        QVERIFY(!log.all().contains(QStringLiteral("Bad channel")));

        // A report that comes after all still counts.
        const QByteArray bad =
            R"({"googCandidatePair":{"googActiveConnection":true,"googReadable":true,"googWritable":false}})";
        h.handler.slotStatsNotify(QJsonDocument::fromJson(bad).object());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.at(0).at(0).value<SkvViewer::ConnectionState>(), ConnectionState::Error);
        QCOMPARE(states.at(0).at(1).toString(), QStringLiteral("Bad channel"));
    }

    void curtainReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("activate");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << QByteArray(R"({"action":"curtain_activate","action_result":"ok"})") << true << true << 0;
        QTest::newRow("in progress") << QByteArray(R"({"action":"curtain_activate","action_result":"in_progres"})")
                                     << true << true << 1;
        QTest::newRow("denied") << QByteArray(R"({"action":"curtain_deactivate","action_result":"denied"})") << true
                                << false << -2;
        QTest::newRow("not supported")
            << QByteArray(R"({"action":"curtain_activate","action_result":"not_supported"})") << true << true << -3;
        QTest::newRow("other text") << QByteArray(R"({"action":"curtain_activate","action_result":"busy"})") << true
                                    << true << -1;
        QTest::newRow("result not text") << QByteArray(R"({"action":"curtain_deactivate","action_result":0})") << true
                                         << false << -1;
        QTest::newRow("result in other case") << QByteArray(R"({"action":"curtain_activate","action_result":"OK"})")
                                              << true << true << -1;
        QTest::newRow("no result") << QByteArray(R"({"action":"curtain_activate"})") << false << false << 0;
        QTest::newRow("other action") << QByteArray(R"({"action":"reboot","action_result":"ok"})") << false << false
                                      << 0;
        QTest::newRow("action not text") << QByteArray(R"({"action":1,"action_result":"ok"})") << false << false << 0;
        QTest::newRow("empty") << QByteArray("{}") << false << false << 0;
    }

    void curtainReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, taken);
        QFETCH(bool, activate);
        QFETCH(int, result);
        const auto frameBuffer = std::make_shared<RfbFrameBuffer>();
        RfbHandler handler(frameBuffer);
        QSignalSpy answers(&handler, &RfbHandler::signalCurtainModeActivated);
        handler.slotActionDataReceived(QStringLiteral("agent@example.com/windows"),
                                       QJsonDocument::fromJson(reply).object());
        QCOMPARE(answers.count(), taken ? 1 : 0);
        if (taken) {
            QCOMPARE(answers.at(0).at(0).toBool(), activate);
            QCOMPARE(answers.at(0).at(1).toInt(), result);
        }
    }

    // The window's side: the thread starts the handler, which builds its
    // session on that thread; a stop ends it within the bound, and the
    // handler and thread are used again for the next start.
    void threadStartAndStop()
    {
        HandlerHarness::Options options;
        options.reactToStates = false;
        HandlerHarness harness(options);
        harness.handler()->setXmppArguments({QStringLiteral("ospray")});
        harness.setConnectionData(QStringLiteral("kvr://%1.x@acme.example.com").arg(kToken), kToken, QString(),
                                  unreachableServer());
        for (int round = 1; round <= 3; ++round) {
            QSignalSpy started(&harness, &HandlerHarness::handlerStarted);
            harness.connectSession();
            QVERIFY(started.wait(10000));
            QCOMPARE(harness.thread()->objectName(), QStringLiteral("rfb_handler_thread"));
            QVERIFY(harness.stopSession());
            QVERIFY2(harness.lastStopMs() < 2000, qPrintable(QString::number(harness.lastStopMs())));
            QTRY_COMPARE(harness.stops, round);
        }
        QCOMPARE(harness.starts, 3);
    }

    // A stop while the handler's thread waits in a blocking-queued call to the
    // window: the window keeps answering while it waits, so neither waits forever.
    void stopDuringBlockingCall()
    {
        HandlerHarness::Options options;
        options.reactToStates = false;
        HandlerHarness harness(options);
        harness.handler()->setXmppArguments({QStringLiteral("ospray")});
        // A link of the right form to a server that is not there: the handler
        // keeps trying quietly, and no connection error stops its thread
        // before the call below has reached it.
        harness.setConnectionData(QStringLiteral("kvr://%1.x@acme.example.com").arg(kToken), kToken, QString(),
                                  unreachableServer());
        QSignalSpy started(&harness, &HandlerHarness::handlerStarted);
        harness.connectSession();
        QVERIFY(started.wait(10000));
        // The engine re-allocates for a new size: pause, new data, resume, all blocking.
        RfbHandler *handler = harness.handler();
        std::atomic<bool> entered{false};
        QMetaObject::invokeMethod(
            handler,
            [handler, &entered] {
                handler->slotUpdatePixelFormat(); // the format of the options, as ServerInit would set it
                entered = true;
                handler->engine()->applyDesktopSize(64, 48);
            },
            Qt::QueuedConnection);
        // Nothing here runs the event loop: the handler's thread now waits for us.
        QDeadlineTimer deadline(10000);
        while (!entered && !deadline.hasExpired())
            QThread::msleep(1);
        QVERIFY(entered);
        QVERIFY(harness.stopSession());
        QCOMPARE(harness.pauses(), 1);
        QCOMPARE(harness.updateData(), 1);
        QCOMPARE(harness.resumes(), 1);
    }
};

OSPRAY_TEST_MAIN(TestRfbHandler)
#include "tst_rfbhandler.moc"
