// The helper's bridge mode, at the agent's end: the channel bridged to a
// local TCP server.
#include "TestMain.h"
#include "WebRtcTestSupport.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace webrtctest;

class TestWebRtcBridge : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePluginOfTheBuild(); }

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
};

OSPRAY_TEST_GUILESS_MAIN(TestWebRtcBridge)
#include "tst_webrtcbridge.moc"
