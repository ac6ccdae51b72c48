// Around a running session: curtain requests and the agent's answers, the
// agent's "stop", and the data-channel diagnostics (the pinger's type-2
// packets under protocol 1 and none under protocol 0, the checker's samples).
#include "AgentProcess.h"
#include "SessionAccount.h"
#include "SessionTestSupport.h"
#include "TestMain.h"
#include "XmppFixture.h"

#include "signalling/DataChannelPinger.h"
#include "signalling/DebugEnvChecker.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/XmppClient.h"

#include <QJsonDocument>
#include <QtTest>

using namespace sessiontest;
using testsupport::AgentProcess;
using testsupport::TestServerProcess;
using testsupport::XmppFixture;

namespace {

constexpr int kAccount = 4;

// A streaming session of the handler on its thread, for the tests below.
struct Session
{
    Session(const XmppFixture &fixture, int protocol, const QStringList &agentArguments = {})
    {
        server.start({QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--size"),
                      QStringLiteral("320x200")});
        agent = std::make_unique<AgentProcess>(
            fixture, XmppFixture::linkAgent(kAccount),
            QStringList{QStringLiteral("--protocol"), QString::number(protocol), QStringLiteral("--rfb-port"),
                        QString::number(server.port()), QStringLiteral("--print-channel")}
                + agentArguments);
        HandlerHarness::Options options;
        options.reactToStates = false;
        harness = std::make_unique<HandlerHarness>(options);
        aimAt(*harness, fixture, kAccount, protocol);
        harness->setOrvoUser(QStringLiteral("operator"));
    }

    bool start()
    {
        if (agent->waitLine(QStringLiteral("signed-in")).isEmpty())
            return false;
        harness->connectSession();
        return waitFor([this] { return harness->initData == 1; }, 30000);
    }

    WebRtcHelper *helper() const
    {
        SkvViewer::RfbHandler *handler = harness->handler();
        return askHandler<WebRtcHelper *>(handler,
                                          [handler] { return handler->xmppClient()->extension()->helper(); });
    }

    TestServerProcess server;
    std::unique_ptr<AgentProcess> agent;
    std::unique_ptr<HandlerHarness> harness;
};

} // namespace

class TestSessionDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nxmpp.debug=false"));
        const QString error = prepareSessionTest(&mServer, kAccount);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Each answer of the agent maps to its result code; an answer without a
    // result reaches nobody.
    void curtainAnswers()
    {
        Session s(mServer, 0);
        QVERIFY(s.start());
        const struct
        {
            const char *result;
            bool activate;
            int code;
        } rows[] = {
            {"ok", true, 0},          {"in_progres", true, 1}, {"denied", false, -2},
            {"not_supported", true, -3}, {"busy", false, -1},
        };
        int requests = 0;
        for (const auto &row : rows) {
            s.agent->command(QByteArray("action-result ") + row.result);
            QVERIFY(s.agent->waitCount(QStringLiteral("action-result set"), ++requests));
            emit s.harness->signalActivateCurtainMode(row.activate);
            QVERIFY(waitFor([&] { return s.harness->curtainAnswers.size() == requests; }));
            QCOMPARE(s.harness->curtainAnswers.last(), qMakePair(row.activate, row.code));
        }
        // The request the agent saw.
        const QString request = s.agent->waitLine(QStringLiteral("action get "));
        const QJsonObject body = QJsonDocument::fromJson(request.mid(11).toUtf8()).object();
        QCOMPARE(body.value(QStringLiteral("action")).toString(), QStringLiteral("curtain_activate"));
        QCOMPARE(body.value(QStringLiteral("orvo_user")).toString(), QStringLiteral("operator"));

        s.agent->command("action-result -");
        QVERIFY(s.agent->waitCount(QStringLiteral("action-result set"), ++requests));
        emit s.harness->signalActivateCurtainMode(true);
        QVERIFY(s.agent->waitCount(QStringLiteral("action get "), requests));
        QTest::qWait(300);
        QCOMPARE(s.harness->curtainAnswers.size(), requests - 1);

        // The agent's "stop" closes the window.
        s.agent->command("stop");
        QVERIFY(waitFor([&] { return s.harness->closeAll == 1; }));
    }

    void pinger_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::newRow("protocol 1") << 1;
        QTest::newRow("protocol 0") << 0;
    }

    void pinger()
    {
        QFETCH(int, protocol);
        Session s(mServer, protocol);
        QVERIFY(s.start());
        WebRtcHelper *helper = s.helper();
        QVERIFY(helper);
        const QString ping = QStringLiteral("channel-message type=2 ");

        QElapsedTimer clock;
        clock.start();
        DataChannelPinger pinger(helper);
        // Started twice, and once from another thread: one timer, the caller's interval.
        pinger.start(100);
        pinger.start(100);
        QThread *other = QThread::create([&pinger] { pinger.start(60); });
        other->start();
        QVERIFY(other->wait(5000));
        delete other;
        QTRY_COMPARE(pinger.interval(), 60);
        QTest::qWait(900);
        if (protocol == 0) {
            QCOMPARE(pinger.sentCount(), quint64(0));
            // A ping packet is 23 bytes; no client message of the stream has that size.
            QCOMPARE(s.agent->count(QStringLiteral("channel-message raw bytes=23")), 0);
            QVERIFY(pinger.isRunning());
            return;
        }
        QVERIFY(s.agent->waitCount(ping, 5));
        const qint64 elapsed = clock.elapsed();
        const quint64 sent = pinger.sentCount();
        // One timer at 60 ms: about elapsed / 60 pings, not two or three times as many.
        QVERIFY2(sent >= 5 && sent <= quint64(elapsed / 60 + 3), qPrintable(QString::number(sent)));
        QVERIFY(pinger.lastSequence() > 0 || sent == 1);
        pinger.stop();
        QTest::qWait(200);
        const int received = s.agent->count(ping);
        QTest::qWait(300);
        QCOMPARE(s.agent->count(ping), received);

        // The helper goes with the session: the pinger stops by itself.
        pinger.start(50);
        QVERIFY(s.harness->stopSession());
        QTRY_VERIFY(!pinger.isRunning());
    }

    void checker()
    {
        Session s(mServer, 1);
        QVERIFY(s.start());
        WebRtcHelper *helper = s.helper();
        DebugEnvChecker checker(helper);
        checker.start();
        QTRY_VERIFY(checker.isWatching());
        QTRY_VERIFY_WITH_TIMEOUT(checker.mainLoopTicks() > 10, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(checker.lastStats().contains(QStringLiteral("googCandidatePair")), 5000);
        s.agent->command("drop");
        QTRY_COMPARE_WITH_TIMEOUT(checker.channelLosses(), quint64(1), 5000);
        QVERIFY(!checker.channelUp());
        checker.stop();
        QVERIFY(!checker.isWatching());
        const int ticks = checker.mainLoopTicks();
        QTest::qWait(100);
        QCOMPARE(checker.mainLoopTicks(), ticks);
        QVERIFY(s.harness->stopSession());
    }

    // A stop from another thread while the checker's own thread does not run
    // returns at once instead of waiting for an answer that cannot come.
    void checkerStopWithoutItsThread()
    {
        QThread idle;
        DebugEnvChecker checker(nullptr);
        checker.moveToThread(&idle);
        QElapsedTimer clock;
        clock.start();
        checker.stop();
        QVERIFY(clock.elapsed() < 1000);
    }

private:
    XmppFixture mServer;
};

OSPRAY_TEST_MAIN(TestSessionDiagnostics)
#include "tst_sessiondiagnostics.moc"
