/*
 * Exercises the viewer's signalling extension end to end through the fixture's server, with the
 * viewer's XmppClient and plain library clients signed in as the agent and as a stranger. Each
 * plain client carries an IqRecorder, and waitForIq picks a recorded IQ out by id even when late
 * answers of earlier steps arrive in between. initTestCase signs everyone in once and installs an
 * answer handler that appends each answer to mAnswers and returns mConsume; init resets both
 * before every test. Where no IQ comes back to wait on, a test calls sync, which sends a marker
 * message after the stanza under test and waits for a message at the viewer.
 */
#include "TestMain.h"

#include "LogCapture.h"
#include "XmppFixture.h"

#include "signalling/RtcIq.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/XmppClient.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QXmppClient.h>
#include <QXmppClientExtension.h>
#include <QXmppConfiguration.h>
#include <QXmppElement.h>
#include <QXmppMessage.h>

#include <memory>

using testsupport::LogCapture;

namespace {

// Records every IQ that reaches a plain client (agent or stranger).
class IqRecorder : public QXmppClientExtension
{
    Q_OBJECT
public:
    // Emits iqReceived for every IQ of any type before deciding whether to claim it, so a spy sees
    // answers and errors as well as requests. Only signalling IQs are claimed by returning true;
    // any other IQ is left to the library.
    bool handleStanza(const QDomElement &stanza) override
    {
        // Messages and presences are neither recorded nor claimed.
        if (stanza.tagName() != QLatin1String("iq"))
            return false;
        emit iqReceived(stanza.attribute(QStringLiteral("id")), stanza.attribute(QStringLiteral("type")),
                        stanza.attribute(QStringLiteral("from")));
        // Take requests too, so that the library sends nothing back itself.
        return RtcIq::isRtcIq(stanza);
    }
signals:
    // The arguments come in the order waitForIq reads them: index 0 is the id, index 1 the type,
    // index 2 the sender.
    void iqReceived(const QString &id, const QString &type, const QString &from);
};

// An IQ with an <rtc> child in a namespace that is not the signalling one.
class ForeignIq : public QXmppIq
{
protected:
    // Writes an <rtc command='ping'> child that looks like a signalling request in everything but
    // its namespace, so the test shows the extension matches on the namespace and not on the tag
    // name alone.
    void toXmlElementFromChild(QXmlStreamWriter *writer) const override
    {
        writer->writeStartElement(QStringLiteral("rtc"));
        // Declaring xmlns as an attribute gives the child its own default namespace instead of the
        // IQ's.
        writer->writeAttribute(QStringLiteral("xmlns"), QStringLiteral("urn:other"));
        writer->writeAttribute(QStringLiteral("command"), QStringLiteral("ping"));
        writer->writeEndElement();
    }
};

// The first IQ with the given id that the spy has recorded or records
// within the time-out: "" when none came. Other IQs (late answers of an
// earlier step) may arrive in between.
QString waitForIq(QSignalSpy &iqs, const QString &id, int timeout = 10000)
{
    QElapsedTimer clock;
    clock.start();
    // `seen` survives each wait, so every pass scans only the records added since the last one and
    // none is compared twice.
    for (int seen = 0;; ) {
        for (; seen < iqs.count(); ++seen) {
            if (iqs.at(seen).at(0).toString() == id)
                return iqs.at(seen).at(1).toString();
        }
        // The time left is recomputed on each pass: with the default 10000 ms and 7500 ms gone,
        // the next wait lasts at most 2500 ms.
        const qint64 left = timeout - clock.elapsed();
        if (left <= 0)
            return QString();
        // The wait's result is not needed; the loop rescans the spy, and the clock check ends it
        // when nothing matching arrives.
        iqs.wait(int(left));
    }
}

// One plain library session together with its recorder and the full address the server assigned
// it.
struct Peer
{
    std::unique_ptr<QXmppClient> client;
    IqRecorder *recorder = nullptr; // owned by client
    // Read from the configuration after the connection, so it includes the resource given at
    // sign-in.
    QString jid;
};

} // namespace

