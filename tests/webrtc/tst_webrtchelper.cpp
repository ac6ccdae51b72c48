#include "LogCapture.h"
#include "TestMain.h"

#include "LoopbackEngine.h"
#include "session/DataChannelTransport.h"
#include "signalling/ChannelCodec.h"
#include "signalling/ChannelReceiveQueue.h"
#include "signalling/ChannelSendQueue.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/WebRtcPluginInterface.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <memory>

namespace {

const QString kViewerJid = QStringLiteral("kestrel-0123.company@example.test/QXmpp");
const QString kAgentJid = QStringLiteral("0123456789abcdef0123456789abcdef.company@example.test/windows");
const QString kAgentBare = QStringLiteral("0123456789abcdef0123456789abcdef.company@example.test");
const QString kStranger = QStringLiteral("stranger@example.test/x");
const QString kForeignCred = QStringLiteral("{\"ice_servers\":[\"turn:/") + QStringLiteral("/bob:hunter2@x:1\"]}");

QString pluginIn(const QString &relative)
{
    return testsupport::TestEnvironment::binDir() + QLatin1Char('/') + relative;
}

RtcIq command(const QString &from, const QString &name, const QString &body = QString(), QXmppIq::Type type = QXmppIq::Get)
{
    RtcIq iq(type);
    iq.setFrom(from);
    iq.setTo(kViewerJid);
    iq.setCommand(name);
    iq.setBody(body);
    return iq;
}

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

using MessageLog = testsupport::LogCapture;

// Records a signal of an object on another thread in the test's own thread
// (QSignalSpy appends on the emitting thread and can miss an emission that
// comes before its wait starts). wait() returns once an emission that no
// earlier wait() returned for has arrived.
class CrossSpy : public QObject
{
public:
    template <typename Sender, typename... Args>
    CrossSpy(Sender *sender, void (Sender::*signal)(Args...))
    {
        connect(
            sender, signal, this,
            [this](Args... args) { mCalls.append(QVariantList{QVariant::fromValue(std::decay_t<Args>(args))...}); },
            Qt::QueuedConnection);
    }

    int count() const { return mCalls.size(); }
    const QVariantList &at(int i) const { return mCalls.at(i); }

    bool wait(int timeout = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (mCalls.size() <= mSeen && clock.elapsed() < timeout)
            QTest::qWait(5);
        if (mCalls.size() <= mSeen)
            return false;
        mSeen = mCalls.size();
        return true;
    }

private:
    QList<QVariantList> mCalls;
    int mSeen = 0;
};

// A viewer-side helper with the stand-in plug-in on its own thread, and, on
// the test's thread, the agent's end: an engine of its own that answers the
// offer and exchanges candidates when `autoAgent` is on.
class Harness : public QObject
{
public:
    explicit Harness(ProtocolVersion protocol = 0, bool autoAgent = true, const QString &agentJid = kAgentJid,
                     bool pluginLogging = false)
        : agentJid(agentJid)
        , mAutoAgent(autoAgent)
    {
        helper = new WebRtcHelper;
        helper->setProtocolVersion(protocol);
        WebRtcLoggingData logging;
        logging.enabled = pluginLogging;
        helper->setLoggingData(logging);
        helper->startThreadAndWaitForPlugin();
        helper->setUser(kViewerJid);
        helper->setUserName(QStringLiteral("operator"));
        connect(helper, &WebRtcHelper::sendRtcMessage, this, &Harness::onSent);
        connect(&agent, &LoopbackEngine::sdpReady, this, [this](const QString &, const QString &type, const QString &sdp) {
            deliver(command(this->agentJid, type == QLatin1String("answer") ? QStringLiteral("sdp3") : QStringLiteral("sdp2"), sdp));
        });
        connect(&agent, &LoopbackEngine::iceCandidate, this, [this](const QString &, const QJsonObject &candidate) {
            deliver(command(this->agentJid, QStringLiteral("ice_cand"), compact(candidate)));
        });
    }

    ~Harness() override
    {
        helper->stopThreadAndUnloadPlugin();
        delete helper;
    }

    void deliver(const RtcIq &iq)
    {
        QMetaObject::invokeMethod(helper, "onRtcMessage", Qt::QueuedConnection, Q_ARG(RtcIq, iq));
    }

    QStringList commands() const
    {
        QStringList names;
        for (const RtcIq &iq : sent)
            names << iq.command();
        return names;
    }

    RtcIq lastSent(const QString &name) const
    {
        for (int i = sent.size() - 1; i >= 0; --i) {
            if (sent.at(i).command() == name)
                return sent.at(i);
        }
        return RtcIq();
    }

    bool waitFor(const QString &name, int timeout = 5000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!commands().contains(name) && clock.elapsed() < timeout)
            QTest::qWait(10);
        return commands().contains(name);
    }

    // Ping, pong with the given body, peer set: the state the handler starts the channel in.
    void passPeerCheck(const QString &pongBody)
    {
        helper->sendPing(agentJid, 60000);
        QVERIFY(waitFor(QStringLiteral("ping")));
        RtcIq pong = command(agentJid, QStringLiteral("pong"), pongBody, QXmppIq::Result);
        pong.setId(lastSent(QStringLiteral("ping")).id());
        CrossSpy ok(helper, &WebRtcHelper::pingReplyReceived);
        QVERIFY(!helper->handleRtcAnswer(pong.id(), pong));
        deliver(pong);
        QVERIFY(ok.wait());
        QCOMPARE(ok.at(0).at(0).toString(), agentJid.left(agentJid.indexOf(QLatin1Char('/'))));
        QCOMPARE(ok.at(0).at(1).value<XmppPingCheckResult>(), XmppPingCheckResult::PingOk);
        helper->setPeer(agentJid);
    }

    const QString agentJid;
    WebRtcHelper *helper = nullptr;
    LoopbackEngine agent;
    QList<RtcIq> sent;
    QList<qint64> sentAt;
    QElapsedTimer clock;

private:
    void onSent(const RtcIq &iq)
    {
        sent.append(iq);
        if (!mAutoAgent)
            return;
        if (iq.command() == QLatin1String("sdp2"))
            agent.handleOffer(kViewerJid, iq.body(), QJsonObject());
        else if (iq.command() == QLatin1String("ice_cand"))
            agent.addIceCandidate(kViewerJid, iq.body());
    }

    bool mAutoAgent;
};

