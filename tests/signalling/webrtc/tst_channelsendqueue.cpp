// The outgoing channel messages: back pressure bounds what the plug-in
// holds, a refusal ends the stream in order, and refusals that a channel's
// loss caused are part of that loss.
#include "TestMain.h"
#include "WebRtcTestSupport.h"

#include "FloodStream.h"

#include "rfb/RfbEngine.h"
#include "rfb/RfbFrameBuffer.h"
#include "session/DataChannelTransport.h"
#include "signalling/ChannelSendQueue.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

using namespace webrtctest;

class TestChannelSendQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { usePluginOfTheBuild(); }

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

    // The agent's end closes while updates it sent wait to be handled, and
    // the helper refuses what the engine sends meanwhile: at once, having
    // refused before, and later on its own thread. The refusals are part of
    // the loss: every update is still decoded, on workers or in order, and
    // the loss asks for one reconnection.
    void updatesBeforeTheLossOutlastItsRefusals_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("in order") << 0;
        QTest::newRow("on workers") << 2;
    }

    void updatesBeforeTheLossOutlastItsRefusals()
    {
        QFETCH(int, workers);
        // Updates short enough that the request for the next one leaves
        // before the first is decoded.
        constexpr int width = 160;
        constexpr int height = 120;
        constexpr int updates = 8;
        const QByteArray stream = enginetest::noiseUpdates(width, height, updates);
        enginetest::Engine reference;
        enginetest::feed(reference.handler, enginetest::serverHandshake(width, height) + stream, 0);
        QCOMPARE(reference.handler.completedUpdates(), quint64(updates));

        Harness h(kProtocolPackets, true);
        const QString label = openChannel(h);
        QVERIFY(!label.isEmpty());
        RfbFrameBuffer frameBuffer;
        SkvViewer::RfbEngine engine(&frameBuffer);
        engine.setDecodeWorkers(workers);
        engine.setMinParallelPixels(64 * 64);
        SkvViewer::DataChannelTransport transport;
        transport.attachChannel(h.helper, kAgentJid, label);
        engine.setTransport(&transport);
        transport.setEngine(&engine);
        QSignalSpy reconnect(&engine, &SkvViewer::RfbEngine::signalReConnect);
        quint64 decodedAtLoss = 0;
        connect(&engine, &SkvViewer::RfbEngine::signalReConnect, this,
                [&] { decodedAtLoss = engine.completedUpdates(); });
        // As the session hands over received bytes.
        transport.receive(enginetest::serverHandshake(width, height));
        QTRY_COMPARE(engine.state(), SkvViewer::RfbState::Streaming);
        // The helper has given the engine's answers to the plug-in before it answers this.
        QVERIFY(h.helper->isChannelConnected(kAgentJid, label));

        h.agent.closePeer(kViewerJid);
        QTRY_VERIFY(!h.helper->isChannelConnected(kAgentJid, label));
        // The helper has refused a message (its refusal is on the way here)
        // before it answers the second call; it refuses at once from then on.
        QVERIFY(h.helper->queueRfbPieces(kAgentJid, label, QByteArray(10, 'x'), WebRtcHelper::kMaxPieceSize));
        QVERIFY(!h.helper->isChannelConnected(kAgentJid, label));
        // The updates the agent sent before it closed, then the loss behind
        // them, as the session hands both over.
        MessageLog log;
        transport.receive(stream);
        // In order, that request meets the refusal inside the send.
        if (workers == 0)
            QVERIFY(log.contains(QStringLiteral("Data channel refused a message of 10 bytes")));
        transport.channelLost();
        QTRY_COMPARE_WITH_TIMEOUT(reconnect.count(), 1, 30000);
        QCOMPARE(decodedAtLoss, quint64(updates));
        QCOMPARE(testsupport::differingPixels(reference.image(), SkvViewer::RfbFrameBufferImage::toImage(frameBuffer)), qint64(0));
        QCOMPARE(engine.parallelRectangles() > 0, workers > 0);
        QVERIFY(!engine.hasFailed());
        QCOMPARE(engine.state(), SkvViewer::RfbState::Connecting);
        QTRY_VERIFY(transport.hasFailed()); // the refusal from the helper's thread came too
        enginetest::drain(engine);
        QCOMPARE(reconnect.count(), 1);
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestChannelSendQueue)
#include "tst_channelsendqueue.moc"
