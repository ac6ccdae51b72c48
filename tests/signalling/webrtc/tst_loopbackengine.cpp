/*
 * Tests for LoopbackEngine, an engine that opens channels over 127.0.0.1. The tests cover the
 * offer and its candidate, message boundaries, sends gathered within one turn of the event loop,
 * held-back messages that drain in order, closing, token checks, environment switches that force
 * failures, stats, filtering of candidates, and how the log hides the agent's leading token. Pair
 * passes the offer, the answer and the candidates between two engines, so a test only calls
 * createPeer and connectPeer on the offerer and then waits. Switches set with qputenv are cleared
 * in cleanup.
 */
#include "TestMain.h"

#include "LogCapture.h"
#include "LoopbackEngine.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimer>

namespace {

// The offerer knows its peer as kAgent and the answerer knows its peer as kViewer, so each call
// must use the id of the other end.
const QString kViewer = QStringLiteral("viewer@example.test/QXmpp");
const QString kAgent = QStringLiteral("agent@example.test/windows");

// Carries the signalling between two engines as the XMPP commands would.
struct Pair
{
    LoopbackEngine offerer;
    LoopbackEngine answerer;

    Pair()
    {
        // Only "offer" is passed on. With answerer as the context object, the lambda runs directly
        // on this thread and the link is dropped if answerer goes away.
        QObject::connect(&offerer, &LoopbackEngine::sdpReady, &answerer, [this](const QString &, const QString &type, const QString &sdp) {
            if (type == QLatin1String("offer"))
                answerer.handleOffer(kViewer, sdp, QJsonObject());
        });
        QObject::connect(&answerer, &LoopbackEngine::sdpReady, &offerer, [this](const QString &, const QString &type, const QString &sdp) {
            // Records whether the offerer accepted the answer. The switches test expects false
            // here when OSPRAY_LOOPBACK_FAIL_ANSWER is set.
            if (type == QLatin1String("answer"))
                answerResult = offerer.handleAnswer(kAgent, sdp);
        });
        QObject::connect(&offerer, &LoopbackEngine::iceCandidate, &answerer, [this](const QString &, const QJsonObject &candidate) {
            // The candidate is turned into compact JSON text, because addIceCandidate takes a
            // string, just as an ice_cand body is a string.
            answerer.addIceCandidate(kViewer, QString::fromUtf8(QJsonDocument(candidate).toJson(QJsonDocument::Compact)));
        });
        QObject::connect(&answerer, &LoopbackEngine::iceCandidate, &offerer, [this](const QString &, const QJsonObject &candidate) {
            offerer.addIceCandidate(kAgent, QString::fromUtf8(QJsonDocument(candidate).toJson(QJsonDocument::Compact)));
        });
    }

    // Both spies exist before connectPeer runs, so an open emitted during that call is still
    // counted.
    bool open()
    {
        offerer.createPeer(kAgent, QStringLiteral("viewer"));
        QSignalSpy offererOpen(&offerer, &LoopbackEngine::dataChannelOpen);
        QSignalSpy answererOpen(&answerer, &LoopbackEngine::dataChannelOpen);
        if (!offerer.connectPeer(kAgent))
            return false;
        // QSignalSpy::wait waits for a new emission. Checking count() first avoids a five-second
        // wait, and a false result, when the open already came.
        return (offererOpen.count() > 0 || offererOpen.wait(5000)) && (answererOpen.count() > 0 || answererOpen.wait(5000));
    }

    // Stays false until an answer reaches the offerer.
    bool answerResult = false;
};

// Counts the calls queued to the channels' peer objects.
struct QueuedCallCounter : QObject
{
    // Installed on the application, so it sees every event. MetaCall events are queued
    // invocations, and only those sent to objects whose class inherits LoopbackPeer are counted.
    // Returning false lets each event go on to its target.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall && watched->inherits("LoopbackPeer"))
            ++calls;
        return false;
    }
    int calls = 0;
};

} // namespace

