/*
 * Runs the viewer's signalling session end to end against an agent simulator process and the
 * server that the fixture describes. Each test starts an AgentProcess whose options choose how it
 * answers, and waits for its "signed-in" line. It then signs a viewer in and drives the ping peer
 * check, channel opening, data transfer or shutdown through XmppClient and its extension's helper.
 * Results come from QSignalSpy captures of XmppClient signals and from the lines the agent prints.
 * The helpers must run in the order signIn, passPeerCheck, openChannel, which is the order
 * signInWithChannel uses.
 */
#include "TestMain.h"

#include "AgentProcess.h"
#include "LogCapture.h"
#include "SessionAccount.h"
#include "XmppFixture.h"

#include "signalling/RtcIq.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppClient.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <QXmppClient.h>

#include <memory>

using testsupport::LogCapture;

namespace {

// The device agent simulator as agent5 of the fixture.
class AgentProcess : public testsupport::AgentProcess
{
public:
    // The simulator always signs in as fixture agent 5; extra carries the per-test options such as
    // --answer, --pong-version or --rfb-port.
    AgentProcess(const testsupport::XmppFixture &server, const QStringList &extra)
        : testsupport::AgentProcess(server, testsupport::XmppFixture::agent(5), extra)
    {
    }
};

// The RFB server the agent bridges to.
class RfbServer : public QObject
{
public:
    RfbServer()
    {
        mServer.listen(QHostAddress::LocalHost, 0);
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // Only the most recent connection is kept, so dataChannel relies on the agent opening
            // exactly one bridge.
            socket = mServer.nextPendingConnection();
            // Bytes are appended in arrival order, so received grows until it matches the whole
            // upload and can then be compared byte for byte.
            connect(socket, &QTcpSocket::readyRead, this, [this] { received += socket->readAll(); });
        });
    }
    quint16 port() const { return mServer.serverPort(); }

    // Stays null until the agent connects; dataChannel polls it with QTRY_VERIFY before it writes
    // anything.
    QTcpSocket *socket = nullptr;
    QByteArray received;

private:
    QTcpServer mServer;
};

// Byte i is (i*131+seed)>>3 cut to a char. With seed 1 that gives 0 at i=0 and 16 at i=1 (132>>3).
// Neighbouring bytes always differ by 16 or 17, so a lost, doubled or shifted piece fails the
// final comparison, and seeds 1 and 7 keep the two directions apart.
QByteArray pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 131 + seed) >> 3);
    return data;
}

} // namespace

// The signalling end to end: the viewer's session and WebRTC helper against
// the agent simulator through the fixture's prosody.
class TestWebRtcSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void peerCheck_data();
    void peerCheck();
    void agentOffline();
    void pingTimeout();
    void openingAndStar_data();
    void openingAndStar();
    void dataChannel_data();
    void dataChannel();
    void strangerIsIgnored();
    void agentCommands();
    void stopReachesTheAgentBeforeSignOut();
    void createDestroyDuringHandshake();

private:
    // Returns null when any step fails, so each test can QVERIFY the pointer before using it.
    std::unique_ptr<XmppClient> signIn(const QStringList &arguments = {});
    bool passPeerCheck(XmppClient *session);
    bool openChannel(XmppClient *session);
    // Signed in, peer checked and channel open; null when a step failed.
    std::unique_ptr<XmppClient> signInWithChannel();

    // Loaded once in initTestCase and shared by every test; each test starts its own agent process
    // against it.
    testsupport::XmppFixture mServer;
    QString mAgentJid;
};

void TestWebRtcSession::initTestCase()
{
    mServer = testsupport::XmppFixture::load();
    // If initTestCase fails, QtTest runs none of the other tests, so a missing fixture stops the
    // run here.
    QVERIFY2(mServer.isValid(), qPrintable(mServer.errorString()));
    QVERIFY(mServer.trustCa());
    // Full address with the "/windows" resource; peerCheck cuts it at the first '/' to compare
    // against the bare address that the signal reports.
    mAgentJid = testsupport::XmppFixture::agent(5) + QLatin1Char('@') + mServer.secureDomain + QStringLiteral("/windows");
}

