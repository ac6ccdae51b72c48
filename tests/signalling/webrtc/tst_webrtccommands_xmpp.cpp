// What the device's own account may send the viewer's signalling through the
// fixture's prosody: a request whose command or body runs to hundreds of
// kilobytes comes back in the log as a few bounded lines, and the session
// answers the device's next request at once.
#include "TestMain.h"

#include "LogCapture.h"
#include "SessionAccount.h"
#include "XmppFixture.h"

#include "signalling/RtcIq.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppClient.h"
#include "signalling/XmppLogMasker.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <QXmppClient.h>

#include <memory>

using testsupport::LogCapture;
using testsupport::XmppFixture;

namespace {

// Accounts viewer7 and agent7 of the fixture.
constexpr int kAccount = 7;
constexpr int kLarge = 500 * 1024;

} // namespace

class TestWebRtcCommandsXmpp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void largeRequestsFromTheDevice_data();
    void largeRequestsFromTheDevice();

private:
    XmppFixture mServer;
};

void TestWebRtcCommandsXmpp::initTestCase()
{
    mServer = XmppFixture::load();
    QVERIFY2(mServer.isValid(), qPrintable(mServer.errorString()));
    QVERIFY(mServer.trustCa());
    QVERIFY(mServer.accountCount >= kAccount);
}

void TestWebRtcCommandsXmpp::largeRequestsFromTheDevice_data()
{
    QTest::addColumn<bool>("fromDevice"); // else from another account
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("line"); // how the log line that echoes them begins
    const QString tail = QStringLiteral("... (%1 characters)").arg(kLarge);
    QTest::newRow("command of 500 KiB") << true << QString(kLarge, QLatin1Char('c')) << QStringLiteral("{}")
                                        << QStringLiteral("Unknwown commad:") + QString(200, QLatin1Char('c')) + tail;
    QTest::newRow("body of 500 KiB") << true << QStringLiteral("test_xmpp") << QString(kLarge, QLatin1Char('b'))
                                     << QStringLiteral("cmd:test_xmpp m_peer_jid:");
    // The traffic log masks what reads as a token: no run of letters here.
    const QString dashed = QStringLiteral("c-").repeated(kLarge / 2);
    QTest::newRow("command of 500 KiB from another account")
        << false << dashed << QStringLiteral("{}")
        << QStringLiteral("• Ignored the signalling request ") + dashed.left(200) + tail + QStringLiteral(" from ");
}

void TestWebRtcCommandsXmpp::largeRequestsFromTheDevice()
{
    QFETCH(bool, fromDevice);
    QFETCH(QString, name);
    QFETCH(QString, body);
    QFETCH(QString, line);
    LogCapture log;
    QStringList answered; // ids of the answers the device read; outlives the clients

    XmppClient viewer(QStringList{QStringLiteral("ospray"), QStringLiteral("session")});
    QSignalSpy viewerIn(&viewer, &XmppClient::xmppConnected);
    viewer.connectToServer(testsupport::connectionDataFor(mServer, XmppFixture::viewer(kAccount)));
    QVERIFY(viewerIn.wait(15000));
    const QString viewerJid = viewer.client()->configuration().jid();

    const auto signIn = [this](QXmppClient &client, const QString &user, const QString &resource) {
        QXmppConfiguration config;
        config.setHost(mServer.host);
        config.setPort(mServer.port);
        config.setDomain(mServer.secureDomain);
        config.setUser(user);
        config.setPassword(mServer.password);
        config.setResource(resource);
        config.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
        QSignalSpy in(&client, &QXmppClient::connected);
        client.connectToServer(config);
        return in.wait(15000);
    };
    QXmppClient device;
    QVERIFY(signIn(device, XmppFixture::agent(kAccount), QStringLiteral("windows")));
    // The viewer takes the device's address for its agent's.
    viewer.setPeerJid(device.configuration().jid());
    viewer.extension()->helper()->setPeer(device.configuration().jid());
    QXmppClient other;
    if (!fromDevice)
        QVERIFY(signIn(other, XmppFixture::stranger(), QStringLiteral("commands")));

    const auto request = [&](const QString &command, const QString &text) {
        RtcIq iq(QXmppIq::Get);
        iq.setTo(viewerJid);
        iq.setCommand(command);
        iq.setBody(text);
        return iq;
    };
    QVERIFY((fromDevice ? device : other).sendPacket(request(name, body)));
    // The device's next request is answered at once.
    const RtcIq ping = request(QStringLiteral("ping"), QString());
    connect(&device, &QXmppClient::iqReceived, this, [&answered](const QXmppIq &iq) { answered << iq.id(); });
    QVERIFY(device.sendPacket(ping));
    QVERIFY(QTest::qWaitFor([&] { return answered.contains(ping.id()); }, 10000));
    if (!fromDevice)
        QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("Ignored the signalling request")); }, 10000));

    const QStringList lines = log.lines();
    const auto echo = std::find_if(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.startsWith(line); });
    QVERIFY2(echo != lines.cend(), qPrintable(line.left(300)));
    QVERIFY2(echo->contains(QStringLiteral("... (%1 characters)").arg(kLarge)), qPrintable(echo->left(400)));
    // The traffic log holds one entry of its own bound for the request; every
    // other line is short, and all of them together a small part of it.
    const QStringList traffic = log.messages(QStringLiteral("xmpp")).filter(QRegularExpression(QStringLiteral("^• (<<<|>>>) • ")));
    qsizetype total = 0;
    for (const QString &l : lines) {
        const int bound = traffic.contains(l) ? XmppLogMasker::kMaxEntryChars + 64 : 1024;
        QVERIFY2(l.size() < bound, qPrintable(l.left(400)));
        total += l.size();
    }
    QVERIFY2(total < kLarge / 8, qPrintable(QString::number(total)));
}

OSPRAY_TEST_MAIN(TestWebRtcCommandsXmpp)
#include "tst_webrtccommands_xmpp.moc"
