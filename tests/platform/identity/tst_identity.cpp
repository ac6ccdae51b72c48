/*
 * Checks the platform identity helpers against the live system: the session id against the
 * kernel's /proc entry, the account name's backslash-separated form, same-user checks on both ends
 * of a freshly connected local socket, and bringing the test's own window to the top.
 */
#include "TestMain.h"

#include "platform/identity/PeerCredentials.h"
#include "platform/identity/ProcessIdentity.h"
#include "platform/identity/WindowActivation.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

using namespace platform;

class TestIdentity : public QObject
{
    Q_OBJECT
private slots:
    void sessionIdMatchesKernel();
    void accountNameHasDomainAndUser();
    void peerOnLocalSocketIsSameUser();
    void bringToTopOwnWindow();
};

void TestIdentity::sessionIdMatchesKernel()
{
    QFile file(QStringLiteral("/proc/self/sessionid"));
    const auto id = ProcessIdentity::sessionId();
    // When the kernel file cannot be opened, sessionId must report no value at all.
    if (!file.open(QIODevice::ReadOnly)) {
        QVERIFY(!id);
        return;
    }
    const quint64 raw = file.readAll().trimmed().toULongLong();
    // For this one raw value the test expects no id; any other value must match sessionId exactly.
    if (raw == 4294967295ull)
        QVERIFY(!id);
    else
        QCOMPARE(quint64(id.value()), raw);
}

void TestIdentity::accountNameHasDomainAndUser()
{
    const QString name = ProcessIdentity::accountName();
    QVERIFY(name.contains(QLatin1Char('\\')));
    // section from field 1 to the end is everything after the first backslash, so the user part
    // must be non-empty while an empty domain still passes.
    QVERIFY(!name.section(QLatin1Char('\\'), 1).isEmpty());
}

void TestIdentity::peerOnLocalSocketIsSameUser()
{
    QLocalServer server;
    QVERIFY(server.listen(QStringLiteral("ospray-peer-test")));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    QVERIFY(client.waitForConnected(5000));
    QVERIFY(server.waitForNewConnection(5000));
    QLocalSocket *peer = server.nextPendingConnection();
    // Both the client end and the server's accepted end belong to this process, so both must
    // report the same user, while a descriptor of -1 must report false.
    QVERIFY(PeerCredentials::peerIsSameUser(client.socketDescriptor()));
    QVERIFY(PeerCredentials::peerIsSameUser(peer->socketDescriptor()));
    QVERIFY(!PeerCredentials::peerIsSameUser(-1));
}

// Another program's windows: tst_windowactivation_x11.
void TestIdentity::bringToTopOwnWindow()
{
    QWidget window;
    window.show();
    // Waiting for exposure makes winId name a mapped native window before bringToTop is asked
    // about it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(WindowActivation::bringToTop(quintptr(window.winId())));
    // An id 0x1000 past the real one is expected to name no window, and zero must fail as well.
    QVERIFY(!WindowActivation::bringToTop(quintptr(window.winId()) + 0x1000));
    QVERIFY(!WindowActivation::bringToTop(0));
}

OSPRAY_TEST_MAIN(TestIdentity)
#include "tst_identity.moc"
