// The engine's time-outs, state by state: the handshake deadline runs from
// the open channel to ServerInit, the two-stage server time-out from the last
// answer while streaming or after a lost channel.
#include "TestMain.h"

#include "rfb/RfbTimeoutWatchdog.h"

#include <QtTest>

using namespace SkvViewer;
using Verdict = RfbTimeoutWatchdog::Verdict;

Q_DECLARE_METATYPE(SkvViewer::RfbState)
Q_DECLARE_METATYPE(SkvViewer::RfbTimeoutWatchdog::Verdict)

class TestRfbTimeoutWatchdog : public QObject
{
    Q_OBJECT
private slots:
    // One check `after` ms past the start of the handshake (begun or not) or
    // past the server's last answer.
    void verdicts_data()
    {
        QTest::addColumn<RfbState>("state");
        QTest::addColumn<bool>("handshakeBegun");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<Verdict>("verdict");

        const qint64 handshake = RfbTimeoutWatchdog::kHandshakeTimeout;
        const qint64 first = RfbTimeoutWatchdog::kFirstTimeout;
        for (RfbState state : { RfbState::Start, RfbState::Handshake, RfbState::Authenticate, RfbState::ClientInit }) {
            const QByteArray name = RfbStates::name(state).toLatin1();
            QTest::addRow("%s at the deadline", name.constData()) << state << true << handshake << Verdict::Quiet;
            QTest::addRow("%s past the deadline", name.constData())
                << state << true << handshake + 1 << Verdict::HandshakeExpired;
            QTest::addRow("%s, no channel yet", name.constData()) << state << false << handshake * 10 << Verdict::Quiet;
        }
        for (RfbState state : { RfbState::StreamingRequest, RfbState::Streaming, RfbState::Connecting }) {
            const QByteArray name = RfbStates::name(state).toLatin1();
            QTest::addRow("%s at the first stage", name.constData()) << state << true << first << Verdict::Quiet;
            QTest::addRow("%s past the first stage", name.constData())
                << state << true << first + 1 << Verdict::RequestFullUpdate;
        }
    }

    void verdicts()
    {
        QFETCH(RfbState, state);
        QFETCH(bool, handshakeBegun);
        QFETCH(qint64, after);
        QFETCH(Verdict, verdict);
        qint64 now = 1000;
        RfbTimeoutWatchdog watchdog;
        watchdog.setClock([&now] { return now; });
        if (handshakeBegun)
            watchdog.beginHandshake();
        watchdog.serverAnswered();
        now += after;
        QCOMPARE(watchdog.check(state), verdict);
    }

    // The second stage counts from the last answer, not from the first
    // stage; it logs, reconnects and starts over; an answer resets both.
    void twoStages()
    {
        qint64 now = 0;
        RfbTimeoutWatchdog watchdog;
        watchdog.setClock([&now] { return now; });
        watchdog.serverAnswered();
        now = RfbTimeoutWatchdog::kFirstTimeout + 1;
        QCOMPARE(watchdog.check(RfbState::Streaming), Verdict::RequestFullUpdate);
        now = RfbTimeoutWatchdog::kSecondTimeout;
        QCOMPARE(watchdog.check(RfbState::Streaming), Verdict::Quiet);
        now = RfbTimeoutWatchdog::kSecondTimeout + 1;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^VNC server timeout: last updated at: .*, timeout: 7500 ms$"));
        QCOMPARE(watchdog.check(RfbState::Streaming), Verdict::ServerSilent);
        now += RfbTimeoutWatchdog::kFirstTimeout;
        QCOMPARE(watchdog.check(RfbState::Streaming), Verdict::Quiet);

        now += 1;
        QCOMPARE(watchdog.check(RfbState::Streaming), Verdict::RequestFullUpdate);
        watchdog.serverAnswered();
        now += RfbTimeoutWatchdog::kFirstTimeout;
        QCOMPARE(watchdog.check(RfbState::Streaming), Verdict::Quiet);
    }

    // Another thread asks first whether a check may act: never "no" when
    // the check would act, and "no" while a stage or the deadline is more
    // than a moment away (the margin covers the way to the owner's thread).
    void mayBeDue_data()
    {
        QTest::addColumn<bool>("handshake");   // the handshake began at 0
        QTest::addColumn<qint64>("answeredAt"); // the server answered then (-1: never)
        QTest::addColumn<RfbState>("state");
        QTest::addColumn<qint64>("quietUntil"); // mayBeDue is false before this
        QTest::addColumn<qint64>("actsAfter");  // check acts from the ms after this

        const qint64 handshake = RfbTimeoutWatchdog::kHandshakeTimeout;
        const qint64 first = RfbTimeoutWatchdog::kFirstTimeout;
        QTest::newRow("handshake without an answer") << true << qint64(-1) << RfbState::Handshake << handshake - 100
                                                     << handshake;
        QTest::newRow("streaming after an answer") << true << qint64(20000) << RfbState::Streaming
                                                   << 20000 + first - 100 << 20000 + first;
        QTest::newRow("a lost channel") << false << qint64(3000) << RfbState::Connecting << 3000 + first - 100
                                        << 3000 + first;
    }

    void mayBeDue()
    {
        QFETCH(bool, handshake);
        QFETCH(qint64, answeredAt);
        QFETCH(RfbState, state);
        QFETCH(qint64, quietUntil);
        QFETCH(qint64, actsAfter);
        qint64 now = 0;
        RfbTimeoutWatchdog watchdog;
        watchdog.setClock([&now] { return now; });
        if (handshake)
            watchdog.beginHandshake();
        if (answeredAt >= 0) {
            now = answeredAt;
            if (state == RfbState::Connecting)
                watchdog.channelLost();
            else
                watchdog.serverAnswered();
        }
        for (now = std::max<qint64>(answeredAt, 0); now <= actsAfter; now += 50)
            QCOMPARE(watchdog.mayBeDue(), now >= quietUntil);
        now = actsAfter;
        QVERIFY(watchdog.mayBeDue());
        QCOMPARE(watchdog.check(state), Verdict::Quiet);
        now = actsAfter + 1;
        QVERIFY(watchdog.mayBeDue());
        QVERIFY(watchdog.check(state) != Verdict::Quiet);
    }

    // A lost channel ends the handshake's clock: a new one starts with the
    // next channel (or the next bytes).
    void channelLostStopsTheDeadline()
    {
        qint64 now = 0;
        RfbTimeoutWatchdog watchdog;
        watchdog.setClock([&now] { return now; });
        watchdog.beginHandshake();
        watchdog.channelLost();
        QVERIFY(!watchdog.handshakeBegun());
        now = RfbTimeoutWatchdog::kHandshakeTimeout * 2;
        QCOMPARE(watchdog.check(RfbState::Start), Verdict::Quiet);
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestRfbTimeoutWatchdog)
#include "tst_rfbtimeoutwatchdog.moc"
