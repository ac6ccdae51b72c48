#include "TestMain.h"

#include "LogCapture.h"
#include "XmppFixture.h"

#include "signalling/XmppClient.h"
#include "signalling/XmppConnector.h"

#include <QScopeGuard>

#include <memory>

using testsupport::LogCapture;

// The reconnection schedule against a prosody of the test's own (a copy of
// the fixture's), which the test stops and starts again.
class TestXmppReconnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void serverStoppedAndRestarted();
    void disconnectStopsTheSchedule();

private:
    XmppConnectionData record() const;

    testsupport::XmppFixture mServer;
    // Short, distinct delays, so that the test can tell which one ran.
    const XmppReconnectionDelays mDelays{40, 120, 900, 1000, 150};
};

void TestXmppReconnect::initTestCase()
{
    const testsupport::XmppFixture shared = testsupport::XmppFixture::load();
    QVERIFY2(shared.isValid(), qPrintable(shared.errorString()));
    mServer = shared.cloneInstance(testsupport::TestEnvironment::current()->root() + QStringLiteral("/prosody"));
    QVERIFY2(mServer.isValid(), qPrintable(mServer.errorString()));
    QVERIFY(mServer.trustCa());
}

void TestXmppReconnect::cleanupTestCase()
{
    mServer.killInstance();
}

XmppConnectionData TestXmppReconnect::record() const
{
    XmppConnectionData data;
    data.resource = QStringLiteral("viewer4");
    data.company = QStringLiteral("acme");
    data.domain = mServer.secureDomain;
    data.host = mServer.host;
    data.port = mServer.port;
    data.password = mServer.password;
    return data;
}

void TestXmppReconnect::serverStoppedAndRestarted()
{
    LogCapture log;
    XmppClient session(QStringList{QStringLiteral("test")});
    session.setReconnectionDelays(mDelays);
    XmppConnector *connector = session.connector();
    QSignalSpy connected(&session, &XmppClient::xmppConnected);
    QSignalSpy scheduled(connector, &XmppConnector::reconnectionScheduled);
    // Seen as each schedule is announced: the timer runs for only a moment
    // before the next attempt, so a later look may find an attempt instead.
    QList<bool> timerRunning;
    connect(connector, &XmppConnector::reconnectionScheduled, this,
            [&] { timerRunning << connector->isReconnectionScheduled(); });
    session.connectToServer(record());
    QVERIFY(connected.wait(15000));

    // The server shuts down (a stream error, then the socket closes), and
    // every failed attempt counts one more try.
    bool serverDown = false;
    const auto restore = qScopeGuard([&] {
        if (serverDown)
            mServer.restartInstance();
    });
    QVERIFY(serverDown = mServer.stopInstance());
    QTRY_VERIFY_WITH_TIMEOUT(connector->tries() >= 2, 15000);
    QCOMPARE(scheduled.at(0).at(0).toInt(), mDelays.maximum);
    QVERIFY(log.contains(QStringLiteral("• Reconnecting to server"), QStringLiteral("xmpp")));
    QVERIFY(scheduled.count() >= 2);
    const QList<QVariant> last = scheduled.last();
    QCOMPARE(last.at(0).toInt(), mDelays.first); // socket errors, fewer than five tries
    QVERIFY(last.at(1).toInt() >= 1);
    QVERIFY(!timerRunning.contains(false));

    // Back again: the schedule signs in and the count starts over.
    const int before = connected.count();
    QVERIFY(mServer.restartInstance());
    serverDown = false;
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() > before, 15000);
    QCOMPARE(connector->tries(), 0);
    QVERIFY(!connector->isReconnectionScheduled());

    // The next loss (a crash this time) starts the schedule from its first step again.
    scheduled.clear();
    QVERIFY(serverDown = mServer.killInstance());
    QTRY_VERIFY_WITH_TIMEOUT(scheduled.count() >= 1, 15000);
    QCOMPARE(scheduled.at(0).at(1).toInt(), 0);
    QVERIFY(mServer.restartInstance());
    serverDown = false;
    QTRY_VERIFY_WITH_TIMEOUT(session.client()->isConnected(), 15000);
}

void TestXmppReconnect::disconnectStopsTheSchedule()
{
    XmppClient session(QStringList{QStringLiteral("test")});
    session.setReconnectionDelays(mDelays);
    QSignalSpy connected(&session, &XmppClient::xmppConnected);
    session.connectToServer(record());
    QVERIFY(connected.wait(15000));
    bool serverDown = false;
    const auto restore = qScopeGuard([&] {
        if (serverDown)
            mServer.restartInstance();
    });
    QVERIFY(serverDown = mServer.killInstance());
    QTRY_VERIFY_WITH_TIMEOUT(session.connector()->isReconnectionScheduled(), 15000);
    session.connector()->disconnectFromServer();
    QVERIFY(!session.connector()->isReconnectionScheduled());
    const int tries = session.connector()->tries();
    QTest::qWait(3 * mDelays.first);
    QCOMPARE(session.connector()->tries(), tries);
    QVERIFY(mServer.restartInstance());
    serverDown = false;
}

OSPRAY_TEST_GUILESS_MAIN(TestXmppReconnect)
#include "tst_xmppreconnect.moc"
