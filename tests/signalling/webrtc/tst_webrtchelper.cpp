// The WebRTC helper: the plug-in on its own thread (loading, refusals, tear-down),
// its TURN and protocol settings, what it logs, and a data channel both ways.
#include "TestMain.h"
#include "WebRtcTestSupport.h"

#include <QThread>

using namespace webrtctest;

class TestWebRtcHelper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePluginOfTheBuild(); }

    void cleanup() { usePluginOfTheBuild(); }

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
