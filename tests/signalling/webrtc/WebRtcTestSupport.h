#pragma once

// The pieces the WebRTC helper's tests share: the addresses of both ends, a
// viewer-side helper with the stand-in plug-in and the agent's engine beside
// it (Harness), a spy for signals from the helper's thread (CrossSpy), and
// the agent's reading of a channel (AgentReader).
#include "LogCapture.h"
#include "TestEnvironment.h"

#include "LoopbackEngine.h"
#include "signalling/ChannelCodec.h"
#include "signalling/WebRtcHelper.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <QtTest>

namespace webrtctest {

inline const QString kViewerJid = QStringLiteral("kestrel-0123.company@example.test/QXmpp");
inline const QString kAgentJid = QStringLiteral("0123456789abcdef0123456789abcdef.company@example.test/windows");
inline const QString kAgentBare = QStringLiteral("0123456789abcdef0123456789abcdef.company@example.test");
inline const QString kStranger = QStringLiteral("stranger@example.test/x");
inline const QString kForeignCred = QStringLiteral("{\"ice_servers\":[\"turn:/") + QStringLiteral("/bob:hunter2@x:1\"]}");

inline QString pluginIn(const QString &relative)
{
    return testsupport::TestEnvironment::binDir() + QLatin1Char('/') + relative;
}

inline RtcIq command(const QString &from, const QString &name, const QString &body = QString(), QXmppIq::Type type = QXmppIq::Get)
{
    RtcIq iq(type);
    iq.setFrom(from);
    iq.setTo(kViewerJid);
    iq.setCommand(name);
    iq.setBody(body);
    return iq;
}

inline QString compact(const QJsonObject &object)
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

inline QByteArray pattern(int size, int seed)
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

inline void protocolRows()
{
    QTest::addColumn<int>("protocol");
    QTest::newRow("protocol 0") << 0;
    QTest::newRow("protocol 1") << 1;
}

// The agent sends bytes to the viewer in 16 KiB messages, as it reads its
// server; under protocol 1 a ping packet (no framebuffer bytes) follows
// message number pingAfter. The number of messages with bytes, or -1 when
// the agent's engine refused one.
inline int sendDown(Harness &h, const QString &label, int protocol, const QByteArray &bytes, int pingAfter = -1)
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
inline QString openChannel(Harness &h)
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


// Every test program loads the stand-in plug-in of the build.
inline void usePluginOfTheBuild()
{
    WebRtcHelper::setPluginFileNameForTesting(pluginIn(QStringLiteral("webrtc-plugin")));
}

} // namespace webrtctest