std::unique_ptr<XmppClient> TestWebRtcSession::signIn(const QStringList &arguments)
{
    // Arguments start with "ospray session"; callers append options such as "-p 1" to choose the
    // protocol version.
    auto session = std::make_unique<XmppClient>(QStringList{QStringLiteral("ospray"), QStringLiteral("session")} + arguments);
    const XmppConnectionData data = testsupport::connectionDataFor(mServer, testsupport::XmppFixture::viewer(5));
    QSignalSpy connected(session.get(), &XmppClient::xmppConnected);
    session->connectToServer(data);
    // A 10 s wait for xmppConnected; on time-out the unique_ptr is dropped and the session
    // destroyed.
    if (!connected.wait(10000))
        return nullptr;
    return session;
}

bool TestWebRtcSession::passPeerCheck(XmppClient *session)
{
    QSignalSpy checked(session, &XmppClient::peerCheckSuccess);
    // The ping time-out of 20000 ms is longer than the 10 s wait, so an agent that never answers
    // makes this return false instead of reporting PingTimeout.
    session->extension()->helper()->sendPing(mAgentJid, 20000);
    if (!checked.wait(10000))
        return false;
    // Argument 1 of peerCheckSuccess is the XmppPingCheckResult; only PingOk lets the caller go on
    // to open a channel.
    return checked.at(0).at(1).value<XmppPingCheckResult>() == XmppPingCheckResult::PingOk;
}

std::unique_ptr<XmppClient> TestWebRtcSession::signInWithChannel()
{
    auto session = signIn();
    // The steps short-circuit: the first failure returns null, and the partly set up session is
    // destroyed on the way out.
    if (!session || !passPeerCheck(session.get()) || !openChannel(session.get()))
        return nullptr;
    return session;
}

bool TestWebRtcSession::openChannel(XmppClient *session)
{
    // The spy exists before startChannelConnection, so a channelConnected emitted quickly cannot
    // be missed.
    QSignalSpy connected(session, &XmppClient::channelConnected);
    session->setPeerJid(mAgentJid);
    // Both the session and the helper are given the peer before the connection starts.
    session->extension()->helper()->setPeer(mAgentJid);
    // A false return means the connection was not started, so there is nothing to wait for.
    if (!session->extension()->startChannelConnection())
        return false;
    return connected.wait(10000);
}

void TestWebRtcSession::peerCheck_data()
{
    // Each row pairs agent options with the result the viewer must report. The "--as-error" rows
    // check that the same answer maps to the same result whether it comes back as a result IQ or
    // as an error IQ.
    QTest::addColumn<QStringList>("agentArguments");
    QTest::addColumn<XmppPingCheckResult>("result");
    QTest::newRow("pong") << QStringList() << XmppPingCheckResult::PingOk;
    QTest::newRow("busy as result") << QStringList{QStringLiteral("--answer"), QStringLiteral("busy")}
                                    << XmppPingCheckResult::BusyError;
    QTest::newRow("busy as error") << QStringList{QStringLiteral("--answer"), QStringLiteral("busy"), QStringLiteral("--as-error")}
                                   << XmppPingCheckResult::BusyError;
    QTest::newRow("autherr as result") << QStringList{QStringLiteral("--answer"), QStringLiteral("autherr")}
                                       << XmppPingCheckResult::AuthError;
    QTest::newRow("autherr as error")
        << QStringList{QStringLiteral("--answer"), QStringLiteral("autherr"), QStringLiteral("--as-error")}
        << XmppPingCheckResult::AuthError;
    QTest::newRow("deny as result") << QStringList{QStringLiteral("--answer"), QStringLiteral("deny")}
                                    << XmppPingCheckResult::AccessDenied;
    QTest::newRow("deny as error") << QStringList{QStringLiteral("--answer"), QStringLiteral("deny"), QStringLiteral("--as-error")}
                                   << XmppPingCheckResult::AccessDenied;
    QTest::newRow("xmpp error") << QStringList{QStringLiteral("--answer"), QStringLiteral("error")}
                                << XmppPingCheckResult::AnyErrorAnswer;
}