// The router with real clients exchanging stanzas through the fixture's
// prosody: the viewer's session, the agent (agent3) and a stranger.
class TestWebRtcExtention : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void requestFromPeerIsRouted();
    void requestFromStrangerIsIgnored();
    void noPeerAcceptsNoRequest_data();
    void noPeerAcceptsNoRequest();
    void foreignNamespaceIsLeftToLibrary();
    void messagesAreNeverHandled();
    void pendingAnswer_data();
    void pendingAnswer();
    void unknownIdIsLeftToLibrary();
    void answerFromStrangerKeepsRequestPending();
    void errorFromServerForOfflinePeer();
    void sendingWhileDisconnectedDropsSilently();

private:
    bool signIn(Peer &peer, const QString &user, const QString &resource);
    RtcIq request(const QString &command) const;
    // Waits until every stanza that `from` sent before reaches the viewer.
    bool sync(Peer &from);

    testsupport::XmppFixture mServer;
    std::unique_ptr<XmppClient> mViewer;
    Peer mAgent;
    Peer mStranger;
    QString mViewerJid;
    // Every (id, answer) pair the answer handler was called with, in arrival order; emptied by
    // init before each test.
    QList<QPair<QString, RtcIq>> mAnswers;
    // The handler's return value: true consumes the answer, false lets the extension also emit it
    // as rtcMessage, as pendingAnswer checks with one row for each.
    bool mConsume = true;
};

// Builds a fresh library client with its own recorder and signs it in with the fixture's host,
// port, domain and password; returns false if it is not connected within 15 seconds. The spy
// exists before connectToServer, so a quick connection cannot be missed.
bool TestWebRtcExtention::signIn(Peer &peer, const QString &user, const QString &resource)
{
    peer.client = std::make_unique<QXmppClient>();
    peer.recorder = new IqRecorder;
    peer.client->addExtension(peer.recorder);
    QXmppConfiguration config;
    config.setHost(mServer.host);
    config.setPort(mServer.port);
    config.setDomain(mServer.secureDomain);
    config.setUser(user);
    config.setPassword(mServer.password);
    config.setResource(resource);
    // A dropped session stays down instead of reconnecting and sending stanzas in the middle of a
    // later test.
    config.setAutoReconnectionEnabled(false);
    QSignalSpy connected(peer.client.get(), &QXmppClient::connected);
    peer.client->connectToServer(config);
    if (!connected.wait(15000))
        return false;
    peer.jid = peer.client->configuration().jid();
    return true;
}

void TestWebRtcExtention::initTestCase()
{
    mServer = testsupport::XmppFixture::load();
    QVERIFY2(mServer.isValid(), qPrintable(mServer.errorString()));
    // Trusted before the first sign-in below, so the sessions' certificate checks can pass.
    QVERIFY(mServer.trustCa());

    // The resource "windows" is the one the upper-casing below restores in the peer address.
    QVERIFY(signIn(mAgent, mServer.agent(3), QStringLiteral("windows")));
    QVERIFY(signIn(mStranger, mServer.stranger(), QStringLiteral("tst_webrtcextention")));

    mViewer = std::make_unique<XmppClient>(QStringList{QStringLiteral("test")});
    // Ten-minute delays keep a dropped viewer from reconnecting while the tests still run.
    mViewer->setReconnectionDelays({600000, 600000, 600000, 600000, 600000});
    XmppConnectionData data;
    const QString user = mServer.viewer(3);
    // The fixture's viewer name is split at its first dot into resource and company, which the
    // client joins back with a dot into the login name; for "v.c" the resource is "v" and the
    // company "c".
    data.resource = user.left(user.indexOf(QLatin1Char('.')));
    data.company = user.mid(user.indexOf(QLatin1Char('.')) + 1);
    data.domain = mServer.secureDomain;
    data.host = mServer.host;
    data.port = mServer.port;
    data.password = mServer.password;
    QSignalSpy connected(mViewer.get(), &XmppClient::xmppConnected);
    mViewer->connectToServer(data);
    QVERIFY(connected.wait(15000));
    // The viewer's own full address, used as `to` in every stanza the peers send it.
    mViewerJid = mViewer->client()->configuration().jid();
    // The server stamps addresses in lower case; the check must not mind.
    mViewer->setPeerJid(mAgent.jid.toUpper().replace(QStringLiteral("/WINDOWS"), QStringLiteral("/windows")));
    // Installed once for the whole run; it captures this, and cleanupTestCase destroys the viewer
    // before the test object goes away.
    mViewer->extension()->setAnswerHandler([this](const QString &id, const RtcIq &iq) {
        mAnswers.append({id, iq});
        return mConsume;
    });
}