class TestLoopbackEngine : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, failed ones included, so a switch cannot carry over into the
    // next test.
    void cleanup()
    {
        qunsetenv("OSPRAY_LOOPBACK_REFUSE_PEER");
        qunsetenv("OSPRAY_LOOPBACK_FAIL_ANSWER");
        qunsetenv("OSPRAY_LOOPBACK_BAD_CHANNEL");
        qunsetenv("OSPRAY_LOOPBACK_WRONG_TOKEN");
    }

    void offerCarriesTokenAndCandidateThePort()
    {
        LoopbackEngine engine;
        QSignalSpy sdp(&engine, &LoopbackEngine::sdpReady);
        QSignalSpy candidate(&engine, &LoopbackEngine::iceCandidate);
        engine.createPeer(kAgent, QStringLiteral("viewer"));
        QVERIFY(engine.connectPeer(kAgent));
        // connectPeer does not emit the offer within the call. It comes in a later turn of the
        // event loop and is in place by the time the first candidate arrives.
        QCOMPARE(sdp.count(), 0); // later, like a real engine
        QVERIFY(candidate.wait());
        QCOMPARE(sdp.count(), 1);
        QCOMPARE(sdp.at(0).at(1).toString(), QStringLiteral("offer"));
        // The offer holds a loopback-token attribute of exactly 32 lowercase hex digits.
        QVERIFY(sdp.at(0).at(2).toString().contains(QRegularExpression(QStringLiteral("a=loopback-token:[0-9a-f]{32}"))));
        const QString text = candidate.at(0).at(1).toJsonObject().value(QStringLiteral("candidate")).toString();
        // The spaces around the address make it match as a whole field of the candidate line.
        QVERIFY2(text.contains(QStringLiteral(" 127.0.0.1 ")), qPrintable(text));
        // No answer has arrived yet, so there is no channel, whatever the label.
        QVERIFY(!engine.isChannelConnected(kAgent, QString()));
    }

    void channelCarriesMessagesBothWays()
    {
        Pair pair;
        QVERIFY(pair.open());
        QVERIFY(pair.answerResult);
        QVERIFY(pair.offerer.isChannelConnected(kAgent, QStringLiteral("viewer")));
        QVERIFY(pair.answerer.isChannelConnected(kViewer, QStringLiteral("viewer")));

        QSignalSpy atAnswerer(&pair.answerer, &LoopbackEngine::payloadReceived);
        QSignalSpy atOfferer(&pair.offerer, &LoopbackEngine::payloadReceived);
        // Boundaries hold: three sends are three messages, an empty one included.
        QVERIFY(pair.offerer.sendData(kAgent, QStringLiteral("viewer"), QByteArray("one")));
        // An empty send still arrives as its own message.
        QVERIFY(pair.offerer.sendData(kAgent, QStringLiteral("viewer"), QByteArray()));
        // The 70000 bytes arrive as one message, not split.
        QVERIFY(pair.offerer.sendData(kAgent, QStringLiteral("viewer"), QByteArray(70000, 'z')));
        QTRY_COMPARE(atAnswerer.count(), 3);
        QCOMPARE(atAnswerer.at(0).at(2).toByteArray(), QByteArray("one"));
        QCOMPARE(atAnswerer.at(1).at(2).toByteArray(), QByteArray());
        QCOMPARE(atAnswerer.at(2).at(2).toByteArray(), QByteArray(70000, 'z'));
        // Argument 1 of payloadReceived is the label and argument 2 is the payload.
        QCOMPARE(atAnswerer.at(0).at(1).toString(), QStringLiteral("viewer"));

        // The answerer sends with an empty label and it is accepted, while the wrong label at 688
        // is refused.
        QVERIFY(pair.answerer.sendData(kViewer, QString(), QByteArray("back")));
        QTRY_COMPARE(atOfferer.count(), 1);
        QCOMPARE(atOfferer.at(0).at(2).toByteArray(), QByteArray("back"));

        // Size cap and wrong label.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
        // One byte over maxMessageSize is refused, and the refusal logs a warning that contains
        // "refused".
        QVERIFY(!pair.offerer.sendData(kAgent, QString(), QByteArray(LoopbackEngine::maxMessageSize() + 1, 'x')));
        QVERIFY(!pair.offerer.sendData(kAgent, QStringLiteral("other"), QByteArray("x")));
    }

    // Messages sent in one turn of the event loop leave together at its end,
    // without a call queued to the channel (which would wake the loop once more).
    void sentAtTheEndOfTheTurn()
    {
        Pair pair;
        QVERIFY(pair.open());
        QSignalSpy atAnswerer(&pair.answerer, &LoopbackEngine::payloadReceived);
        QueuedCallCounter queued;
        QCoreApplication::instance()->installEventFilter(&queued);
        // singleShot(0) puts all three sends into a single turn of the loop, which QTRY_COMPARE
        // then spins.
        QTimer::singleShot(0, &pair.offerer, [&] {
            for (const char *text : {"one", "two", "three"})
                pair.offerer.sendData(kAgent, QStringLiteral("viewer"), QByteArray(text));
        });
        QTRY_COMPARE(atAnswerer.count(), 3);
        QCoreApplication::instance()->removeEventFilter(&queued);
        QCOMPARE(atAnswerer.at(2).at(2).toByteArray(), QByteArray("three"));
        // Zero means the messages left at the end of the turn without any call queued to a
        // LoopbackPeer.
        QCOMPARE(queued.calls, 0);
    }

    void heldBackMessagesDrainWholeAndInOrder()
    {
        Pair pair;
        QVERIFY(pair.open());
        const QString label = QStringLiteral("viewer");
        QSignalSpy atAnswerer(&pair.answerer, &LoopbackEngine::payloadReceived);
        QSignalSpy draining(&pair.offerer, &LoopbackEngine::bufferedAmountChange);
        // More than the kernel takes at once, in one turn of the loop: the
        // rest waits in the channel's buffer and goes as the socket drains.
        const int count = 96;
        // 96 messages of this size make 24 MiB, so each is 256 KiB, per the failure text below.
        const int size = LoopbackEngine::maxMessageSize();
        for (int i = 0; i < count; ++i)
            QVERIFY(pair.offerer.sendData(kAgent, label, QByteArray(size, char('a' + i % 26))));
        // Read before the event loop runs, so it shows what the socket did not take during the
        // sends.
        const quint64 held = pair.offerer.bufferedAmount(kAgent, label);
        QVERIFY2(held > 0, "the kernel took 24 MiB at once");
        QTRY_COMPARE_WITH_TIMEOUT(atAnswerer.count(), count, 20000);
        QCOMPARE(pair.offerer.bufferedAmount(kAgent, label), quint64(0));
        QVERIFY(!draining.isEmpty());
        // The first change reported carries at least the amount held just after sending.
        QVERIFY(draining.constFirst().at(2).toULongLong() >= held);
        for (int i = 0; i < count; ++i)
            QCOMPARE(atAnswerer.at(i).at(2).toByteArray(), QByteArray(size, char('a' + i % 26)));
    }

    void closingOneSideIsSeenByTheOther()
    {
        Pair pair;
        QVERIFY(pair.open());
        QSignalSpy closed(&pair.answerer, &LoopbackEngine::dataChannelClosed);
        QSignalSpy lost(&pair.answerer, &LoopbackEngine::iceDisconnected);
        // Only the offerer closes. The answerer learns of it through iceDisconnected, with exactly
        // one dataChannelClosed.
        pair.offerer.closePeer(kAgent);
        QVERIFY(lost.wait());
        QCOMPARE(closed.count(), 1);
        QVERIFY(!pair.answerer.isChannelConnected(kViewer, QString()));
        // Once the offerer itself has closed, its own sends fail too.
        QVERIFY(!pair.offerer.sendData(kAgent, QString(), QByteArray("late")));
    }

    void wrongTokenIsRefused()
    {
        // With this switch the connection is refused with the warning below. The answerer reports
        // a loss and the offerer never opens.
        qputenv("OSPRAY_LOOPBACK_WRONG_TOKEN", "1");
        Pair pair;
        QSignalSpy offererOpen(&pair.offerer, &LoopbackEngine::dataChannelOpen);
        QSignalSpy answererLost(&pair.answerer, &LoopbackEngine::iceDisconnected);
        QTest::ignoreMessage(QtWarningMsg, "loopback: wrong token, connection refused");
        pair.offerer.createPeer(kAgent, QStringLiteral("viewer"));
        QVERIFY(pair.offerer.connectPeer(kAgent));
        QVERIFY(answererLost.wait());
        QCOMPARE(offererOpen.count(), 0);
    }

    void switches()
    {
        LoopbackEngine engine;
        qputenv("OSPRAY_LOOPBACK_REFUSE_PEER", "1");
        QVERIFY(!engine.connectPeer(kAgent));
        QVERIFY(!engine.handleOffer(kViewer, QStringLiteral("a=loopback-token:ab\r\na=loopback-label:x\r\n"), QJsonObject()));
        qunsetenv("OSPRAY_LOOPBACK_REFUSE_PEER");

        // Stays set for the rest of the test, and cleanup clears it. The answerer still emits an
        // answer, but handleAnswer returns false.
        qputenv("OSPRAY_LOOPBACK_FAIL_ANSWER", "1");
        Pair pair;
        QSignalSpy answer(&pair.answerer, &LoopbackEngine::sdpReady);
        QVERIFY(pair.offerer.connectPeer(kAgent));
        // Pair's lambda was connected before this spy, and both run directly, so answerResult is
        // already set when wait returns.
        QVERIFY(answer.wait());
        QVERIFY(!pair.answerResult);
    }

    void stats_data()
    {
        QTest::addColumn<bool>("turn");
        QTest::addColumn<bool>("bad");
        QTest::addColumn<QString>("type");
        QTest::newRow("host") << false << false << "host";
        QTest::newRow("relay") << true << false << "relay";
        QTest::newRow("bad channel") << false << true << "host";
    }

    void stats()
    {
        QFETCH(bool, turn);
        QFETCH(bool, bad);
        QFETCH(QString, type);
        if (bad)
            qputenv("OSPRAY_LOOPBACK_BAD_CHANNEL", "1");
        Pair pair;
        pair.offerer.addStunServer(QStringLiteral("stun:stun.example.test:19302"));
        if (turn)
            pair.offerer.addTurnServer(QStringLiteral("turn:turn.example.test:3478"), QStringLiteral("u"), QStringLiteral("p"));

        // Before the channel opens, the stats carry no googCandidatePair section.
        QSignalSpy early(&pair.offerer, &LoopbackEngine::statsReceived);
        pair.offerer.getStats(kAgent);
        QVERIFY(early.wait());
        QVERIFY(!early.at(0).at(1).toJsonObject().contains(QStringLiteral("googCandidatePair")));

        QVERIFY(pair.open());
        QSignalSpy spy(&pair.offerer, &LoopbackEngine::statsReceived);
        pair.offerer.getStats(kAgent);
        QVERIFY(spy.wait());
        const QJsonObject pairStats = spy.at(0).at(1).toJsonObject().value(QStringLiteral("googCandidatePair")).toObject();
        // The local candidate is "relay" once a TURN server has been added, and "host" otherwise.
        QCOMPARE(pairStats.value(QStringLiteral("googLocalCandidateType")).toString(), type);
        // The bad-channel switch makes the pair unwritable, while it stays readable.
        QCOMPARE(pairStats.value(QStringLiteral("googWritable")).toBool(), !bad);
        QCOMPARE(pairStats.value(QStringLiteral("googReadable")).toBool(), true);
        QVERIFY(!pair.offerer.iceServers().join(QLatin1Char(' ')).contains(QLatin1Char('p') + QLatin1String("]")));
    }

    void candidatesOutsideLoopbackIgnored()
    {
        LoopbackEngine engine;
        // A token line and a label line are enough for handleOffer to accept the offer.
        QVERIFY(engine.handleOffer(kViewer, QStringLiteral("a=loopback-token:abcd\r\na=loopback-label:x\r\n"), QJsonObject()));
        QTest::ignoreMessage(QtWarningMsg, "loopback: candidate outside 127.0.0.1 ignored");
        // QTest fails the test if the expected warning is not logged, so the ignored candidate
        // must be reported.
        engine.addIceCandidate(kViewer, QStringLiteral(R"({"candidate":"candidate:1 1 tcp 1 10.0.0.1 5000 typ host"})"));
        QTest::ignoreMessage(QtWarningMsg, "loopback: malformed candidate ignored");
        engine.addIceCandidate(kViewer, QStringLiteral("not json"));
    }

    void logHidesTheLinkToken()
    {
        const QString token = QStringLiteral("0123456789abcdef0123456789ABCDEF");
        // The part before the first dot is a 32-character token in mixed case.
        const QString agent = token + QStringLiteral(".acme@example.test/windows");
        LoopbackEngine engine;
        engine.setLogging(true, 1);
        testsupport::LogCapture log;
        qputenv("OSPRAY_LOOPBACK_REFUSE_PEER", "1");
        QVERIFY(!engine.connectPeer(agent));
        // A candidate for a peer that was never created, logged with the same masking.
        engine.addIceCandidate(agent, QString());
        QVERIFY2(log.contains(QStringLiteral("refusing peer ***.acme@example.test")), qPrintable(log.all()));
        QVERIFY2(log.contains(QStringLiteral("candidate for unknown peer ***.acme")), qPrintable(log.all()));
        // Case-insensitive, so the token may not appear in the log in any case.
        QVERIFY2(!log.all().contains(token, Qt::CaseInsensitive), qPrintable(log.all()));
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestLoopbackEngine)
#include "tst_loopbackengine.moc"
