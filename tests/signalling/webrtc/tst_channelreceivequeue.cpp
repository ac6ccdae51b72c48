// What the viewer receives on the channel: long messages both ways joined
// into slices, and a burst delivered before the loss that follows it.
#include "TestMain.h"
#include "WebRtcTestSupport.h"

#include "session/DataChannelTransport.h"
#include "signalling/ChannelReceiveQueue.h"

using namespace webrtctest;

class TestChannelReceiveQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePluginOfTheBuild(); }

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
};

OSPRAY_TEST_GUILESS_MAIN(TestChannelReceiveQueue)
#include "tst_channelreceivequeue.moc"