void TestWebRtcSession::peerCheck()
{
    QFETCH(QStringList, agentArguments);
    QFETCH(XmppPingCheckResult, result);
    AgentProcess agent(mServer, agentArguments);
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    auto session = signIn();
    QVERIFY(session);
    QSignalSpy checked(session.get(), &XmppClient::peerCheckSuccess);
    // The 1000 ms ping time-out is short enough that a stray second report would arrive within the
    // later 1200 ms wait.
    session->extension()->helper()->sendPing(mAgentJid, 1000);
    QVERIFY(checked.wait(10000));
    QCOMPARE(checked.at(0).at(0).toString(), mAgentJid.left(mAgentJid.indexOf(QLatin1Char('/'))));
    QCOMPARE(checked.at(0).at(1).value<XmppPingCheckResult>(), result);
    // One check, one result: no time-out follows.
    QVERIFY(!checked.wait(1200));
    // The agent logs each ping it receives, and the body it saw must carry the "orvo_user" key.
    QVERIFY(agent.waitLine(QStringLiteral("ping from ")).contains(QStringLiteral("\"orvo_user\"")));
}

void TestWebRtcSession::agentOffline()
{
    // No agent process is running, so the answer that arrives is expected to be
    // XmppServiceUnavailable, reported once only.
    auto session = signIn();
    QVERIFY(session);
    QSignalSpy checked(session.get(), &XmppClient::peerCheckSuccess);
    session->extension()->helper()->sendPing(mAgentJid, 1000);
    QVERIFY(checked.wait(10000));
    QCOMPARE(checked.at(0).at(1).value<XmppPingCheckResult>(), XmppPingCheckResult::XmppServiceUnavailable);
    QVERIFY(!checked.wait(1200));
}

void TestWebRtcSession::pingTimeout()
{
    // With "silence" the agent never answers, so only the helper's own 500 ms time-out can produce
    // a result.
    AgentProcess agent(mServer, {QStringLiteral("--answer"), QStringLiteral("silence")});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    auto session = signIn();
    QVERIFY(session);
    QSignalSpy checked(session.get(), &XmppClient::peerCheckSuccess);
    QElapsedTimer clock;
    clock.start();
    session->extension()->helper()->sendPing(mAgentJid, 500);
    QVERIFY(checked.wait(10000));
    // 450 rather than 500 leaves room for timer coarseness while still proving that the result
    // waited for the time-out.
    QVERIFY(clock.elapsed() >= 450);
    QCOMPARE(checked.at(0).at(1).value<XmppPingCheckResult>(), XmppPingCheckResult::PingTimeout);
}

void TestWebRtcSession::openingAndStar_data()
{
    // The rows map agent versions to expected behaviour. 6.41.9 gets the "usr" command and a
    // delayed "star", 6.42 gets "usr" but an immediate "star", and 6.43 gets neither.
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("usr");
    QTest::addColumn<bool>("starDelayed");
    QTest::newRow("6.41.9") << "6.41.9" << true << true;
    QTest::newRow("6.42") << "6.42" << true << false;
    QTest::newRow("6.43") << "6.43" << false << false;
}

void TestWebRtcSession::openingAndStar()
{
    QFETCH(QString, version);
    QFETCH(bool, usr);
    QFETCH(bool, starDelayed);
    AgentProcess agent(mServer, {QStringLiteral("--pong-version"), version});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    auto session = signIn();
    QVERIFY(session);
    // Set before the peer check and channel opening, so the "usr operator" line can appear once
    // the channel opens.
    session->extension()->helper()->setUserName(QStringLiteral("operator"));
    QVERIFY(passPeerCheck(session.get()));
    QVERIFY(openChannel(session.get()));
    QVERIFY(!agent.waitLine(QStringLiteral("channel-open")).isEmpty());
    // The agent's lines are awaited in order: channel-open, then sett, then cred; "usr" is only
    // checked for presence through has().
    QVERIFY(!agent.waitLine(QStringLiteral("sett ")).isEmpty());
    QCOMPARE(agent.has(QStringLiteral("usr operator")), usr);
    // waitLine returns the whole line, so this also checks that the cred body is exactly "{}".
    QCOMPARE(agent.waitLine(QStringLiteral("cred ")), QStringLiteral("cred {}"));

    QElapsedTimer clock;
    clock.start();
    session->extension()->helper()->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), 5910);
    QCOMPARE(agent.waitLine(QStringLiteral("star ")), QStringLiteral("star 127.0.0.1:5910"));
    // 1400 ms is the threshold that separates a delayed "star" from an immediate one; the elapsed
    // time is printed on failure.
    if (starDelayed)
        QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
    else
        QVERIFY2(clock.elapsed() < 1400, qPrintable(QString::number(clock.elapsed())));
}

