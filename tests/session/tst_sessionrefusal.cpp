// Refusals, end to end: an agent that answers the peer check with busy,
// autherr or deny, an agent that is not signed in, and a link the handler
// cannot read. Each gives its state and text, the peer-check results a
// moment (3600 ms) after the check.
#include "AgentProcess.h"
#include "SessionAccount.h"
#include "SessionTestSupport.h"
#include "TestMain.h"
#include "XmppFixture.h"

#include <QtTest>

using namespace sessiontest;
using testsupport::AgentProcess;
using testsupport::XmppFixture;

namespace {

constexpr int kAccount = 2;
// A link account whose agent never signs in.
constexpr int kOfflineAccount = 5;

} // namespace

class TestSessionRefusal : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nxmpp.debug=false"));
        const QString error = prepareSessionTest(&mServer, kOfflineAccount);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void refusal_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<SkvViewer::ConnectionState>("state");
        QTest::addColumn<QString>("message");
        QTest::newRow("busy") << QStringLiteral("busy") << ConnectionState::Error_Busy
                              << QStringLiteral("Another viewer is already connected to target device");
        QTest::newRow("autherr") << QStringLiteral("autherr") << ConnectionState::Error_Auth
                                 << QStringLiteral("Device rejected connection. Takeover again...");
        QTest::newRow("deny") << QStringLiteral("deny") << ConnectionState::Error_Deny << QStringLiteral("Access denied");
        QTest::newRow("agent offline") << QString() << ConnectionState::Error
                                       << QStringLiteral("Device is offline or inaccessible");
    }

    void refusal()
    {
        QFETCH(QString, answer);
        QFETCH(SkvViewer::ConnectionState, state);
        QFETCH(QString, message);
        std::unique_ptr<AgentProcess> agent;
        int account = kOfflineAccount;
        if (!answer.isEmpty()) {
            account = kAccount;
            agent = std::make_unique<AgentProcess>(mServer, XmppFixture::linkAgent(account),
                                                   QStringList{QStringLiteral("--answer"), answer});
            QVERIFY(!agent->waitLine(QStringLiteral("signed-in")).isEmpty());
        }
        HandlerHarness::Options options;
        options.reactToStates = false;
        HandlerHarness harness(options);
        aimAt(harness, mServer, account);
        harness.connectSession();
        QVERIFY(waitForState(harness, state, 20000));
        QCOMPARE(stateList(harness), (QList<ConnectionState>{ConnectionState::Checking, state}));
        QCOMPARE(harness.states.last().second, message);
        const qint64 delay = harness.stateTimes.at(1) - harness.stateTimes.at(0);
        QVERIFY2(delay >= 3400, qPrintable(QString::number(delay)));
        if (agent)
            QVERIFY(!agent->waitLine(QStringLiteral("answered ") + answer).isEmpty());
        QVERIFY(harness.stopSession());
    }

    void badLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("31 digits") << QStringLiteral("kvr://%1.x@acme.%2")
                                          .arg(XmppFixture::linkToken(kAccount).left(31), mServer.secureDomain);
        QTest::newRow("upper-case scheme") << mServer.linkText(kAccount).replace(QStringLiteral("kvr:"),
                                                                                  QStringLiteral("KVR:"));
    }

    void badLink()
    {
        QFETCH(QString, link);
        HandlerHarness::Options options;
        HandlerHarness harness(options);
        harness.handler()->setXmppArguments({QStringLiteral("ospray")});
        harness.setConnectionData(link, XmppFixture::linkToken(kAccount), QString(), testsupport::xmppOptionsFor(mServer));
        harness.connectSession();
        QVERIFY(waitFor([&] { return !harness.connectionErrors.isEmpty(); }));
        QCOMPARE(harness.connectionErrors, QStringList{QStringLiteral("kvr url is not valid")});
        // The window stops on it and tries nothing more.
        QVERIFY(waitFor([&] { return !harness.thread()->isRunning(); }));
        QTest::qWait(300);
        QVERIFY(harness.states.isEmpty());
        QCOMPARE(harness.starts, 1);
    }

private:
    XmppFixture mServer;
};

OSPRAY_TEST_MAIN(TestSessionRefusal)
#include "tst_sessionrefusal.moc"
