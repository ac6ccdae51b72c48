// Losing and regaining the session, end to end: a data channel dropped again
// and again, reconnections and a stop while the server draws all the time, a
// screen server that never speaks, a peer that is refused, a server that
// sends far faster than the viewer decodes, and a channel dropped right
// behind a burst of updates. Each ends in a new attempt or an orderly stop,
// never in a hang.
#include "AgentProcess.h"
#include "FloodStream.h"
#include "LogCapture.h"
#include "SessionAccount.h"
#include "SessionTestSupport.h"
#include "TestMain.h"
#include "XmppFixture.h"

#include "session/DataChannelTransport.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/XmppClient.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace sessiontest;
using testsupport::AgentProcess;
using testsupport::LogCapture;
using testsupport::TestServerProcess;
using testsupport::XmppFixture;

namespace {

constexpr int kAccount = 3;

// The bound a fast server gets past, and the backlog made for it: more than
// the bound beside what the engine itself takes in before it stops reading.
constexpr qint64 kFastServerBound = 8 * 1024 * 1024;
constexpr qint64 kFastServerBacklog = kFastServerBound + SkvViewer::RfbEngine::kReceiveHighMark;

HandlerHarness::Options recoveringWindow()
{
    HandlerHarness::Options options;
    options.sessionTimerInterval = 250;
    options.reconnectDelay = 300;
    return options;
}

} // namespace