QByteArray pattern(int size, int seed)
{
    // No period: a piece out of place shows.
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((quint32(i + seed) * 2654435761u) >> 24);
    return data;
}

// The agent's end of a channel opened by the viewer's helper: reads every
// message back to framebuffer bytes as the agent does (under protocol 1 the
// header's magic, type and length are checked) and appends them in order.
class AgentReader : public QObject
{
public:
    AgentReader(Harness &h, int protocol)
        : mProtocol(protocol)
    {
        connect(&h.agent, &LoopbackEngine::payloadReceived, this, [this](const QString &, const QString &, const QByteArray &m) {
            ++messages;
            QByteArray bytes = m;
            if (mProtocol == 1) {
                if (m.size() < 15 || qFromLittleEndian<quint16>(m.constData()) != 0xAB75 || m.at(2) != 1
                    || qFromLittleEndian<quint32>(m.constData() + 3) != quint32(m.size() - 15)) {
                    ++badPackets;
                    return;
                }
                bytes = m.mid(15);
            }
            largest = qMax(largest, int(bytes.size()));
            received += bytes;
        });
    }

    QByteArray received;
    int messages = 0;
    int badPackets = 0;
    int largest = 0;

private:
    int mProtocol;
};

void protocolRows()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("protocol 0") << 0;
    QTest::newRow("protocol 1") << 1;
}

// The agent sends bytes to the viewer in 16 KiB messages, as it reads its
// server; under protocol 1 a ping packet (no framebuffer bytes) follows
// message number pingAfter. The number of messages with bytes, or -1 when
// the agent's engine refused one.
int sendDown(Harness &h, const QString &label, int protocol, const QByteArray &bytes, int pingAfter = -1)
{
    const int piece = WebRtcHelper::kMaxPieceSize;
    int messages = 0;
    for (int offset = 0; offset < bytes.size(); offset += piece) {
        QByteArray message;
        if (!wuqchannel::ChannelCodec::encodeRfbPiece(ProtocolVersion(protocol), bytes.constData() + offset,
                                                      qMin(piece, bytes.size() - offset), &message)
            || !h.agent.sendData(kViewerJid, label, message))
            return -1;
        if (++messages == pingAfter && protocol == 1) {
            QByteArray ping(15, '\0');
            qToLittleEndian<quint16>(0xAB75, ping.data());
            ping[2] = 2;
            if (!h.agent.sendData(kViewerJid, label, ping))
                return -1;
        }
    }
    return messages;
}

// Opens the channel of a harness whose peer check passed; the channel's label.
QString openChannel(Harness &h)
{
    h.passPeerCheck(QStringLiteral(R"({"ver":"6.43"})"));
    CrossSpy connected(h.helper, &WebRtcHelper::channelConnected);
    h.helper->startChannelConnection();
    if (!connected.wait())
        return QString();
    const QString label = connected.at(0).at(1).toString();
    // The two ends open one after the other: the agent's may still be on its way.
    if (!QTest::qWaitFor([&] { return h.agent.isChannelConnected(kViewerJid, label); }, 5000))
        return QString();
    return label;
}

} // namespace

class TestWebRtcHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        WebRtcHelper::setPluginFileNameForTesting(pluginIn(QStringLiteral("webrtc-plugin")));
    }

    void cleanup()
    {
        WebRtcHelper::setPluginFileNameForTesting(pluginIn(QStringLiteral("webrtc-plugin")));
    }

    void loadsOnItsOwnThread()
    {
        WebRtcHelper helper;
        QSignalSpy errors(&helper, &WebRtcHelper::error);
        helper.startThreadAndWaitForPlugin();
        QVERIFY(helper.isLoadDone());
        QVERIFY(helper.hasPlugin());
        QCOMPARE(helper.helperThread()->objectName(), QStringLiteral("webrtc_helper_thread"));
        QCOMPARE(helper.thread(), helper.helperThread());
        QCOMPARE(helper.pluginObject()->thread(), helper.helperThread());
        QCOMPARE(helper.pluginObject()->objectName(), QStringLiteral("WebrtcPlugin"));
        QCOMPARE(errors.count(), 0);
        QPointer<QObject> plugin = helper.pluginObject();
        QThread *destroyedOn = nullptr;
        connect(plugin, &QObject::destroyed, this, [&] { destroyedOn = QThread::currentThread(); }, Qt::DirectConnection);
        helper.stopThreadAndUnloadPlugin();
        QVERIFY(plugin.isNull());
        // Torn down on its own thread, never across threads.
        QCOMPARE(destroyedOn, helper.helperThread());
        QVERIFY(!helper.hasPlugin());
        QVERIFY(helper.helperThread()->isFinished());
    }

    void loadFailures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("warning");
        QTest::newRow("missing") << pluginIn(QStringLiteral("no-such-dir/webrtc-plugin")) << "Plugin not found";
        QTest::newRow("wrong id") << pluginIn(QStringLiteral("test-plugins/wrong-iid/webrtc-plugin"))
                                  << "Incompatible plugin IID: com.ostrela.webrtc.plugin/1.0.9.0";
        QTest::newRow("no interface") << pluginIn(QStringLiteral("test-plugins/no-interface/webrtc-plugin"))
                                      << "Casting plugin type to interface failed.";
    }

    void loadFailures()
    {
        QFETCH(QString, file);
        QFETCH(QString, warning);
        WebRtcHelper::setPluginFileNameForTesting(file);
        MessageLog log;
        WebRtcHelper helper;
        QSignalSpy errors(&helper, &WebRtcHelper::error);
        helper.startThreadAndWaitForPlugin();
        QVERIFY(helper.isLoadDone());
        QVERIFY(!helper.hasPlugin());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("plugin_error"));
        QVERIFY2(log.lines().contains(warning), qPrintable(log.lines().join(QLatin1Char('\n'))));
        // Without an engine every operation answers "no".
        QVERIFY(!helper.sendChannelPayload(kAgentJid, QString(), QByteArray("x")));
        QVERIFY(!helper.isChannelConnected(kAgentJid, QString()));
        QCOMPARE(helper.channelBufferedAmount(kAgentJid, QString()), quint64(0));
    }

    void secondSessionAtOnceRunsWithoutThePlugin()
    {
        auto first = std::make_unique<WebRtcHelper>();
        first->startThreadAndWaitForPlugin();
        QVERIFY(first->hasPlugin());
        MessageLog log;
        auto second = std::make_unique<WebRtcHelper>();
        QSignalSpy errors(second.get(), &WebRtcHelper::error);
        second->startThreadAndWaitForPlugin();
        QVERIFY(!second->hasPlugin());
        QCOMPARE(errors.count(), 0);
        QVERIFY(log.lines().contains(QStringLiteral("The WebRTC plug-in is in use by another session; this one runs without it")));
        // Either may end first; the plug-in object goes with its owner.
        first.reset();
        QVERIFY(!second->sendChannelPayload(kAgentJid, QString(), QByteArray("x")));
        second.reset();
        // And the file loads again afterwards.
        WebRtcHelper third;
        third.startThreadAndWaitForPlugin();
        QVERIFY(third.hasPlugin());
    }

    void blockingCallWithoutThreadDoesNotHang()
    {
        WebRtcHelper helper;
        helper.startThreadAndWaitForPlugin();
        helper.stopThreadAndUnloadPlugin();
        QTest::ignoreMessage(QtWarningMsg, "WebRtcHelper::setUser: the helper thread is not running, call dropped");
        QVERIFY(!helper.setUser(kViewerJid));
    }

    void turnParameters()
    {
        Harness h;
        QObject *engine = h.helper->pluginObject();
        h.helper->setTurnParams(QStringLiteral("\"stun:stun.example.test:19302\",\"turns:turn.example.test:5349+[alice|s3cret]\","
                                               "turn:bad-entry,\"\",ftp:x"));
        QCOMPARE(engine->property("iceServers").toStringList(),
                 QStringList({QStringLiteral("stun:stun.example.test:19302"), QStringLiteral("turns:turn.example.test:5349 (alice)")}));
        QStringList urls;
        QVERIFY(h.helper->buildIceServerUrls(&urls));
        QCOMPARE(urls, QStringList({QStringLiteral("stun://stun.example.test:19302"),
                                    QStringLiteral("turns://alice:s3cret@turn.example.test:5349")}));
        QVERIFY(engine->property("relayConfigured").toBool());

        h.helper->setTurnParams(QStringLiteral("turn:only-bad"));
        QVERIFY(h.helper->buildIceServerUrls(&urls));
        QVERIFY(urls.isEmpty());
        h.helper->setTurnParams(QString());
        QVERIFY(!h.helper->buildIceServerUrls(&urls));
    }

    void turnParametersBeforeLoadAreNotKept()
    {
        WebRtcHelper helper;
        helper.setTurnParams(QStringLiteral("stun:stun.example.test:19302"));
        helper.startThreadAndWaitForPlugin();
        QStringList urls;
        QVERIFY(!helper.buildIceServerUrls(&urls));
        QVERIFY(helper.pluginObject()->property("iceServers").toStringList().isEmpty());
    }

    void protocolVersionAboveOneIsRefused()
    {
        Harness h(1);
        QTest::ignoreMessage(QtCriticalMsg, "WebRTC: invalid protocol version (2)");
        h.helper->setProtocolVersion(2);
        QCOMPARE(h.helper->protocolVersion(), ProtocolVersion(1));
    }

    void pingBody()
    {
        Harness h(1);
        h.helper->sendPing(kAgentJid, 60000);
        QVERIFY(h.waitFor(QStringLiteral("ping")));
        const RtcIq ping = h.lastSent(QStringLiteral("ping"));
        QCOMPARE(ping.type(), QXmppIq::Get);
        QCOMPARE(ping.to(), kAgentJid);
        QCOMPARE(ping.from(), kViewerJid);
        const QJsonObject body = QJsonDocument::fromJson(ping.body().toUtf8()).object();
        QCOMPARE(body.value(QStringLiteral("max_proto")).toInt(), 1);
        QCOMPARE(body.value(QStringLiteral("cur_proto")).toInt(), 1);
        QCOMPARE(body.value(QStringLiteral("kvr_protocol_ver")).toString(), QStringLiteral("0.0"));
        QCOMPARE(body.value(QStringLiteral("ver")).toString(), QStringLiteral("10.2.50966.25090"));
        QCOMPARE(body.value(QStringLiteral("orvo_user")).toString(), QStringLiteral("operator"));
        QVERIFY(body.contains(QStringLiteral("host")));
    }

    void agentVersions_data()
    {
        QTest::addColumn<QString>("pong");
        QTest::addColumn<bool>("usr");
        QTest::addColumn<bool>("starDelayed");
        QTest::newRow("6.41.9") << R"({"ver":"6.41.9"})" << true << true;
        QTest::newRow("6.5 is below 6.42") << R"({"ver":"6.5"})" << true << true;
        QTest::newRow("6.42") << R"({"ver":"6.42"})" << true << false;
        QTest::newRow("6.43") << R"({"ver":"6.43"})" << false << false;
        QTest::newRow("6.43.1") << R"({"ver":"6.43.1"})" << false << false;
        QTest::newRow("body not JSON") << "pong!" << true << false;
    }

    void agentVersions()
    {
        QFETCH(QString, pong);
        QFETCH(bool, usr);
        QFETCH(bool, starDelayed);
        Harness h;
        h.passPeerCheck(pong);
        CrossSpy connected(h.helper, &WebRtcHelper::channelConnected);
        h.helper->startChannelConnection();
        QVERIFY(connected.wait());
        QCOMPARE(connected.at(0).at(1).toString(), QStringLiteral("kestrel-0123.company"));
        const QStringList sent = h.commands();
        QCOMPARE(sent.contains(QStringLiteral("usr")), usr);
        if (usr)
            QCOMPARE(h.lastSent(QStringLiteral("usr")).body(), QStringLiteral("operator"));
        QVERIFY(sent.indexOf(QStringLiteral("cred")) < sent.indexOf(QStringLiteral("sett")));
        QVERIFY(sent.indexOf(QStringLiteral("sett")) < sent.indexOf(QStringLiteral("sdp2")));
        QCOMPARE(h.lastSent(QStringLiteral("sett")).body(), QStringLiteral(R"({"webrtc_log_enabled":false,"webrtc_log_level":5})"));

        QElapsedTimer clock;
        clock.start();
        h.helper->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), 5910);
        QVERIFY(h.waitFor(QStringLiteral("star"), 5000));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(h.lastSent(QStringLiteral("star")).body(), QStringLiteral("127.0.0.1:5910"));
        QCOMPARE(h.lastSent(QStringLiteral("star")).to(), kAgentJid);
        if (starDelayed)
            QVERIFY2(elapsed >= 1400, qPrintable(QString::number(elapsed)));
        else
            QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
    }

    void pingAnswers_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("condition");
        QTest::addColumn<XmppPingCheckResult>("result");
        QTest::newRow("busy as result") << "busy" << int(QXmppIq::Result) << -1 << XmppPingCheckResult::BusyError;
        QTest::newRow("busy as error") << "busy" << int(QXmppIq::Error) << -1 << XmppPingCheckResult::BusyError;
        QTest::newRow("autherr as result") << "autherr" << int(QXmppIq::Result) << -1 << XmppPingCheckResult::AuthError;
        QTest::newRow("autherr as error") << "autherr" << int(QXmppIq::Error) << -1 << XmppPingCheckResult::AuthError;
        QTest::newRow("deny as result") << "deny" << int(QXmppIq::Result) << -1 << XmppPingCheckResult::AccessDenied;
        QTest::newRow("deny as error") << "deny" << int(QXmppIq::Error) << -1 << XmppPingCheckResult::AccessDenied;
        QTest::newRow("agent offline") << "" << int(QXmppIq::Error) << int(QXmppStanza::Error::ServiceUnavailable)
                                       << XmppPingCheckResult::XmppServiceUnavailable;
        QTest::newRow("other error") << "" << int(QXmppIq::Error) << int(QXmppStanza::Error::ItemNotFound)
                                     << XmppPingCheckResult::AnyErrorAnswer;
    }

    void pingAnswers()
    {
        QFETCH(QString, reply);
        QFETCH(int, type);
        QFETCH(int, condition);
        QFETCH(XmppPingCheckResult, result);
        Harness h;
        h.helper->sendPing(kAgentJid, 250);
        QVERIFY(h.waitFor(QStringLiteral("ping")));
        // The server stamps addresses in lower case.
        RtcIq answer = command(kAgentJid.toUpper().replace(QStringLiteral("/WINDOWS"), QStringLiteral("/windows")), reply,
                               QString(), QXmppIq::Type(type));
        answer.setId(h.lastSent(QStringLiteral("ping")).id());
        if (condition >= 0)
            answer.setError(QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::Condition(condition)));
        CrossSpy errors(h.helper, &WebRtcHelper::pingError);
        CrossSpy timeouts(h.helper, &WebRtcHelper::pingTimeout);
        QVERIFY(h.helper->handleRtcAnswer(answer.id(), answer));
        QTRY_COMPARE(errors.count(), 1);
        QCOMPARE(errors.at(0).at(0).toString(), kAgentJid.left(kAgentJid.indexOf(QLatin1Char('/'))));
        QCOMPARE(errors.at(0).at(1).value<XmppPingCheckResult>(), result);
        // One check, one result: the time-out stays silent, a second answer is not a ping answer.
        QVERIFY(!timeouts.wait(400));
        QVERIFY(!h.helper->handleRtcAnswer(answer.id(), answer));
    }

    void unansweredPongChangesNothing_data()
    {
        QTest::addColumn<QString>("version");
        QTest::newRow("6.43 would drop usr") << "6.43";
        QTest::newRow("6.41 would delay star") << "6.41";
    }

    // A pong that answers no ping of ours is not the agent's word on its version.
    void unansweredPongChangesNothing()
    {
        QFETCH(QString, version);
        Harness h(0, false);
        h.helper->setPeer(kAgentJid);
        QTest::ignoreMessage(QtWarningMsg, "Unexpected pong reply from ***.company@example.test/windows");
        CrossSpy ok(h.helper, &WebRtcHelper::pingReplyReceived);
        h.deliver(command(kAgentJid, QStringLiteral("pong"), QStringLiteral(R"({"ver":"%1"})").arg(version), QXmppIq::Result));
        h.helper->startChannelConnection();
        QVERIFY(h.waitFor(QStringLiteral("usr")));
        QElapsedTimer clock;
        clock.start();
        h.helper->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), 5910);
        QVERIFY(h.waitFor(QStringLiteral("star")));
        QVERIFY2(clock.elapsed() < 1400, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(ok.count(), 0);
    }

    void pingTimesOut()
    {
        Harness h;
        CrossSpy timeouts(h.helper, &WebRtcHelper::pingTimeout);
        h.helper->sendPing(kAgentJid, 250);
        QVERIFY(timeouts.wait());
        QCOMPARE(timeouts.at(0).at(0).toString(), kAgentBare);
        QCOMPARE(timeouts.at(0).at(1).value<XmppPingCheckResult>(), XmppPingCheckResult::PingTimeout);
        CrossSpy ok(h.helper, &WebRtcHelper::pingReplyReceived);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Unexpected pong reply from ***.company@example.test/windows")));
        h.deliver(command(kAgentJid, QStringLiteral("pong"), QString(), QXmppIq::Result));
        QVERIFY(!ok.wait(300));
    }

    void peerGate_data()
    {
        QTest::addColumn<bool>("withPeer");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("cancelError");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("refusalType");
        QTest::newRow("stranger") << true << kStranger << "sdp" << false << "busy" << int(QXmppIq::Error);
        QTest::newRow("stranger knowing the version") << true << kStranger << R"({"kvr_protocol_version":"1.0"})" << false
                                                      << "busy" << int(QXmppIq::Result);
        QTest::newRow("no peer yet") << false << kAgentJid << "sdp" << false << "autherr" << int(QXmppIq::Error);
        QTest::newRow("cancel error") << true << kStranger << "sdp" << true << "" << 0;
    }

    void peerGate()
    {
        QFETCH(bool, withPeer);
        QFETCH(QString, from);
        QFETCH(QString, body);
        QFETCH(bool, cancelError);
        QFETCH(QString, refusal);
        QFETCH(int, refusalType);
        Harness h(0, false);
        if (withPeer)
            h.helper->setPeer(kAgentJid);
        for (const QString &name : {QStringLiteral("sdp2"), QStringLiteral("star")}) {
            h.sent.clear();
            RtcIq request = command(from, name, body, cancelError ? QXmppIq::Error : QXmppIq::Get);
            if (cancelError)
                request.setError(QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::BadRequest));
            h.deliver(request);
            if (refusal.isEmpty()) {
                QTest::qWait(100);
                QVERIFY(h.sent.isEmpty());
                continue;
            }
            QVERIFY(h.waitFor(refusal));
            const RtcIq reply = h.lastSent(refusal);
            QCOMPARE(int(reply.type()), refusalType);
            QCOMPARE(reply.id(), request.id());
            QCOMPARE(reply.to(), from);
            QVERIFY(reply.body().isEmpty());
        }
    }

    void pingFromThePeerIsAnswered()
    {
        Harness h(0, false);
        h.helper->setPeer(kAgentJid);
        const RtcIq ping = command(kAgentJid, QStringLiteral("ping"));
        h.deliver(ping);
        QVERIFY(h.waitFor(QStringLiteral("pong")));
        const RtcIq pong = h.lastSent(QStringLiteral("pong"));
        QCOMPARE(pong.type(), QXmppIq::Result);
        QCOMPARE(pong.id(), ping.id());
        QCOMPARE(pong.to(), kAgentJid);
        QCOMPARE(pong.from(), kViewerJid);
        QVERIFY(pong.body().isEmpty());
        h.deliver(command(kStranger, QStringLiteral("ping")));
        QVERIFY(h.waitFor(QStringLiteral("ping")));
        QCOMPARE(h.lastSent(QStringLiteral("ping")).type(), QXmppIq::Error);
    }

    void agentOnlyCommands_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("agent") << kAgentJid << true;
        QTest::newRow("agent, upper case") << QStringLiteral("0123456789ABCDEF0123456789ABCDEF.Company@Example.test/windows") << true;
        QTest::newRow("stranger") << kStranger << false;
        QTest::newRow("agent account, other resource") << kAgentBare + QStringLiteral("/other") << false;
    }

    void agentOnlyCommands()
    {
        QFETCH(QString, from);
        QFETCH(bool, accepted);
        Harness h(0, false);
        h.helper->setPeer(kAgentJid);
        CrossSpy closeAll(h.helper, &WebRtcHelper::closeAll);
        CrossSpy errors(h.helper, &WebRtcHelper::error);
        CrossSpy actions(h.helper, &WebRtcHelper::actionDataReceived);
        const RtcIq action = command(from, QStringLiteral("action"), R"({"action":"curtain_activate","action_result":"ok"})",
                                     QXmppIq::Result);
        for (const RtcIq &iq : {command(from, QStringLiteral("stop")), command(from, QStringLiteral("busy")),
                                command(from, QStringLiteral("skv_socket_error")), action,
                                command(from, QStringLiteral("cred"), QStringLiteral("not json")),
                                command(from, QStringLiteral("test_xmpp"))}) {
            h.deliver(iq);
        }
        // A marker command, so that everything before it has run.
        h.deliver(command(kAgentJid, QStringLiteral("ping")));
        QVERIFY(h.waitFor(QStringLiteral("pong")));
        QCOMPARE(closeAll.count(), accepted ? 1 : 0);
        QCOMPARE(actions.count(), accepted ? 1 : 0);
        if (accepted) {
            QCOMPARE(errors.count(), 2);
            QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("peer_is_busy"));
            QCOMPARE(errors.at(1).at(0).toString(), QStringLiteral("skv_socket_error"));
            QVERIFY(h.commands().contains(QStringLiteral("stop"))); // busy stops the channel
            QVERIFY(h.commands().contains(QStringLiteral("cred"))); // unreadable cred refused
            const QJsonObject data = actions.at(0).at(1).toJsonObject();
            QCOMPARE(data.value(QStringLiteral("action_id")).toString(), action.id());
            QCOMPARE(data.value(QStringLiteral("action_result")).toString(), QStringLiteral("ok"));
        } else {
            QCOMPARE(errors.count(), 0);
            QCOMPARE(h.commands(), QStringList({QStringLiteral("pong")}));
        }
    }

    void credentialsNeverLogged()
    {
        MessageLog log;
        {
            Harness h(0, false);
            h.helper->setPeer(kAgentJid);
            h.helper->setTurnParams(QStringLiteral("turn:turn.example.test:3478[alice|s3cret]"));
            h.helper->startChannelConnection();
            QVERIFY(h.waitFor(QStringLiteral("cred")));
            QVERIFY(h.lastSent(QStringLiteral("cred")).body().contains(QStringLiteral("turn://alice:s3cret@turn.example.test:3478")));
            h.deliver(command(kAgentJid, QStringLiteral("cred"), kForeignCred));
            h.deliver(command(kAgentJid, QStringLiteral("ping")));
            QVERIFY(h.waitFor(QStringLiteral("pong")));
        }
        const QString all = log.lines().join(QLatin1Char('\n'));
        QVERIFY(all.contains(QStringLiteral("cmd:cred")));
        QVERIFY2(!all.contains(QStringLiteral("s3cret")) && !all.contains(QStringLiteral("hunter2")), qPrintable(all));
        // Nor the link token in the agent's address.
        QVERIFY(all.contains(QStringLiteral("***.company@example.test/windows")));
        QVERIFY2(!all.contains(QStringLiteral("0123456789abcdef0123456789abcdef")), qPrintable(all));
    }

    void agentTokenNeverLogged_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("hexadecimal digits") << "0123456789abcdef0123456789abcdef";
        QTest::newRow("letters only") << "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";
        QTest::newRow("40 letters and digits") << "Zy0123456789abcdefghijklmnopqrstuvwxyzAB";
    }

    // Whatever the token's characters, neither the helper nor the plug-in
    // writes it to the log.
    void agentTokenNeverLogged()
    {
        QFETCH(QString, token);
        const QString agent = token + QStringLiteral(".company@example.test/windows");
        MessageLog log;
        {
            Harness h(0, true, agent, true);
            h.passPeerCheck(QStringLiteral(R"({"ver":"6.43"})"));
            CrossSpy connected(h.helper, &WebRtcHelper::channelConnected);
            h.helper->startChannelConnection();
            QVERIFY(connected.wait());
            h.helper->stopChannelConnection(agent);
            QVERIFY(h.waitFor(QStringLiteral("stop")));
        }
        const QString all = log.all();
        QVERIFY2(all.contains(QStringLiteral("loopback: channel open to ***.company@example.test/windows")), qPrintable(all));
        QVERIFY(all.contains(QStringLiteral("cmd:pong m_peer_jid:***.company@example.test/windows")));
        QVERIFY2(!all.contains(token), qPrintable(all));
    }

    void actionData()
    {
        Harness h(0, false);
        h.helper->sendActionData(kAgentJid, QJsonObject{{QStringLiteral("action"), QStringLiteral("curtain_activate")},
                                                        {QStringLiteral("orvo_user"), QStringLiteral("operator")}});
        QVERIFY(h.waitFor(QStringLiteral("action")));
        const RtcIq request = h.lastSent(QStringLiteral("action"));
        QCOMPARE(request.type(), QXmppIq::Get);
        QVERIFY(!request.id().isEmpty());
        h.sent.clear();
        h.helper->sendActionData(kAgentJid, QJsonObject{{QStringLiteral("action_result"), QStringLiteral("ok")},
                                                        {QStringLiteral("action_id"), QStringLiteral("abc")}});
        QVERIFY(h.waitFor(QStringLiteral("action")));
        QCOMPARE(h.lastSent(QStringLiteral("action")).type(), QXmppIq::Result);
        QCOMPARE(h.lastSent(QStringLiteral("action")).id(), QStringLiteral("abc"));
    }

    void stopGoesOnlyToAPeer()
    {
        Harness h(0, false);
        h.helper->stopChannelConnection(kAgentJid);
        h.helper->setPeer(kAgentJid);
        h.helper->stopChannelConnection(kAgentBare.toUpper() + QStringLiteral("/windows"));
        QVERIFY(h.waitFor(QStringLiteral("stop")));
        QCOMPARE(h.commands(), QStringList({QStringLiteral("stop")}));
        QCOMPARE(h.lastSent(QStringLiteral("stop")).to(), kAgentJid);
        QVERIFY(h.lastSent(QStringLiteral("stop")).body().isEmpty());
    }

    void unknownSdpTypeSendsNothing()
    {
        Harness h(0, false);
        QTest::ignoreMessage(QtDebugMsg, "Unknown offer type: pranswer");
        QMetaObject::invokeMethod(h.helper, "on_WebrtcPlugin_sdpReady", Qt::BlockingQueuedConnection, Q_ARG(QString, kAgentJid),
                                  Q_ARG(QString, QStringLiteral("pranswer")), Q_ARG(QString, QStringLiteral("v=0")));
        QTest::qWait(50);
        QVERIFY(h.sent.isEmpty());
    }

    void refusedAnswerClosesThePeer()
    {
        qputenv("OSPRAY_LOOPBACK_FAIL_ANSWER", "1");
        Harness h;
        h.helper->setPeer(kAgentJid);
        CrossSpy closed(h.helper, &WebRtcHelper::channelClosed);
        h.helper->startChannelConnection();
        QVERIFY(closed.wait());
        qunsetenv("OSPRAY_LOOPBACK_FAIL_ANSWER");
        QCOMPARE(closed.at(0).at(0).toString(), kAgentJid);
    }

    void dataChannel_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::newRow("protocol 0") << 0;
        QTest::newRow("protocol 1") << 1;
    }

    void dataChannel()
    {
        QFETCH(int, protocol);
        Harness h(ProtocolVersion(protocol), true);
        h.passPeerCheck(QStringLiteral(R"({"ver":"6.43"})"));
        CrossSpy connected(h.helper, &WebRtcHelper::channelConnected);
        h.helper->startChannelConnection();
        QVERIFY(connected.wait());
        const QString label = connected.at(0).at(1).toString();
        QVERIFY(h.helper->isChannelConnected(kAgentJid, label));

        QByteArray data(1024 * 1024, '\0');
        for (int i = 0; i < data.size(); ++i)
            data[i] = char((i * 131) >> 3);

        // Viewer to agent, cut into pieces of at most 16384 bytes.
        QByteArray atAgent;
        int messages = 0;
        connect(&h.agent, &LoopbackEngine::payloadReceived, this, [&](const QString &, const QString &, const QByteArray &message) {
            ++messages;
            if (protocol == 0) {
                atAgent += message;
                return;
            }
            // The agent's own reading of the header: magic, type 1, length, then the bytes.
            QVERIFY(message.size() >= 15);
            QCOMPARE(qFromLittleEndian<quint16>(message.constData()), quint16(0xAB75));
            QCOMPARE(quint8(message.at(2)), quint8(1));
            QCOMPARE(qFromLittleEndian<quint32>(message.constData() + 3), quint32(message.size() - 15));
            atAgent += message.mid(15);
        });
        for (int offset = 0; offset < data.size(); offset += WebRtcHelper::kMaxPieceSize)
            QVERIFY(h.helper->sendChannelPayload(kAgentJid, label, data.mid(offset, WebRtcHelper::kMaxPieceSize), kSourceRfbData));
        QTRY_COMPARE(atAgent.size(), data.size());
        QCOMPARE(atAgent, data);
        QCOMPARE(messages, 64);

        // Agent to viewer.
        QByteArray atViewer;
        connect(h.helper, &WebRtcHelper::channelPayloadReceivedRfbData, this, [&](const QByteArray &bytes) { atViewer += bytes; });
        for (int offset = 0; offset < data.size(); offset += WebRtcHelper::kMaxPieceSize) {
            QByteArray piece = data.mid(offset, WebRtcHelper::kMaxPieceSize);
            if (protocol == 1) {
                QByteArray header(15, '\0');
                qToLittleEndian<quint16>(0xAB75, header.data());
                header[2] = 1;
                qToLittleEndian<quint32>(quint32(piece.size()), header.data() + 3);
                piece.prepend(header);
            }
            QVERIFY(h.agent.sendData(kViewerJid, label, piece));
        }
        QTRY_COMPARE(atViewer.size(), data.size());
        QCOMPARE(atViewer, data);

        CrossSpy disconnected(h.helper, &WebRtcHelper::channelDisconnected);
        h.agent.closePeer(kViewerJid);
        QVERIFY(disconnected.wait());
        QCOMPARE(disconnected.at(0).at(1).toString(), QStringLiteral("kestrel-0123.company"));
    }

    void largeMessagesBothWays_data() { protocolRows(); }

    // Several MiB each way through the engine's transport: whole long
    // messages, a long message piece by piece (as an engine without
    // sendRfbPieces sends it) and short messages in between keep their order.
    void largeMessagesBothWays()
    {
        QFETCH(int, protocol);
        Harness h(ProtocolVersion(protocol), true);
        const QString label = openChannel(h);
        QVERIFY(!label.isEmpty());
        AgentReader agent(h, protocol);
        SkvViewer::DataChannelTransport transport;
        transport.attachChannel(h.helper, kAgentJid, label);
        int failures = 0;
        transport.setFailureHandler([&](const QString &) { ++failures; });

        const QByteArray first = pattern(5 * 1024 * 1024 + 123, 1);
        const QByteArray second = pattern(3 * 1024 * 1024 + 7, 2);
        const QByteArray shortOne = pattern(300, 3);
        const int piece = WebRtcHelper::kMaxPieceSize;
        QCOMPARE(transport.sendRfbPieces(first, piece), (first.size() + piece - 1) / piece);
        QVERIFY(transport.sendRfbData(shortOne));
        for (int offset = 0; offset < second.size(); offset += piece)
            QVERIFY(transport.sendRfbPiece(second.mid(offset, piece)));
        QVERIFY(transport.sendRfbData(shortOne));
        const QByteArray up = first + shortOne + second + shortOne;
        QTRY_COMPARE_WITH_TIMEOUT(agent.received.size(), up.size(), 30000);
        QVERIFY(agent.received == up);
        QCOMPARE(agent.badPackets, 0);
        QCOMPARE(agent.largest, piece);
        QCOMPARE(agent.messages, (first.size() + piece - 1) / piece + 1 + (second.size() + piece - 1) / piece + 1);
        QCOMPARE(h.helper->queuedChannelBytes(), qint64(0));
        QCOMPARE(failures, 0);

        // Agent to viewer, in pieces as the agent reads its server; under
        // protocol 1 with a ping packet in between, which carries no bytes.
        // What arrives while a delivery is on its way joins it: fewer
        // deliveries than messages, none larger than a slice.
        QByteArray atViewer;
        int deliveries = 0;
        int largestDelivery = 0;
        connect(h.helper, &WebRtcHelper::channelPayloadReceivedRfbData, this, [&](const QByteArray &bytes) {
            ++deliveries;
            largestDelivery = qMax(largestDelivery, int(bytes.size()));
            atViewer += bytes;
        });
        const QByteArray down = pattern(6 * 1024 * 1024 + 5, 4);
        const int messagesDown = sendDown(h, label, protocol, down, 100);
        QCOMPARE(messagesDown, (down.size() + piece - 1) / piece);
        QTRY_COMPARE_WITH_TIMEOUT(atViewer.size(), down.size(), 30000);
        QVERIFY(atViewer == down);
        QVERIFY2(deliveries < messagesDown, qPrintable(QString::number(deliveries)));
        QVERIFY2(largestDelivery <= ChannelReceiveQueue::kSliceSize, qPrintable(QString::number(largestDelivery)));
        QCOMPARE(h.helper->pendingReceivedBytes(), qint64(0));
    }

    void burstThenLoss_data() { protocolRows(); }

    // The agent sends a burst and drops the channel at once: the viewer gets
    // every byte of the burst before it hears of the loss.
    void burstThenLoss()
    {
        QFETCH(int, protocol);
        Harness h(ProtocolVersion(protocol), true);
        const QString label = openChannel(h);
        QVERIFY(!label.isEmpty());
        QByteArray atViewer;
        int atLoss = -1;
        connect(h.helper, &WebRtcHelper::channelPayloadReceivedRfbData, this, [&](const QByteArray &bytes) { atViewer += bytes; });
        connect(h.helper, &WebRtcHelper::channelDisconnected, this, [&] { atLoss = atViewer.size(); });
        const QByteArray burst = pattern(2 * 1024 * 1024 + 77, 6);
        QVERIFY(sendDown(h, label, protocol, burst) > 0);
        // Out of the agent's hands, then gone.
        QTRY_COMPARE_WITH_TIMEOUT(h.agent.bufferedAmount(kViewerJid, label), quint64(0), 10000);
        h.agent.closePeer(kViewerJid);
        QTRY_VERIFY_WITH_TIMEOUT(atLoss >= 0, 10000);
        QCOMPARE(atLoss, burst.size());
        QVERIFY(atViewer == burst);
    }

    // 24 MiB handed over at once: the plug-in never holds more than the high
    // mark and one message, the rest waits in the helper, and all of it
    // arrives in order.
    void backPressureBoundsTheBuffer()
    {
        Harness h(kProtocolPackets, true);
        const QString label = openChannel(h);
        QVERIFY(!label.isEmpty());
        AgentReader agent(h, 1);
        SkvViewer::DataChannelTransport transport;
        transport.attachChannel(h.helper, kAgentJid, label);

        const quint64 bound = ChannelSendQueue::kHighMark + WebRtcHelper::kMaxPieceSize + 15;
        quint64 sampled = 0;
        qint64 mostQueued = 0;
        QTimer sampler;
        connect(&sampler, &QTimer::timeout, this, [&] {
            sampled = qMax(sampled, h.helper->channelBufferedAmount(kAgentJid, label));
            mostQueued = qMax(mostQueued, h.helper->queuedChannelBytes());
        });
        sampler.start(1);
        const QByteArray message = pattern(24 * 1024 * 1024, 5);
        QVERIFY(transport.sendRfbPieces(message, WebRtcHelper::kMaxPieceSize) > 0);
        mostQueued = h.helper->queuedChannelBytes();
        QTRY_COMPARE_WITH_TIMEOUT(agent.received.size(), message.size(), 30000);
        sampler.stop();
        QVERIFY(agent.received == message);
        QVERIFY2(h.helper->peakChannelBufferedAmount() <= bound, qPrintable(QString::number(h.helper->peakChannelBufferedAmount())));
        QVERIFY(h.helper->peakChannelBufferedAmount() >= ChannelSendQueue::kHighMark);
        QVERIFY2(sampled <= bound, qPrintable(QString::number(sampled)));
        QVERIFY(mostQueued > qint64(bound));
        QCOMPARE(h.helper->queuedChannelBytes(), qint64(0));
    }

    // The plug-in refuses a piece in the middle of a long message: the pieces
    // before it arrive, the rest is dropped, the engine hears of it once on
    // its own thread, and nothing more is handed over.
    void refusalInTheMiddleOfAMessage()
    {
        qputenv("OSPRAY_LOOPBACK_REFUSE_SEND_AFTER", "100");
        Harness h(kProtocolPackets, true);
        const QString label = openChannel(h);
        qunsetenv("OSPRAY_LOOPBACK_REFUSE_SEND_AFTER");
        QVERIFY(!label.isEmpty());
        AgentReader agent(h, 1);
        SkvViewer::DataChannelTransport transport;
        transport.attachChannel(h.helper, kAgentJid, label);
        QStringList failures;
        QList<QThread *> threads;
        transport.setFailureHandler([&](const QString &text) {
            failures << text;
            threads << QThread::currentThread();
        });
        MessageLog log;
        const int piece = WebRtcHelper::kMaxPieceSize;
        const QByteArray message = pattern(320 * piece, 6);
        QCOMPARE(transport.sendRfbPieces(message, piece), 320);
        QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 10000);
        QCOMPARE(threads.at(0), QThread::currentThread());
        QVERIFY2(failures.at(0).contains(QStringLiteral("refused a message of 16399 bytes")), qPrintable(failures.at(0)));
        QVERIFY(log.contains(QStringLiteral("Data channel send failed")));
        QVERIFY(transport.hasFailed());
        QTRY_COMPARE(agent.messages, 100);
        QVERIFY(agent.received == message.left(100 * piece));

        // Nothing is handed over any more.
        QVERIFY(!transport.sendRfbData(QByteArray(10, 'x')));
        QCOMPARE(transport.sendRfbPieces(message, piece), 0);
        QCOMPARE(h.helper->queuedChannelBytes(), qint64(0));
        QVERIFY(!h.helper->queueRfbPieces(kAgentJid, label, QByteArray(10, 'x'), piece));
        QCOMPARE(failures.size(), 1);
        QCOMPARE(agent.messages, 100);
    }

    void bridgeMode_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::newRow("protocol 0") << 0;
        QTest::newRow("protocol 1") << 1;
    }

    // The helper at the agent's end: answers the offer and bridges the
    // channel to a local TCP server on "star".
    void bridgeMode()
    {
        QFETCH(int, protocol);
        QTcpServer rfb;
        QVERIFY(rfb.listen(QHostAddress::LocalHost, 0));

        auto helper = std::make_unique<WebRtcHelper>();
        helper->setProtocolVersion(ProtocolVersion(protocol));
        helper->startThreadAndWaitForPlugin();
        helper->setChannelMode(WebRtcHelper::Proxy);
        helper->setUser(kAgentJid);
        helper->setPeer(kViewerJid);
        LoopbackEngine viewer;
        auto deliver = [&](const QString &name, const QString &body) {
            RtcIq iq(QXmppIq::Get);
            iq.setFrom(kViewerJid);
            iq.setTo(kAgentJid);
            iq.setCommand(name);
            iq.setBody(body);
            QMetaObject::invokeMethod(helper.get(), "onRtcMessage", Qt::QueuedConnection, Q_ARG(RtcIq, iq));
        };
        QStringList sent;
        connect(helper.get(), &WebRtcHelper::sendRtcMessage, this, [&](const RtcIq &iq) {
            sent << iq.command();
            if (iq.command() == QLatin1String("sdp3"))
                viewer.handleAnswer(kAgentJid, iq.body());
        });
        connect(&viewer, &LoopbackEngine::sdpReady, this,
                [&](const QString &, const QString &, const QString &sdp) { deliver(QStringLiteral("sdp2"), sdp); });
        connect(&viewer, &LoopbackEngine::iceCandidate, this, [&](const QString &, const QJsonObject &candidate) {
            deliver(QStringLiteral("ice_cand"), compact(candidate));
        });
        QSignalSpy open(&viewer, &LoopbackEngine::dataChannelOpen);
        CrossSpy agentOpen(helper.get(), &WebRtcHelper::channelConnected);
        viewer.createPeer(kAgentJid, QStringLiteral("viewer"));
        QVERIFY(viewer.connectPeer(kAgentJid));
        QVERIFY(open.wait());
        QVERIFY(agentOpen.count() > 0 || agentOpen.wait());

        deliver(QStringLiteral("star"), QStringLiteral("127.0.0.1:%1").arg(rfb.serverPort()));
        QSignalSpy incoming(&rfb, &QTcpServer::newConnection);
        QVERIFY(incoming.wait(5000));
        QTcpSocket *server = rfb.nextPendingConnection();
        QVERIFY(server);

        // Server to viewer, read in pieces of at most 16384 bytes.
        const QByteArray down(100000, 'd');
        QByteArray atViewer;
        int largest = 0;
        connect(&viewer, &LoopbackEngine::payloadReceived, this, [&](const QString &, const QString &, const QByteArray &m) {
            const QByteArray bytes = protocol == 1 ? m.mid(15) : m;
            largest = qMax(largest, int(bytes.size()));
            atViewer += bytes;
        });
        server->write(down);
        QTRY_COMPARE(atViewer.size(), down.size());
        QCOMPARE(atViewer, down);
        QVERIFY(largest <= WebRtcHelper::kMaxPieceSize);

        // Viewer to server.
        QByteArray up("client bytes");
        QByteArray message = up;
        if (protocol == 1) {
            QByteArray header(15, '\0');
            qToLittleEndian<quint16>(0xAB75, header.data());
            header[2] = 1;
            qToLittleEndian<quint32>(quint32(up.size()), header.data() + 3);
            message.prepend(header);
        }
        QVERIFY(viewer.sendData(kAgentJid, QString(), message));
        QTRY_COMPARE(server->bytesAvailable(), qint64(up.size()));
        QCOMPARE(server->readAll(), up);

        // The server going away stops the channel.
        server->disconnectFromHost();
        QTRY_VERIFY(sent.contains(QStringLiteral("stop")));
    }

    void createDestroyInTheMiddleOfTheHandshake()
    {
        for (int cycle = 0; cycle < 20; ++cycle) {
            auto h = std::make_unique<Harness>(ProtocolVersion(cycle % 2), true);
            h->helper->setPeer(kAgentJid);
            h->helper->sendPing(kAgentJid, 150000);
            h->helper->startChannelConnection();
            const QStringList stages{QStringLiteral("usr"), QStringLiteral("sdp2"), QStringLiteral("ice_cand"), QString()};
            const QString stage = stages.at(cycle % stages.size());
            if (!stage.isEmpty())
                QVERIFY(h->waitFor(stage));
            h->helper->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), 5910);
            h->helper->getStats(kAgentJid);
            h.reset();
        }
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestWebRtcHelper)
#include "tst_webrtchelper.moc"
