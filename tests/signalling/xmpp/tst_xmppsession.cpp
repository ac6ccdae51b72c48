/*
 * Tests sign-in of an XmppClient session against the shared prosody fixture. Each test builds a
 * session with newSession, connects it using a record built by record, and then checks the
 * client's and connector's signals through QSignalSpy and the captured "xmpp" log lines.
 * initTestCase must run first, because it loads the fixture and trusts its CA. cleanup yields to
 * the event loop after every test so that the server sees each ended session.
 */
#include "TestMain.h"

#include "ConnectProxy.h"
#include "LogCapture.h"
#include "XmppFixture.h"

#include "signalling/XmppClient.h"
#include "signalling/XmppConnector.h"

#include <QTcpServer>

#include <memory>

using testsupport::LogCapture;

// Sign-in, TLS modes, certificate checks, the direct-connection fallback and
// the conflict delay against the fixture's prosody. Accounts: viewer1, viewer2.
class TestXmppSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void signInOverStartTls();
    void tlsModes_data();
    void tlsModes();
    void certificateForAnotherNameFailsWithoutFallback();
    void deadProxy_data();
    void deadProxy();
    void secondSignInGivesConflictDelay();
    void trafficLogHoldsNoPassword();

private:
    XmppConnectionData record(const QString &user, const QString &domain, int tlsMode = 2) const;
    std::unique_ptr<XmppClient> newSession() const;
    static quint16 closedPort();

    testsupport::XmppFixture mServer;
    // Long enough that no reconnection runs within a test unless it asks.
    XmppReconnectionDelays mQuiet{600000, 600000, 600000, 600000, 600000};
};

void TestXmppSession::initTestCase()
{
    // QSignalSpy can only store and hand back arguments of registered types; the value<>() reads
    // of errors and SSL error lists below depend on these two registrations.
    qRegisterMetaType<QXmppClient::Error>();
    qRegisterMetaType<QList<QSslError>>();
    // A failed load stops the whole test case here with the fixture's own error string, so no test
    // runs against a missing server.
    mServer = testsupport::XmppFixture::load();
    QVERIFY2(mServer.isValid(), qPrintable(mServer.errorString()));
    // Every test below connects with TLS or may do so, so a false return here stops the test case
    // before any certificate check can fail for an unrelated reason.
    QVERIFY(mServer.trustCa());
}

void TestXmppSession::cleanup()
{
    // Sessions end with their test; let the server see the goodbyes.
    QTest::qWait(0);
}

// For "viewer1.acme" the dot is at 7, giving resource "viewer1" and company "acme". With no dot,
// indexOf gives -1, so left(-1) and mid(0) both return the whole name. Host, port and password
// always come from the fixture, and tlsMode defaults to 2.
XmppConnectionData TestXmppSession::record(const QString &user, const QString &domain, int tlsMode) const
{
    // The user name is resource + "." + company.
    const int dot = user.indexOf(QLatin1Char('.'));
    XmppConnectionData data;
    data.resource = user.left(dot);
    data.company = user.mid(dot + 1);
    data.domain = domain;
    data.host = mServer.host;
    data.port = mServer.port;
    data.password = mServer.password;
    data.tlsMode = tlsMode;
    return data;
}

std::unique_ptr<XmppClient> TestXmppSession::newSession() const
{
    auto session = std::make_unique<XmppClient>(QStringList{QStringLiteral("test")});
    // Ten-minute delays are far beyond the 15-second waits, so a scheduled reconnection shows up
    // as a signal but never actually fires during a test.
    session->setReconnectionDelays(mQuiet);
    return session;
}

quint16 TestXmppSession::closedPort()
{
    // Port 0 lets the system pick a free port. Once the QTcpServer is destroyed on return, nothing
    // listens there, so connecting to it is refused.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when server goes
}

// Mode 2 on the secure domain must sign in over STARTTLS. The "<proceed" reply proves the upgrade,
// and the bare JID must be the account at that domain.
void TestXmppSession::signInOverStartTls()
{
    LogCapture log;
    auto session = newSession();
    QSignalSpy connected(session.get(), &XmppClient::xmppConnected);
    session->connectToServer(record(mServer.viewer(1), mServer.secureDomain, 2));
    QVERIFY(connected.wait(15000));
    QVERIFY(session->client()->isAuthenticated());
    QVERIFY(log.contains(QStringLiteral("<proceed"), QStringLiteral("xmpp")));
    QVERIFY(log.contains(QStringLiteral("Connecting without using a proxy"), QStringLiteral("xmpp")));
    QCOMPARE(session->client()->configuration().jidBare(),
             QStringLiteral("%1@%2").arg(mServer.viewer(1), mServer.secureDomain));
}