void TestWebRtcSession::dataChannel_data()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("protocol 0") << 0;
    QTest::newRow("protocol 1") << 1;
}

void TestWebRtcSession::dataChannel()
{
    QFETCH(int, protocol);
    RfbServer rfb;
    // The agent gets the same protocol as the viewer and the port of the local RFB server to
    // bridge to.
    AgentProcess agent(mServer, {QStringLiteral("--protocol"), QString::number(protocol), QStringLiteral("--rfb-port"),
                                 QString::number(rfb.port())});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    auto session = signIn({QStringLiteral("-p"), QString::number(protocol)});
    QVERIFY(session);
    // Confirms that the "-p" option given to signIn set the session's protocol version before any
    // traffic flows.
    QCOMPARE(int(session->protocolVersion()), protocol);
    QVERIFY(passPeerCheck(session.get()));
    QVERIFY(openChannel(session.get()));

    QSignalSpy stats(session.get(), &XmppClient::statsNotify);
    session->requestChannelStats();
    QVERIFY(stats.wait());
    // The stats arrive as JSON; googWritable on googCandidatePair must be true before any payload
    // is sent.
    const QJsonObject pair = stats.at(0).at(0).toJsonObject().value(QStringLiteral("googCandidatePair")).toObject();
    QCOMPARE(pair.value(QStringLiteral("googWritable")).toBool(), true);

    session->extension()->helper()->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), 5910);
    // Waits until the agent reports that it has bridged to rfb, then polls until the server side
    // socket exists.
    QVERIFY(!agent.waitLine(QStringLiteral("rfb-connected")).isEmpty());
    QTRY_VERIFY(rfb.socket);

    // Server to viewer: 1 MiB in whatever pieces the agent reads.
    const QByteArray down = pattern(1024 * 1024, 1);
    QByteArray atViewer;
    // The lambda captures atViewer by reference and collects each chunk the session hands up, in
    // order.
    connect(session.get(), &XmppClient::channelPayloadReceivedRfbData, this, [&](const QByteArray &bytes) { atViewer += bytes; });
    rfb.socket->write(down);
    // The size is reached only when every byte has arrived, with a 20 s allowance for 1 MiB.
    QTRY_COMPARE_WITH_TIMEOUT(atViewer.size(), down.size(), 20000);
    QCOMPARE(atViewer, down);

    // Viewer to server: 1 MiB cut into pieces of at most 16384 bytes.
    const QByteArray up = pattern(1024 * 1024, 7);
    // Assuming kMaxPieceSize is 16384, as the comment above states, 1048576 bytes take 64
    // sendRfbData calls, and each one must be accepted.
    for (int offset = 0; offset < up.size(); offset += WebRtcHelper::kMaxPieceSize)
        QVERIFY(session->sendRfbData(up.mid(offset, WebRtcHelper::kMaxPieceSize)));
    QTRY_COMPARE_WITH_TIMEOUT(rfb.received.size(), up.size(), 20000);
    QCOMPARE(rfb.received, up);
}