class TestSessionRecovery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nxmpp.debug=false"));
        const QString error = prepareSessionTest(&mServer, kAccount);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(mDir.isValid());
    }

    // The agent drops the channel without a word, five times: each time the
    // loss itself asks for a reconnection at once (the server time-out never
    // ticks here), which brings the picture back; no WebRTC thread is left behind.
    void droppedChannel()
    {
        LogCapture log;
        TestServerProcess server;
        std::unique_ptr<AgentProcess> agent;
        QVERIFY(startScreen(server, agent, QStringLiteral("text"), QStringLiteral("640x400"), 1));
        HandlerHarness::Options options = recoveringWindow();
        options.sessionTimerInterval = 600000;
        HandlerHarness harness(options);
        aimAt(harness, mServer, kAccount, 1);
        harness.connectSession();
        QString why;
        for (int round = 1; round <= 6; ++round) {
            QVERIFY2(waitFor([&] { return harness.initData == round; }, 30000), qPrintable(QString::number(round)));
            QVERIFY2(waitForSameImage(harness, server, mDir.path(), INFINITY, &why), qPrintable(why));
            QCOMPARE(threadCount(QStringLiteral("webrtc_helper_thread")), 1);
            QCOMPARE(threadCount(QStringLiteral("rfb_handler_thread")), 1);
            if (round == 6)
                break;
            QVERIFY(server.command(QStringLiteral("draw %1").arg(round + 10)));
            agent->command("drop");
            QVERIFY(agent->waitCount(QStringLiteral("dropped"), round));
            QVERIFY(waitFor([&] { return harness.reconnects() == round; }));
        }
        // Only the losses reconnected, and the log says so: no error state on the way.
        for (const auto &state : harness.states)
            QVERIFY(state.first == ConnectionState::Checking || state.first == ConnectionState::Connecting
                    || state.first == ConnectionState::Connected_P2P);
        QCOMPARE(log.count(QStringLiteral("The channel to the server was lost; the session reconnects")), 5);
        QVERIFY(!log.all().contains(QStringLiteral("VNC server timeout")));
        QVERIFY(harness.stopSession());
        QVERIFY(waitFor([] { return threadCount(QStringLiteral("webrtc_helper_thread")) == 0; }));
        // The viewer's own stop is no loss.
        QCOMPARE(log.count(QStringLiteral("The channel to the server was lost; the session reconnects")), 5);
    }

    // While the server draws every 10 ms the handler's thread is always busy:
    // reconnections and the final stop still end within 2 s each.
    void busyServer()
    {
        LogCapture log;
        // A scene the server can redraw well within the 10 ms.
        TestServerProcess server;
        std::unique_ptr<AgentProcess> agent;
        QVERIFY(startScreen(server, agent, QStringLiteral("text"), QStringLiteral("640x480"), 0));
        HandlerHarness harness(recoveringWindow());
        aimAt(harness, mServer, kAccount);
        QTimer painter;
        int seed = 100;
        connect(&painter, &QTimer::timeout, this, [&] { server.post(QStringLiteral("draw %1").arg(++seed)); });
        painter.start(10);
        harness.connectSession();
        for (int round = 1; round <= 3; ++round) {
            QVERIFY(waitFor([&] { return harness.initData == round; }, 30000));
            const quint64 before = completedUpdates(harness.handler());
            QVERIFY(waitFor([&] { return completedUpdates(harness.handler()) > before + 5; }));
            if (round == 3)
                break;
            harness.slotReConnect();
            qInfo("reconnection %d stopped the thread in %lld ms", round, harness.lastStopMs());
            QVERIFY2(harness.lastStopMs() < 2000, qPrintable(QString::number(harness.lastStopMs())));
        }
        QVERIFY(harness.stopSession());
        qInfo("the stop took %lld ms", harness.lastStopMs());
        QVERIFY2(harness.lastStopMs() < 2000, qPrintable(QString::number(harness.lastStopMs())));
        painter.stop();
        // The reconnections and the stop were the viewer's own: no loss.
        QVERIFY(waitFor([] { return threadCount(QStringLiteral("webrtc_helper_thread")) == 0; }));
        QCOMPARE(log.count(QStringLiteral("The channel to the server was lost")), 0);
    }

    // A screen server that accepts the agent's connection and never speaks:
    // the handshake deadline ends the attempt with an error, and the window's
    // reaction starts a new one.
    void silentScreenServer()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        QList<QTcpSocket *> accepted;
        connect(&silent, &QTcpServer::newConnection, this, [&] { accepted << silent.nextPendingConnection(); });
        AgentProcess agent(mServer, XmppFixture::linkAgent(kAccount),
                           {QStringLiteral("--rfb-port"), QString::number(silent.serverPort())});
        QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
        HandlerHarness harness(recoveringWindow());
        // The engine's handshake deadline, on a clock that runs eight times as fast.
        QElapsedTimer clock;
        clock.start();
        harness.handler()->engine()->setClock([clock] { return clock.elapsed() * 8; });
        aimAt(harness, mServer, kAccount);
        harness.connectSession();
        QVERIFY(waitForState(harness, ConnectionState::Connected_P2P));
        QVERIFY(waitFor([&] { return !accepted.isEmpty(); }));
        QVERIFY(waitForState(harness, ConnectionState::Error, 10000));
        QCOMPARE(harness.states.last().second, QStringLiteral("The device's screen did not answer"));
        // A new attempt follows.
        QVERIFY(waitFor([&] { return harness.starts >= 2 && stateList(harness).count(ConnectionState::Checking) >= 2; }));
        QVERIFY(harness.stopSession());
        qDeleteAll(accepted);
    }

    // A peer refused by the viewer's plug-in, or by the agent's: an error and
    // a new attempt.
    void refusedPeer_data()
    {
        QTest::addColumn<bool>("refusedByAgent");
        QTest::newRow("viewer's plug-in") << false;
        QTest::newRow("agent's plug-in") << true;
    }

    void refusedPeer()
    {
        QFETCH(bool, refusedByAgent);
        QProcessEnvironment agentEnv;
        if (refusedByAgent)
            agentEnv.insert(QStringLiteral("OSPRAY_LOOPBACK_REFUSE_PEER"), QStringLiteral("1"));
        AgentProcess agent(mServer, XmppFixture::linkAgent(kAccount), {}, agentEnv);
        QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
        // The stand-in plug-in of this process reads the switch when it connects a peer.
        const auto restore = qScopeGuard([] { qunsetenv("OSPRAY_LOOPBACK_REFUSE_PEER"); });
        if (!refusedByAgent)
            qputenv("OSPRAY_LOOPBACK_REFUSE_PEER", "1");
        HandlerHarness harness(recoveringWindow());
        SkvViewer::RfbHandler::Timings timings;
        timings.channelDeadline = 2000;
        harness.handler()->setTimings(timings);
        aimAt(harness, mServer, kAccount);
        harness.connectSession();
        QVERIFY(waitForState(harness, ConnectionState::Error, 15000));
        const QString message = harness.states.last().second;
        QCOMPARE(message, refusedByAgent ? QStringLiteral("The device did not open the connection in time")
                                         : QStringLiteral("The connection to the device was closed"));
        QVERIFY(waitFor([&] { return stateList(harness).count(ConnectionState::Checking) >= 2; }));
        QVERIFY(harness.stopSession());
        if (refusedByAgent)
            QVERIFY(agent.has(QStringLiteral("offer-refused")));
    }

    // A screen server that sends updates far faster than the viewer decodes,
    // while the handler's thread is busy: the channel cannot be held back, so
    // what the engine cannot take yet waits on the viewer's side. Within the
    // bound the session streams on and ends with the server's last picture;
    // a peer that gets further ahead ends it, saying so, and a new attempt follows.
    void fastServer_data()
    {
        QTest::addColumn<qint64>("maxWaiting");
        QTest::addColumn<bool>("ends");
        QTest::newRow("within the bound") << qint64(SkvViewer::DataChannelTransport::kMaxWaitingBytes) << false;
        QTest::newRow("past the bound") << kFastServerBound << true;
    }

    void fastServer()
    {
        QFETCH(qint64, maxWaiting);
        QFETCH(bool, ends);
        constexpr int w = 640;
        constexpr int h = 480;
        // More than the engine's own bound for one message, which it must not be taken for.
        const enginetest::FloodStream flood = enginetest::buildFlood(w, h, 24 * 1024 * 1024);
        QVERIFY(!flood.finalImage.isNull());
        // The hold below comes within its first updates; the rest makes the backlog.
        QVERIFY(flood.bytes.size() > kFastServerBacklog + SkvViewer::RfbEngine::kReceiveHighMark);
        const QString path = mDir.filePath(QStringLiteral("flood.bin"));
        QVERIFY(enginetest::writeFlood(flood, path));
        TestServerProcess server;
        std::unique_ptr<AgentProcess> agent;
        QVERIFY(startScreen(server, agent, QStringLiteral("flat"), QStringLiteral("640x480"), 1));
        // No time-out ticks: the held-up thread would look like a silent server.
        HandlerHarness::Options options = recoveringWindow();
        options.sessionTimerInterval = 600000;
        HandlerHarness harness(options);
        harness.handler()->setMaxWaitingBytes(maxWaiting);
        aimAt(harness, mServer, kAccount, 1);
        LogCapture log;
        harness.connectSession();
        QVERIFY(waitFor([&] { return harness.initData == 1; }, 30000));
        QVERIFY(waitFor([&] { return completedUpdates(harness.handler()) >= 1; }));
        SkvViewer::RfbHandler *handler = harness.handler();
        SkvViewer::RfbEngine *engine = handler->engine();
        WebRtcHelper *helper =
            askHandler<WebRtcHelper *>(handler, [handler] { return handler->xmppClient()->extension()->helper(); });
        QVERIFY(helper);

        const quint64 before = completedUpdates(handler);
        // The engine is held up in the middle of its handling, as by a long
        // decode: at the end of a flood update with more of the flood behind
        // it (on the signal the window's view wakes on, on the engine's
        // thread), until the backlog has come off the channel. Its slice is
        // used up then, so it goes on with the rest on a later turn of its
        // thread, behind the delivery of the backlog: the engine takes it in
        // up to its high mark and the rest waits in the transport, however
        // fast the engine decodes. The hold ends early when the test gives up.
        enum Hold { Waiting, Held, Released };
        auto hold = std::make_shared<std::atomic<int>>(Waiting);
        auto release = std::make_shared<std::atomic<bool>>(false);
        const auto releaseOnExit = qScopeGuard([release] { *release = true; });
        connect(
            engine, &SkvViewer::RfbEngine::signalUpdateCompleted, engine,
            [engine, helper, before, hold, release](quint64 count) {
                if (count <= before || hold->load() != Waiting || release->load() || engine->bufferedBytes() == 0)
                    return;
                *hold = Held;
                QElapsedTimer held;
                held.start();
                while (!release->load()
                       && (helper->pendingReceivedBytes() <= kFastServerBacklog
                           || held.elapsed() < SkvViewer::RfbEngine::kDecodeSliceMs))
                    QThread::msleep(5);
                if (!release->load())
                    *hold = Released;
            },
            Qt::DirectConnection);
        QVERIFY(server.command(QStringLiteral("send-file ") + path, 120000));
        QVERIFY2(waitFor([&] { return hold->load() == Released; }, 120000),
                 hold->load() == Waiting ? "the engine was not held up" : "the flood did not come off the channel");
        if (ends) {
            QVERIFY(waitFor([&] { return harness.reconnects() >= 1; }, 120000));
            QVERIFY(log.contains(QStringLiteral("More than 8388608 bytes of server data wait on the data channel: "
                                                "the device sends faster than the viewer decodes")));
            QVERIFY(waitFor([&] { return harness.initData == 2; }, 60000));
        } else {
            QVERIFY(waitFor([&] { return completedUpdates(handler) >= before + quint64(flood.updates); }, 120000));
            QCOMPARE(harness.reconnects(), 0);
            QCOMPARE(testsupport::differingPixels(flood.finalImage, harness.image()), qint64(0));
            QVERIFY(!log.all().contains(QStringLiteral("bytes of server data")));
        }
        QVERIFY(harness.stopSession());
    }

    // The agent drops the channel right behind a burst of updates that the
    // viewer has not taken yet (its thread was busy, as by a long decode;
    // more than the engine takes at once, so part of it waits in the
    // transport): every update of the burst is still decoded into the
    // framebuffer, on workers or in order, before the loss is reported, and
    // the loss asks for one reconnection, which streams again.
    void lossBehindABurst_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("in order") << 0;
        QTest::newRow("on workers") << 2;
    }

    void lossBehindABurst()
    {
        QFETCH(int, workers);
        constexpr int w = 640;
        constexpr int h = 480;
        constexpr int updates = 24;
        const QByteArray burst = enginetest::noiseUpdates(w, h, updates);
        QVERIFY(burst.size() > SkvViewer::RfbEngine::kReceiveHighMark);
        enginetest::Engine reference;
        enginetest::feed(reference.handler, enginetest::serverHandshake(w, h) + burst, 0);
        QCOMPARE(reference.handler.completedUpdates(), quint64(updates));
        const QString path = mDir.filePath(QStringLiteral("burst.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(burst) == burst.size());
        file.close();
        TestServerProcess server;
        std::unique_ptr<AgentProcess> agent;
        QVERIFY(startScreen(server, agent, QStringLiteral("flat"), QStringLiteral("640x480"), 1));
        HandlerHarness::Options options = recoveringWindow();
        options.sessionTimerInterval = 600000;
        HandlerHarness harness(options);
        aimAt(harness, mServer, kAccount, 1);
        // What the engine has done when it asks for the reconnection (the
        // window's stop that follows releases the framebuffer).
        SkvViewer::RfbEngine *engine = harness.handler()->engine();
        RfbFrameBuffer *frameBuffer = &harness.frameBuffer();
        struct AtLoss
        {
            std::atomic<int> asked{0};
            quint64 decoded = 0;
            quint64 parallel = 0;
            QImage image;
        };
        auto atLoss = std::make_shared<AtLoss>();
        connect(
            engine, &SkvViewer::RfbEngine::signalReConnect, engine,
            [engine, frameBuffer, atLoss] {
                if (atLoss->asked.load() == 0) {
                    atLoss->decoded = engine->completedUpdates();
                    atLoss->parallel = engine->parallelRectangles();
                    atLoss->image = SkvViewer::RfbFrameBufferImage::toImage(*frameBuffer);
                }
                ++atLoss->asked;
            },
            Qt::DirectConnection);
        harness.connectSession();
        QVERIFY(waitFor([&] { return harness.initData == 1; }, 30000));
        QVERIFY(waitFor([&] { return completedUpdates(harness.handler()) >= 1; }));
        SkvViewer::RfbHandler *handler = harness.handler();
        QVERIFY(askHandler<bool>(handler, [handler, workers] {
            handler->engine()->setDecodeWorkers(workers);
            return true;
        }));
        WebRtcHelper *helper =
            askHandler<WebRtcHelper *>(handler, [handler] { return handler->xmppClient()->extension()->helper(); });
        QVERIFY(helper);
        const QString peer = askHandler<QString>(handler, [handler] { return handler->xmppClient()->peerJid(); });
        const QString label = askHandler<QString>(handler, [handler] { return handler->xmppClient()->channelLabel(); });
        QVERIFY(helper->isChannelConnected(peer, label));
        const quint64 before = completedUpdates(handler);

        auto held = std::make_shared<std::atomic<bool>>(false);
        auto release = std::make_shared<std::atomic<bool>>(false);
        const auto letGo = qScopeGuard([release] { *release = true; });
        QMetaObject::invokeMethod(
            handler,
            [held, release] {
                *held = true;
                QDeadlineTimer deadline(60000);
                while (!*release && !deadline.hasExpired())
                    QThread::msleep(5);
            },
            Qt::QueuedConnection);
        QVERIFY(waitFor([&] { return held->load(); }));
        QVERIFY(server.command(QStringLiteral("send-file ") + path, 120000));
        QVERIFY(waitFor([&] { return helper->pendingReceivedBytes() >= burst.size(); }, 60000));
        agent->command("drop");
        QVERIFY(agent->waitCount(QStringLiteral("dropped"), 1));
        // The viewer's end has seen the loss: it waits behind the burst.
        QVERIFY(waitFor([&] { return !helper->isChannelConnected(peer, label); }));
        *release = true;

        QVERIFY(waitFor([&] { return atLoss->asked.load() >= 1; }, 60000));
        QCOMPARE(atLoss->decoded, before + quint64(updates));
        QCOMPARE(testsupport::differingPixels(reference.image(), atLoss->image), qint64(0));
        QCOMPARE(atLoss->parallel > 0, workers > 0);
        QVERIFY(waitFor([&] { return harness.initData == 2; }, 30000));
        QCOMPARE(atLoss->asked.load(), 1);
        QCOMPARE(harness.reconnects(), 1);
        QVERIFY(harness.stopSession());
    }

private:
    // The test server showing scene at size, and an agent speaking the
    // channel protocol that bridges it, signed in.
    bool startScreen(TestServerProcess &server, std::unique_ptr<AgentProcess> &agent, const QString &scene,
                     const QString &size, int protocol)
    {
        if (!server.start({QStringLiteral("--scene"), scene, QStringLiteral("--size"), size}))
            return false;
        agent = std::make_unique<AgentProcess>(mServer, XmppFixture::linkAgent(kAccount),
                                               QStringList{QStringLiteral("--protocol"), QString::number(protocol),
                                                           QStringLiteral("--rfb-port"), QString::number(server.port())});
        return !agent->waitLine(QStringLiteral("signed-in")).isEmpty();
    }

    XmppFixture mServer;
    QTemporaryDir mDir;
};

OSPRAY_TEST_MAIN(TestSessionRecovery)
#include "tst_sessionrecovery.moc"
