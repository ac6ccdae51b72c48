// The outgoing channel messages: back pressure bounds what the plug-in
// holds, and a refusal ends the stream in order.
#include "TestMain.h"
#include "WebRtcTestSupport.h"

#include "rfb/RfbEngine.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"
#include "session/DataChannelTransport.h"
#include "signalling/ChannelSendQueue.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

using namespace webrtctest;
using SkvViewer::RfbMessages;
using SkvViewer::RfbServerInit;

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

    // The agent's end closes, and a message the engine handed over before
    // it heard of that is refused afterwards: the loss asks for the
    // reconnection, and the refusal, learnt later, belongs to it and asks
    // for no second one.
    void refusalAfterTheLossIsPartOfIt()
    {
        Harness h(kProtocolPackets, true);
        const QString label = openChannel(h);
        QVERIFY(!label.isEmpty());
        RfbFrameBuffer frameBuffer;
        SkvViewer::RfbEngine engine(&frameBuffer);
        SkvViewer::DataChannelTransport transport;
        transport.attachChannel(h.helper, kAgentJid, label);
        engine.setTransport(&transport);
        transport.setEngine(&engine);
        QSignalSpy reconnect(&engine, &SkvViewer::RfbEngine::signalReConnect);
        RfbServerInit init;
        init.width = 64;
        init.height = 48;
        init.pixelFormat = {32, 24, 255, 255, 255, 0, 8, 16};
        init.trueColour = true;
        transport.receive(RfbMessages::serverProtocolVersion({3, 8}) + RfbMessages::securityTypes(QByteArray(1, char(1)))
                          + RfbMessages::securityResult(0) + RfbMessages::serverInit(init, "desktop"));
        QTRY_COMPARE(engine.state(), SkvViewer::RfbState::Streaming);

        h.agent.closePeer(kViewerJid);
        QTRY_VERIFY(!h.helper->isChannelConnected(kAgentJid, label));
        engine.slotSendMessageToVncServer(RfbMessages::keyEvent(true, 0x61));
        // The helper has taken the message (and refused it) before it answers this.
        QVERIFY(!h.helper->isChannelConnected(kAgentJid, label));
        // The session's report of the loss.
        transport.channelLost();
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(!transport.hasFailed());
        QTRY_VERIFY(transport.hasFailed()); // the refusal came back
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(!engine.hasFailed());
        QCOMPARE(engine.state(), SkvViewer::RfbState::Connecting);
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestChannelSendQueue)
#include "tst_channelsendqueue.moc"