void TestWebRtcExtention::cleanupTestCase()
{
    mViewer.reset();
    mAgent.client.reset();
    mStranger.client.reset();
}

void TestWebRtcExtention::init()
{
    // Answers of the previous test must not count towards this one, and a row that set mConsume to
    // false must not carry over into the next.
    mAnswers.clear();
    mConsume = true;
}

RtcIq TestWebRtcExtention::request(const QString &command) const
{
    // Each new IQ carries its own id from construction, which the tests use to match answers to
    // requests.
    RtcIq iq(QXmppIq::Get);
    iq.setTo(mViewerJid);
    iq.setCommand(command);
    // A fixed body that requestFromPeerIsRouted checks arrives unchanged.
    iq.setBody(QStringLiteral("{\"n\":1}"));
    return iq;
}

bool TestWebRtcExtention::sync(Peer &from)
{
    // The spy must exist before the marker goes out; it counts any message reaching the viewer,
    // not only the marker, and sync returns false if none arrives within 10 seconds.
    QSignalSpy messages(mViewer->client(), &QXmppClient::messageReceived);
    QXmppMessage marker(QString(), mViewerJid, QStringLiteral("marker"));
    from.client->sendPacket(marker);
    return messages.wait(10000);
}

void TestWebRtcExtention::requestFromPeerIsRouted()
{
    QSignalSpy routed(mViewer->extension(), &WebRtcExtention::rtcMessage);
    QSignalSpy agentIqs(mAgent.recorder, &IqRecorder::iqReceived);
    const RtcIq ping = request(QStringLiteral("ping"));
    mAgent.client->sendPacket(ping);
    // rtcMessage fires once the extension has accepted the request; waiting on it rather than on
    // the agent's recorder proves the routing.
    QVERIFY(routed.wait(10000));
    const RtcIq got = routed.at(0).at(0).value<RtcIq>();
    QCOMPARE(got.id(), ping.id());
    QCOMPARE(got.command(), QStringLiteral("ping"));
    QCOMPARE(got.body(), QStringLiteral("{\"n\":1}"));
    // The sender matches although the peer address was set in upper case in initTestCase, so the
    // check ignores case.
    QCOMPARE(got.from(), mAgent.jid);
    // A request is not an answer, so the answer handler stays uncalled.
    QVERIFY(mAnswers.isEmpty());
    // The helper refuses it (the peer is not set on it yet); that answer
    // comes from its own thread and must be in before the next test looks.
    QCOMPARE(waitForIq(agentIqs, ping.id()), QStringLiteral("error"));
}

void TestWebRtcExtention::requestFromStrangerIsIgnored()
{
    LogCapture log;
    QSignalSpy routed(mViewer->extension(), &WebRtcExtention::rtcMessage);
    QSignalSpy strangerIqs(mStranger.recorder, &IqRecorder::iqReceived);
    mStranger.client->sendPacket(request(QStringLiteral("stop")));
    // The marker arriving shows the request has been handled, so the zero count below is final.
    QVERIFY(sync(mStranger));
    QCOMPARE(routed.count(), 0);
    QVERIFY(log.contains(QStringLiteral("• Ignored the signalling request stop from %1").arg(mStranger.jid), QStringLiteral("xmpp")));
    // Nothing goes back to the stranger either.
    QVERIFY(sync(mStranger));
    QCOMPARE(strangerIqs.count(), 0);
}

void TestWebRtcExtention::noPeerAcceptsNoRequest_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("without sender") << QString();
    QTest::newRow("from the agent") << QStringLiteral("agent3.acme@secure.test/windows");
}