// plainHost chooses plainDomain over secureDomain. The rows show that modes 0 and 1 sign in
// unencrypted on the plain host. Modes 2, 3 and -1 all refuse it, so any value besides 0 and 1
// acts as required, while mode 0 still encrypts where the host offers TLS.
void TestXmppSession::tlsModes_data()
{
    QTest::addColumn<bool>("plainHost");
    QTest::addColumn<int>("tlsMode");
    QTest::addColumn<bool>("signsIn");
    QTest::addColumn<bool>("encrypted");

    QTest::newRow("mode 1 on the plain host") << true << 1 << true << false;
    QTest::newRow("mode 0 on the plain host") << true << 0 << true << false;
    QTest::newRow("mode 2 on the plain host") << true << 2 << false << false;
    QTest::newRow("mode 3 counts as required") << true << 3 << false << false;
    QTest::newRow("mode -1 counts as required") << true << -1 << false << false;
    QTest::newRow("mode 0 on the TLS host") << false << 0 << true << true;
}

void TestXmppSession::tlsModes()
{
    QFETCH(bool, plainHost);
    QFETCH(int, tlsMode);
    QFETCH(bool, signsIn);
    QFETCH(bool, encrypted);

    LogCapture log;
    auto session = newSession();
    QSignalSpy connected(session.get(), &XmppClient::xmppConnected);
    QSignalSpy disconnected(session.get(), &XmppClient::xmppDisconnected);
    session->connectToServer(record(mServer.viewer(1), plainHost ? mServer.plainDomain : mServer.secureDomain, tlsMode));
    // A refused sign-in is detected as xmppDisconnected with no xmppConnected emitted before it.
    if (signsIn) {
        QVERIFY(connected.wait(15000));
    } else {
        QVERIFY(disconnected.wait(15000));
        QCOMPARE(connected.count(), 0);
    }
    // "<proceed" is logged only when STARTTLS actually ran, so its presence must match the row's
    // encrypted flag in both directions.
    QCOMPARE(log.contains(QStringLiteral("<proceed"), QStringLiteral("xmpp")), encrypted);
}

// The proxy does reach the server here, but the certificate names another domain. Because a
// certificate failure is not a reachability failure, the direct fallback must stay off: there is
// exactly one tunnel, no fallback log line, and a single reconnection scheduled with the first
// delay.
void TestXmppSession::certificateForAnotherNameFailsWithoutFallback()
{
    LogCapture log;
    ConnectProxy proxy;
    QVERIFY(proxy.listen());
    auto session = newSession();
    XmppConnectionData data = record(mServer.viewer(1), mServer.mismatchDomain, 2);
    data.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port());
    data.useDirectConnectionFallback = true;

    QSignalSpy sslErrors(session->client(), &QXmppClient::sslErrors);
    QSignalSpy errors(session->connector(), &XmppConnector::errorOccurred);
    QSignalSpy scheduled(session->connector(), &XmppConnector::reconnectionScheduled);
    QSignalSpy connected(session.get(), &XmppClient::xmppConnected);
    session->connectToServer(data);

    QVERIFY(errors.wait(15000));
    QCOMPARE(errors.at(0).at(0).value<QXmppClient::Error>(), QXmppClient::SocketError);
    QVERIFY(sslErrors.count() >= 1);
    bool nameMismatch = false;
    // The flag is set if any error in the first sslErrors emission is a host name mismatch; other
    // errors in the same list do not matter.
    for (const QSslError &error : sslErrors.at(0).at(0).value<QList<QSslError>>())
        nameMismatch |= error.error() == QSslError::HostNameMismatch;
    QVERIFY(nameMismatch);
    QCOMPARE(connected.count(), 0);
    QCOMPARE(proxy.tunnelCount(), 1);
    QVERIFY(!log.contains(QStringLiteral("Direct connection fallback trying")));
    QVERIFY(log.contains(QStringLiteral("SSL errors"), QStringLiteral("xmpp")));
    QCOMPARE(scheduled.count(), 1);
    QCOMPARE(scheduled.at(0).at(0).toInt(), mQuiet.first);
}

void TestXmppSession::deadProxy_data()
{
    QTest::addColumn<bool>("fallback");
    QTest::newRow("fallback on") << true;
    QTest::newRow("fallback off") << false;
}

