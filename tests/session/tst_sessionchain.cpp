// From a connection link to pixels: the handler on its thread signs in to the
// fixture's prosody, checks the agent simulator, opens the data channel
// through the stand-in plug-in and shows what rfb-test-server (or Xvnc) has,
// under both data-channel protocols and agents before and after the version
// changes of 6.42 and 6.43.
#include "AgentProcess.h"
#include "LogCapture.h"
#include "SessionAccount.h"
#include "SessionTestSupport.h"
#include "TestMain.h"
#include "XPainterScene.h"
#include "XmppFixture.h"

#include "rfb/RfbEncoding.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace sessiontest;
using testsupport::AgentProcess;
using testsupport::LogCapture;
using testsupport::TestServerProcess;
using testsupport::XmppFixture;

namespace {

// Link account of this program (each test program signs in with its own).
constexpr int kAccount = 1;

HandlerHarness::Options harnessOptions()
{
    HandlerHarness::Options options;
    // A failure here is a test failure, not something to retry.
    options.reactToStates = false;
    options.sessionTimerInterval = 250;
    return options;
}

} // namespace

class TestSessionChain : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Everything is logged (and kept by the captures, not printed), so
        // that the checks for secrets see every line.
        const QString error = prepareSessionTest(&mServer, kAccount);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(mDir.isValid());
    }

    void linkToPixels_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("agentVersion");
        QTest::addColumn<QString>("turn");
        QTest::addColumn<QString>("scene");
        QTest::addColumn<double>("minPsnr");
        QTest::addColumn<SkvViewer::ConnectionState>("connected");
        QTest::newRow("protocol 0, agent 6.41") << 0 << QStringLiteral("6.41.9") << QString() << QStringLiteral("text")
                                                << double(INFINITY) << ConnectionState::Connected_P2P;
        QTest::newRow("protocol 1, agent 6.43") << 1 << QStringLiteral("6.43") << QString() << QStringLiteral("flat")
                                                << double(INFINITY) << ConnectionState::Connected_P2P;
        QTest::newRow("protocol 1, agent 6.42, TURN, JPEG")
            << 1 << QStringLiteral("6.42") << QStringLiteral("turn:turn.example.test:3478[alice|s3cret]")
            << QStringLiteral("photo") << 30.0 << ConnectionState::Connected_Relay;
        QTest::newRow("protocol 0, agent 6.43, JPEG") << 0 << QStringLiteral("6.43") << QString()
                                                      << QStringLiteral("mixed") << 30.0 << ConnectionState::Connected_P2P;
    }

    void linkToPixels()
    {
        QFETCH(int, protocol);
        QFETCH(QString, agentVersion);
        QFETCH(QString, turn);
        QFETCH(QString, scene);
        QFETCH(double, minPsnr);
        QFETCH(SkvViewer::ConnectionState, connected);
        LogCapture log;

        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--scene"), scene, QStringLiteral("--size"), QStringLiteral("800x600")}));
        AgentProcess agent(mServer, XmppFixture::linkAgent(kAccount),
                           {QStringLiteral("--protocol"), QString::number(protocol), QStringLiteral("--pong-version"),
                            agentVersion, QStringLiteral("--rfb-port"), QString::number(server.port())});
        QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());

        HandlerHarness harness(harnessOptions());
        aimAt(harness, mServer, kAccount, protocol, turn);
        harness.setOrvoUser(QStringLiteral("operator"));
        harness.connectSession();

        QVERIFY(waitForState(harness, connected));
        QCOMPARE(stateList(harness), (QList<ConnectionState>{ConnectionState::Checking, ConnectionState::Connecting,
                                                            connected}));
        QCOMPARE(harness.states.last().second, QStringLiteral("Starting SKV session..."));
        QString why;
        QVERIFY2(waitForSameImage(harness, server, mDir.path(), minPsnr, &why), qPrintable(why));
        QCOMPARE(harness.initData, 1);
        QCOMPARE(harness.handler()->agentJid(), mServer.linkAgentJid(kAccount));

        // The agent saw its commands in order; "usr" only before 6.43.
        const QStringList lines = agent.lines();
        const int ping = lineIndex(lines, QStringLiteral("ping from "));
        const int usr = lineIndex(lines, QStringLiteral("usr operator"));
        const int cred = lineIndex(lines, QStringLiteral("cred "));
        const int sett = lineIndex(lines, QStringLiteral("sett "));
        const int offer = lineIndex(lines, QStringLiteral("offer from "));
        const int star = lineIndex(lines, QStringLiteral("star 127.0.0.1:5910"));
        QVERIFY2(ping >= 0 && cred > ping && sett > cred && offer > sett && star > offer, qPrintable(lines.join('\n')));
        QVERIFY(lines.at(ping).contains(QStringLiteral("\"orvo_user\":\"operator\"")));
        if (agentVersion == QLatin1String("6.43"))
            QCOMPARE(usr, -1);
        else
            QVERIFY(usr > ping && usr < cred);
        if (!turn.isEmpty())
            QVERIFY(!log.all().contains(QStringLiteral("s3cret")));

        // A change, a scroll and a resize come through.
        QVERIFY(server.command(QStringLiteral("draw 9")));
        QVERIFY2(waitForSameImage(harness, server, mDir.path(), minPsnr, &why), qPrintable(why));
        if (scene == QLatin1String("text")) {
            for (int i = 0; i < 3; ++i)
                QVERIFY(server.command(QStringLiteral("scroll 40")));
            QVERIFY(waitFor([&] { return rectangleCount(harness.handler(), SkvViewer::RfbEncoding::CopyRect) > 0; }));
            QVERIFY2(waitForSameImage(harness, server, mDir.path(), minPsnr, &why), qPrintable(why));
        }
        QVERIFY(server.command(QStringLiteral("resize 1024 700")));
        QVERIFY(waitFor([&] { return harness.image().size() == QSize(1024, 700); }));
        QVERIFY2(waitForSameImage(harness, server, mDir.path(), minPsnr, &why), qPrintable(why));
        QCOMPARE(harness.updateData(), 1);
        QCOMPARE(harness.pauses(), 1);
        // One resume to start the stream, one after the new size.
        QCOMPARE(harness.resumes(), 2);

        // The window's stop: the agent is told, the thread ends in time.
        QVERIFY(harness.stopSession());
        QVERIFY2(harness.lastStopMs() < 2000, qPrintable(QString::number(harness.lastStopMs())));
        QVERIFY(!agent.waitLine(QStringLiteral("stop from ")).isEmpty());
        QVERIFY(!log.all().contains(XmppFixture::linkToken(kAccount), Qt::CaseInsensitive));
    }

    void inFrontOfXvnc()
    {
        if (!testsupport::XvncProcess::available())
            QSKIP("Xvnc (tigervnc-standalone-server) is not installed");
        testsupport::XvncProcess xvnc;
        QVERIFY2(xvnc.start(1280, 720), qPrintable(xvnc.output()));
        QProcess painter;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvnc.displayName());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        painter.setProcessEnvironment(env);
        painter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        painter.start(qEnvironmentVariable("OSPRAY_XPAINTER"), QStringList());
        QVERIFY(painter.waitForStarted(5000));
        QVERIFY(waitFor([&] { return painter.canReadLine() && painter.readLine().trimmed() == "shown"; }));
        const QImage scene = enginetest::xPainterScene();

        AgentProcess agent(mServer, XmppFixture::linkAgent(kAccount),
                           {QStringLiteral("--protocol"), QStringLiteral("1"), QStringLiteral("--rfb-port"),
                            QString::number(xvnc.port())});
        QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());
        HandlerHarness harness(harnessOptions());
        aimAt(harness, mServer, kAccount, 1);
        harness.connectSession();
        QVERIFY(waitForState(harness, ConnectionState::Connected_P2P));
        QVERIFY(waitFor([&] { return harness.image().size() == QSize(1280, 720); }));
        // The photo comes as JPEG, the flat band without loss.
        double p = 0;
        QVERIFY2(waitFor([&] { return (p = testsupport::psnr(scene, harness.image().copy(scene.rect()))) >= 30.0; }),
                 qPrintable(QStringLiteral("PSNR %1").arg(p)));
        const QRect band(0, scene.height() * 3 / 4 + 4, scene.width(), scene.height() / 4 - 4);
        QVERIFY(waitFor([&] { return testsupport::differingPixels(scene.copy(band), harness.image().copy(band)) == 0; }));

        painter.write("move 300 200\n");
        QVERIFY(waitFor([&] { return painter.canReadLine() && painter.readLine().trimmed() == "ok move"; }));
        QVERIFY(waitFor([&] {
            return testsupport::psnr(scene, harness.image().copy(QRect(QPoint(300, 200), scene.size()))) >= 30.0;
        }));
        QVERIFY(harness.stopSession());
        painter.write("quit\n");
        if (!painter.waitForFinished(3000))
            painter.kill();
    }

private:
    XmppFixture mServer;
    QTemporaryDir mDir;
};

OSPRAY_TEST_MAIN(TestSessionChain)
#include "tst_sessionchain.moc"