// Before the handler names the agent, no request is taken from anyone, not
// even one without a sender (which the server would have stamped).
void TestWebRtcExtention::noPeerAcceptsNoRequest()
{
    // Each row feeds the same stanza, once with no from attribute and once with an agent address.
    QFETCH(QString, from);
    WebRtcExtention *extension = mViewer->extension();
    // The current peer is saved and restored after the call but before any comparison, so a
    // failure cannot leave the extension without its peer for later tests.
    const QString peer = extension->expectedPeer();
    extension->setExpectedPeer(QString());
    QSignalSpy routed(extension, &WebRtcExtention::rtcMessage);
    QDomDocument doc;
    const QString attribute = from.isEmpty() ? QString() : QStringLiteral(" from='%1'").arg(from);
    // Namespace processing, the second argument, gives <rtc> its urn:xmpp:rtc namespace as the
    // extension would see it from the server.
    QVERIFY(doc.setContent(QStringLiteral("<iq type='set' id='x1'%1><rtc xmlns='urn:xmpp:rtc' command='stop'>"
                                          "<body/></rtc></iq>").arg(attribute), true));
    // The extension still claims the stanza, so the library adds no reply of its own; it only
    // declines to route it.
    QVERIFY(extension->handleStanza(doc.documentElement()));
    extension->setExpectedPeer(peer);
    QCOMPARE(routed.count(), 0);
}

void TestWebRtcExtention::foreignNamespaceIsLeftToLibrary()
{
    QSignalSpy routed(mViewer->extension(), &WebRtcExtention::rtcMessage);
    QSignalSpy agentIqs(mAgent.recorder, &IqRecorder::iqReceived);
    ForeignIq foreign;
    // Addressed to the viewer, whose extension sees the IQ before the library answers it.
    foreign.setTo(mViewerJid);
    mAgent.client->sendPacket(foreign);
    // The library answers what nobody handled.
    QCOMPARE(waitForIq(agentIqs, foreign.id()), QStringLiteral("error"));
    QCOMPARE(routed.count(), 0);
}

void TestWebRtcExtention::messagesAreNeverHandled()
{
    QSignalSpy routed(mViewer->extension(), &WebRtcExtention::rtcMessage);
    QSignalSpy messages(mViewer->client(), &QXmppClient::messageReceived);
    QDomDocument doc;
    doc.setContent(QStringLiteral("<rtc xmlns='urn:xmpp:rtc' command='ping'><body>x</body></rtc>"), true);
    QXmppMessage message(QString(), mViewerJid, QStringLiteral("with rtc"));
    // The <rtc> element rides in a message, not an IQ; routing must look at IQs only.
    message.setExtensions({QXmppElement(doc.documentElement())});
    mAgent.client->sendPacket(message);
    // Once the viewer has the message, its extension has already seen it, so the count below is
    // final.
    QVERIFY(messages.wait(10000));
    QCOMPARE(routed.count(), 0);
}

void TestWebRtcExtention::pendingAnswer_data()
{
    QTest::addColumn<bool>("consume");
    QTest::newRow("consumed by the helper") << true;
    QTest::newRow("passed on as a message") << false;
}

void TestWebRtcExtention::pendingAnswer()
{
    QFETCH(bool, consume);
    // Set before the request goes out; the handler reads it when the answer arrives.
    mConsume = consume;

    QSignalSpy agentIqs(mAgent.recorder, &IqRecorder::iqReceived);
    QSignalSpy routed(mViewer->extension(), &WebRtcExtention::rtcMessage);
    RtcIq ping(QXmppIq::Get);
    ping.setTo(mAgent.jid);
    ping.setCommand(QStringLiteral("ping"));
    // Sent through the extension, which records the id as pending before any answer exists.
    mViewer->extension()->onSendRtcMessage(ping);
    QVERIFY(mViewer->extension()->isPending(ping.id()));
    // The agent receives it as a get request, which shows it left the viewer.
    QCOMPARE(waitForIq(agentIqs, ping.id()), QStringLiteral("get"));

    RtcIq pong(QXmppIq::Result);
    // The answer reuses the request's id; that id is what ties it to the pending request.
    pong.setId(ping.id());
    pong.setTo(mViewerJid);
    pong.setCommand(QStringLiteral("pong"));
    mAgent.client->sendPacket(pong);
    // The marker after the answer ensures the viewer processed the answer before the checks below.
    QVERIFY(sync(mAgent));
    QCOMPARE(mAnswers.size(), 1);
    QCOMPARE(mAnswers.at(0).first, ping.id());
    QCOMPARE(mAnswers.at(0).second.command(), QStringLiteral("pong"));
    QCOMPARE(mAnswers.at(0).second.type(), QXmppIq::Result);
    // Taking an answer removes its id from the pending set.
    QVERIFY(!mViewer->extension()->isPending(ping.id()));
    // Only when the handler returns false is the answer also emitted as rtcMessage.
    QCOMPARE(routed.count(), consume ? 0 : 1);
    if (!consume)
        QCOMPARE(routed.at(0).at(0).value<RtcIq>().command(), QStringLiteral("pong"));
}