// Both rows point the proxy at closedPort, so the proxied attempt is always refused. Only the
// fallback flag decides whether a second, direct attempt follows.
void TestXmppSession::deadProxy()
{
    QFETCH(bool, fallback);

    LogCapture log;
    auto session = newSession();
    XmppConnectionData data = record(mServer.viewer(1), mServer.secureDomain, 2);
    const quint16 deadPort = closedPort();
    data.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), deadPort);
    data.useDirectConnectionFallback = fallback;

    QSignalSpy attempts(session->connector(), &XmppConnector::attemptStarted);
    QSignalSpy errors(session->connector(), &XmppConnector::errorOccurred);
    QSignalSpy scheduled(session->connector(), &XmppConnector::reconnectionScheduled);
    QSignalSpy connected(session.get(), &XmppClient::xmppConnected);
    QSignalSpy disconnected(session.get(), &XmppClient::xmppDisconnected);
    session->connectToServer(data);

    if (fallback) {
        QVERIFY(connected.wait(15000));
        QCOMPARE(errors.count(), 0);
        QCOMPARE(disconnected.count(), 0); // the session sees one smooth sign-in
        QCOMPARE(scheduled.count(), 0);
        QCOMPARE(attempts.count(), 2);
        QCOMPARE(attempts.at(0).at(0).toBool(), true);  // through the proxy
        QCOMPARE(attempts.at(1).at(1).toBool(), true);  // the direct retry
        QCOMPARE(log.count(QStringLiteral("Direct connection fallback trying"), QStringLiteral("xmpp")), 1);
        QCOMPARE(log.count(QStringLiteral("Connecting through direct connection fallback"), QStringLiteral("xmpp")), 1);
        const QStringList lines = log.messages(QStringLiteral("xmpp"));
        // The proxy line must come before the fallback line, which shows the fallback ran only
        // after the proxy attempt failed.
        const int proxyLine = lines.indexOf(QStringLiteral("• Connecting through proxy 127.0.0.1:%1").arg(deadPort));
        QVERIFY(proxyLine >= 0);
        QVERIFY(proxyLine < lines.indexOf(QStringLiteral("• Direct connection fallback trying")));
        QVERIFY(session->connector()->isDirectFallbackActive());
    } else {
        // Without fallback, the refused proxy gives one attempt, one SocketError and one schedule
        // with mQuiet.first. The 200 ms wait confirms that no sign-in appears later.
        QVERIFY(errors.wait(15000));
        QCOMPARE(errors.at(0).at(0).value<QXmppClient::Error>(), QXmppClient::SocketError);
        QCOMPARE(attempts.count(), 1);
        QCOMPARE(scheduled.count(), 1);
        QCOMPARE(scheduled.at(0).at(0).toInt(), mQuiet.first);
        QVERIFY(session->connector()->isReconnectionScheduled());
        QVERIFY(!log.contains(QStringLiteral("fallback")));
        QTest::qWait(200);
        QCOMPARE(connected.count(), 0);
    }
}

void TestXmppSession::secondSignInGivesConflictDelay()
{
    // The five values differ from mQuiet and from one another, so the scheduled delay shows
    // exactly which entry the connector chose.
    XmppReconnectionDelays delays{600001, 600002, 600003, 600004, 600005};
    auto first = newSession();
    first->setReconnectionDelays(delays);
    QSignalSpy firstConnected(first.get(), &XmppClient::xmppConnected);
    QSignalSpy firstScheduled(first->connector(), &XmppConnector::reconnectionScheduled);
    QSignalSpy firstErrors(first->connector(), &XmppConnector::errorOccurred);
    first->connectToServer(record(mServer.viewer(2), mServer.secureDomain));
    QVERIFY(firstConnected.wait(15000));

    auto second = newSession();
    QSignalSpy secondConnected(second.get(), &XmppClient::xmppConnected);
    // A second sign-in with the same account makes the server end the first session's stream with
    // a Conflict error. The first connector must answer with delays.maximum, both in its stored
    // delay and in the signal.
    second->connectToServer(record(mServer.viewer(2), mServer.secureDomain));
    QVERIFY(secondConnected.wait(15000));
    QTRY_VERIFY_WITH_TIMEOUT(firstErrors.count() >= 1, 15000);
    QCOMPARE(firstErrors.at(0).at(0).value<QXmppClient::Error>(), QXmppClient::XmppStreamError);
    QCOMPARE(first->client()->xmppStreamError(), QXmppStanza::Error::Conflict);
    QVERIFY(first->connector()->isReconnectionScheduled());
    QCOMPARE(first->connector()->reconnectionDelay(), delays.maximum);
    QCOMPARE(firstScheduled.at(0).at(0).toInt(), delays.maximum);
}

void TestXmppSession::trafficLogHoldsNoPassword()
{
    LogCapture log;
    {
        // The session is destroyed at the end of this block, before the log is read, so the log
        // holds the full sign-in and the disconnect.
        auto session = newSession();
        QSignalSpy connected(session.get(), &XmppClient::xmppConnected);
        session->connectToServer(record(mServer.viewer(1), mServer.secureDomain));
        QVERIFY(connected.wait(15000));
    }
    const QString all = log.all();
    QVERIFY(log.contains(QStringLiteral("<auth"), QStringLiteral("xmpp")));
    QVERIFY(!all.contains(mServer.password));
    // Every SASL exchange is masked, the server's side included.
    int masked = 0;
    for (const QString &line : log.messages(QStringLiteral("xmpp"))) {
        // Elements containing "/>" are self-closing and have no body to mask, so they are skipped.
        // Every other SASL element must show ">***</" in place of its content.
        for (const char *element : {"<auth ", "<response ", "<challenge ", "<success "}) {
            if (line.contains(QLatin1String(element)) && !line.contains(QLatin1String("/>"))) {
                QVERIFY2(line.contains(QLatin1String(">***</")), qPrintable(line));
                ++masked;
            }
        }
    }
    // Requiring at least two masked lines shows that masking covers more than the client's <auth
    // element alone.
    QVERIFY(masked >= 2);
}

OSPRAY_TEST_GUILESS_MAIN(TestXmppSession)
#include "tst_xmppsession.moc"