void TestWebRtcSession::strangerIsIgnored()
{
    // A plain agent; the test needs the channel open before the stranger sends anything.
    AgentProcess agent(mServer, {});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    auto session = signInWithChannel();
    QVERIFY(session);

    // A stranger account that knows the viewer's address.
    QXmppClient stranger;
    QXmppConfiguration config;
    config.setHost(mServer.host);
    config.setPort(mServer.port);
    config.setDomain(mServer.secureDomain);
    config.setUser(testsupport::XmppFixture::stranger());
    config.setPassword(mServer.password);
    config.setResource(QStringLiteral("tst_webrtcsession"));
    // Reconnection is off, so the stranger does not come back on its own while the test is being
    // torn down.
    config.setAutoReconnectionEnabled(false);
    QSignalSpy strangerIn(&stranger, &QXmppClient::connected);
    stranger.connectToServer(config);
    QVERIFY(strangerIn.wait(10000));

    QSignalSpy closeAll(session.get(), &XmppClient::closeAll);
    QSignalSpy errors(session.get(), &XmppClient::webRtcError);
    LogCapture log;
    // The stanzas go to the viewer's full address, exactly as the agent's own would.
    const QString viewerJid = session->client()->configuration().jid();
    // Six commands that carry meaning when the agent sends them; coming from an account that is
    // not the peer, none of them may have any effect.
    for (const QString &name : {QStringLiteral("stop"), QStringLiteral("busy"), QStringLiteral("skv_socket_error"),
                                QStringLiteral("action"), QStringLiteral("cred"), QStringLiteral("sdp3")}) {
        RtcIq iq(QXmppIq::Get);
        iq.setTo(viewerJid);
        iq.setCommand(name);
        iq.setBody(QStringLiteral("{}"));
        stranger.sendPacket(iq);
    }
    // The agent's own stop still works, and comes after the stranger's stanzas.
    agent.command("stop");
    // Exactly one closeAll with no webRtcError shows that the stranger's stop, busy and
    // skv_socket_error were ignored. The channel still counting as connected shows that the other
    // commands changed nothing either.
    QVERIFY(closeAll.wait(10000));
    QCOMPARE(closeAll.count(), 1);
    QCOMPARE(errors.count(), 0);
    QVERIFY(session->extension()->helper()->isChannelConnected(mAgentJid, session->channelLabel()));
}

void TestWebRtcSession::agentCommands()
{
    AgentProcess agent(mServer, {});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    auto session = signInWithChannel();
    QVERIFY(session);
    // The peer address is set again before the agent's commands are sent.
    session->setPeerJid(mAgentJid);
    QSignalSpy errors(session.get(), &XmppClient::webRtcError);
    agent.command("skv_socket_error");
    QVERIFY(errors.wait(10000));
    // Argument 0 of webRtcError names the error; the agent's "busy" surfaces as "peer_is_busy".
    QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("skv_socket_error"));
    agent.command("busy");
    QVERIFY(errors.wait(10000));
    QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("peer_is_busy"));
    // A busy peer is told to stop.
    QVERIFY(!agent.waitLine(QStringLiteral("stop from ")).isEmpty());
}

void TestWebRtcSession::stopReachesTheAgentBeforeSignOut()
{
    AgentProcess agent(mServer, {});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    auto session = signInWithChannel();
    QVERIFY(session);
    // As the RFB handler ends its thread: stop, then the session goes at once.
    session->extension()->stopChannelConnection(mAgentJid);
    // The session is destroyed right after the stop call, yet the agent must still log "stop
    // from", so the stop has to be sent before the session goes.
    session.reset();
    QVERIFY(!agent.waitLine(QStringLiteral("stop from ")).isEmpty());
}

void TestWebRtcSession::createDestroyDuringHandshake()
{
    AgentProcess agent(mServer, {});
    QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
    // Twenty cycles alternate protocols 0 and 1 through cycle%2. Through cycle%4 they tear down at
    // different points: 0 right after the ping, 1 right after the channel starts, 2 after waiting
    // cycle*5 ms (10, 30, 50, 70, 90), and 3 after connecting, sending star and asking for stats.
    for (int cycle = 0; cycle < 20; ++cycle) {
        auto session = signIn({QStringLiteral("-p"), QString::number(cycle % 2)});
        QVERIFY(session);
        WebRtcHelper *helper = session->extension()->helper();
        QSignalSpy checked(session.get(), &XmppClient::peerCheckSuccess);
        helper->sendPing(mAgentJid, 20000);
        if (cycle % 4 != 0) {
            QVERIFY(checked.wait(10000));
            session->setPeerJid(mAgentJid);
            helper->setPeer(mAgentJid);
            session->extension()->startChannelConnection();
            if (cycle % 4 == 2)
                QTest::qWait(cycle * 5);
            if (cycle % 4 == 3) {
                QSignalSpy connected(session.get(), &XmppClient::channelConnected);
                QVERIFY(connected.wait(10000));
                helper->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), 5910);
                session->requestChannelStats();
            }
        }
        // Every cycle ends with stop and then destruction while replies may still be in flight;
        // the test passes if this neither crashes nor hangs.
        session->extension()->stopChannelConnection(mAgentJid);
        session.reset();
    }
}

OSPRAY_TEST_GUILESS_MAIN(TestWebRtcSession)
#include "tst_webrtcsession.moc"