void TestWebRtcExtention::unknownIdIsLeftToLibrary()
{
    QSignalSpy routed(mViewer->extension(), &WebRtcExtention::rtcMessage);
    // Its id is fresh and was never sent by the viewer, so nothing is pending for it.
    RtcIq stray(QXmppIq::Result);
    stray.setTo(mViewerJid);
    stray.setCommand(QStringLiteral("pong"));
    mAgent.client->sendPacket(stray);
    QVERIFY(sync(mAgent));
    // Neither routed nor handed to the answer handler; the extension leaves the stanza to the
    // library.
    QCOMPARE(routed.count(), 0);
    QVERIFY(mAnswers.isEmpty());
}

void TestWebRtcExtention::answerFromStrangerKeepsRequestPending()
{
    LogCapture log;
    QSignalSpy agentIqs(mAgent.recorder, &IqRecorder::iqReceived);
    RtcIq ping(QXmppIq::Get);
    ping.setTo(mAgent.jid);
    ping.setCommand(QStringLiteral("ping"));
    mViewer->extension()->onSendRtcMessage(ping);
    QCOMPARE(waitForIq(agentIqs, ping.id()), QStringLiteral("get"));

    // Same id as the pending ping, but sent by the stranger.
    RtcIq spoofed(QXmppIq::Result);
    spoofed.setId(ping.id());
    spoofed.setTo(mViewerJid);
    spoofed.setCommand(QStringLiteral("busy"));
    mStranger.client->sendPacket(spoofed);
    QVERIFY(sync(mStranger));
    // An answer from anyone but the request's addressee is dropped, and the request stays pending.
    QVERIFY(mAnswers.isEmpty());
    QVERIFY(mViewer->extension()->isPending(ping.id()));
    QVERIFY(log.contains(QStringLiteral("• Ignored an answer %1 from %2").arg(ping.id(), mStranger.jid), QStringLiteral("xmpp")));

    RtcIq pong(QXmppIq::Result);
    pong.setId(ping.id());
    pong.setTo(mViewerJid);
    pong.setCommand(QStringLiteral("pong"));
    // The real answer still matches afterwards and is handled exactly once.
    mAgent.client->sendPacket(pong);
    QVERIFY(sync(mAgent));
    QCOMPARE(mAnswers.size(), 1);
    QCOMPARE(mAnswers.at(0).second.command(), QStringLiteral("pong"));
}

void TestWebRtcExtention::errorFromServerForOfflinePeer()
{
    // The agent's bare address with a resource no session uses, so the server answers the request
    // with an error.
    const QString offline = mAgent.jid.left(mAgent.jid.indexOf(QLatin1Char('/'))) + QStringLiteral("/offline");
    // The peer is switched so the reply about that address is accepted as the peer's answer.
    mViewer->setPeerJid(offline);
    RtcIq ping(QXmppIq::Get);
    ping.setTo(offline);
    ping.setCommand(QStringLiteral("ping"));
    mViewer->extension()->onSendRtcMessage(ping);
    // No IQ reaches a recorder here, so the test polls mAnswers for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(mAnswers.size(), 1, 10000);
    QCOMPARE(mAnswers.at(0).first, ping.id());
    QCOMPARE(mAnswers.at(0).second.type(), QXmppIq::Error);
    QCOMPARE(mAnswers.at(0).second.error().condition(), QXmppStanza::Error::ServiceUnavailable);
    // The agent's address as the server reported it, replacing the upper-case form set in
    // initTestCase.
    mViewer->setPeerJid(mAgent.jid);
}

void TestWebRtcExtention::sendingWhileDisconnectedDropsSilently()
{
    // Never connected to any server.
    XmppClient offline(QStringList{QStringLiteral("test")});
    RtcIq ping(QXmppIq::Get);
    ping.setTo(mAgent.jid);
    offline.extension()->onSendRtcMessage(ping);
    // Sending without a connection leaves nothing pending, so no answer is awaited for it.
    QCOMPARE(offline.extension()->pendingCount(), 0);
}

OSPRAY_TEST_GUILESS_MAIN(TestWebRtcExtention)
#include "tst_webrtcextention.moc"
