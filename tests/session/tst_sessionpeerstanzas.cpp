// What any account may send the viewer's: a running session takes messages
// nested deeper than the XMPP library can read, up to the largest stanza a
// server relays (the fixture's prosody takes 512 KiB, as servers do between
// each other), and goes on, signed in, answering its agent and reading the
// next message, with a small log. The thread it runs on parses as deep as
// such a stanza nests.
#include "AgentProcess.h"
#include "LogCapture.h"
#include "SessionAccount.h"
#include "SessionTestSupport.h"
#include "TestMain.h"
#include "XmppFixture.h"

#include "signalling/XmppClient.h"
#include "signalling/XmppLogMasker.h"
#include "signalling/XmppStanzaGuard.h"

#include <QDomDocument>
#include <QXmlStreamWriter>
#include <QtTest>

#include <QXmppClient.h>
#include <QXmppMessage.h>

using namespace sessiontest;
using testsupport::AgentProcess;
using testsupport::LogCapture;
using testsupport::TestServerProcess;
using testsupport::XmppFixture;

namespace {

// Link account of this program; the sender signs in as the fixture's
// stranger under a resource of its own.
constexpr int kAccount = 6;

constexpr int kLargestStanza = 512 * 1024;

// A chat message whose payload nests `depth` elements around `filler`,
// written without recursion.
class NestedMessage : public QXmppMessage
{
public:
    NestedMessage(const QString &to, int depth, const QString &filler = QString())
        : mTo(to)
        , mDepth(depth)
        , mFiller(filler)
    {
    }

    void toXml(QXmlStreamWriter *writer) const override
    {
        writer->writeStartElement(QStringLiteral("message"));
        writer->writeAttribute(QStringLiteral("to"), mTo);
        writer->writeAttribute(QStringLiteral("type"), QStringLiteral("chat"));
        for (int i = 0; i < mDepth; ++i)
            writer->writeStartElement(QStringLiteral("a"));
        writer->writeCharacters(mFiller);
        for (int i = 0; i < mDepth; ++i)
            writer->writeEndElement();
        writer->writeEndElement();
    }

private:
    QString mTo;
    int mDepth;
    QString mFiller;
};

// Elements nested `depth` levels deep in a stream, as the library hands
// them to Qt's DOM parser.
QByteArray nestedStream(int depth)
{
    return "<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'><message>"
        + QByteArray("<a>").repeated(depth) + QByteArray("</a>").repeated(depth) + "</message></stream:stream>";
}

} // namespace

class TestSessionPeerStanzas : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString error = prepareSessionTest(&mServer, kAccount);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void deepMessagesFromAnotherAccount()
    {
        LogCapture log;
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--size"),
                              QStringLiteral("320x200")}));
        AgentProcess agent(mServer, XmppFixture::linkAgent(kAccount),
                           {QStringLiteral("--rfb-port"), QString::number(server.port())});
        QVERIFY(!agent.waitLine(QStringLiteral("signed-in")).isEmpty());

        HandlerHarness::Options options;
        options.reactToStates = false;
        HandlerHarness harness(options);
        aimAt(harness, mServer, kAccount);
        harness.setOrvoUser(QStringLiteral("operator"));
        harness.connectSession();
        QVERIFY(waitFor([&] { return harness.initData == 1; }, 30000));
        const int statesBefore = harness.states.size();

        // What the viewer's own client reads, watched from here.
        SkvViewer::RfbHandler *handler = harness.handler();
        QXmppClient *viewer = askHandler<QXmppClient *>(handler, [handler] { return handler->xmppClient()->client(); });
        QVERIFY(viewer);
        const QString viewerJid = askHandler<QString>(handler, [viewer] { return viewer->configuration().jid(); });
        QStringList read; // the bodies of the messages it read
        QObject reader;   // goes before `read`, and with it what is still queued
        connect(viewer, &QXmppClient::messageReceived, &reader,
                [&read](const QXmppMessage &message) { read << message.body(); }, Qt::QueuedConnection);

        QXmppClient sender;
        QXmppConfiguration config;
        config.setHost(mServer.host);
        config.setPort(mServer.port);
        config.setDomain(mServer.secureDomain);
        config.setUser(XmppFixture::stranger());
        config.setPassword(mServer.password);
        config.setResource(QStringLiteral("nested"));
        config.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
        QSignalSpy senderConnected(&sender, &QXmppClient::connected);
        sender.connectToServer(config);
        QVERIFY(senderConnected.wait(15000));

        // Past what the library reads on an ordinary thread's stack (it copies
        // an unknown payload one call a level, over a kilobyte of stack each),
        // nearly the deepest prosody relays (it serializes a stanza one call a
        // level, and about 71,000 levels overflow its own stack) and the
        // largest a server relays. The guard's own test takes the deepest
        // stanza of that size.
        struct Row
        {
            int depth;
            QString filler;
        };
        const Row rows[] = {{1000, QString()},
                            {10000, QString()},
                            {60000, QString()},
                            {1000, QString(kLargestStanza - 8000, QLatin1Char('x'))}};
        QStringList markers;
        for (const Row &row : rows) {
            QVERIFY(sender.sendPacket(NestedMessage(viewerJid, row.depth, row.filler)));
            markers << QStringLiteral("after %1 levels, %2 characters").arg(row.depth).arg(row.filler.size());
            QVERIFY(sender.sendPacket(QXmppMessage(QString(), viewerJid, markers.last())));
            QVERIFY2(waitFor([&] { return read.contains(markers.last()); }, 60000), qPrintable(markers.last()));
            // The deep one dropped before the library read it, with a warning.
            QCOMPARE(read, markers);
            QCOMPARE(log.count(QStringLiteral("nested deeper than %1 levels").arg(XmppStanzaLimits::kMaxDepth),
                               QStringLiteral("xmpp")),
                     markers.size());
        }

        // Still signed in, still streaming, still answering the agent.
        QVERIFY(askHandler<bool>(handler, [viewer] { return viewer->isConnected(); }));
        QCOMPARE(harness.states.size(), statesBefore);
        agent.command("action-result ok");
        QVERIFY(agent.waitCount(QStringLiteral("action-result set"), 1));
        emit harness.signalActivateCurtainMode(true);
        QVERIFY(waitFor([&] { return harness.curtainAnswers.size() == 1; }));
        QCOMPARE(harness.curtainAnswers.first(), qMakePair(true, 0));

        // The deep messages never reached the library, nor its traffic log.
        for (const QString &line : log.messages(QStringLiteral("xmpp"))) {
            QVERIFY2(line.size() < XmppLogMasker::kMaxEntryChars + 64, qPrintable(line.left(200)));
            QVERIFY2(!line.contains(QLatin1String("<a>")), qPrintable(line.left(200)));
        }

        // The thread parses what Qt's DOM parser takes of a stanza deeper than
        // an ordinary thread's stack holds (some 340 bytes a level).
        const QByteArray deep = nestedStream(30000);
        auto parsed = std::make_shared<std::atomic<int>>(0); // 1 parsed, -1 did not
        QMetaObject::invokeMethod(
            handler, [deep, parsed] { *parsed = QDomDocument().setContent(deep, true) ? 1 : -1; }, Qt::QueuedConnection);
        QVERIFY(waitFor([&] { return *parsed != 0; }, 60000));
        QCOMPARE(parsed->load(), 1);
        QVERIFY(harness.stopSession());
    }

private:
    XmppFixture mServer;
};

OSPRAY_TEST_MAIN(TestSessionPeerStanzas)
#include "tst_sessionpeerstanzas.moc"
