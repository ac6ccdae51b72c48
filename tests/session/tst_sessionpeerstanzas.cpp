// What any account may send the viewer's: a running session takes messages
// that the XMPP library's parser cannot read, or could read only in minutes,
// up to the largest stanza a server relays (the fixture's prosody takes
// 512 KiB, as servers do between each other): nested deeper than the library
// reads, an element with thousands of attributes, element names prosody
// takes and Qt's parser does not. It drops each with one line in the log,
// goes on, signed in, reading the next message at once and answering its
// agent, with a small log. The thread it runs on parses as deep as such a
// stanza nests.
#include "AgentProcess.h"
#include "LogCapture.h"
#include "SessionAccount.h"
#include "SessionTestSupport.h"
#include "TestMain.h"
#include "XmppFixture.h"

#include "signalling/XmppClient.h"
#include "signalling/XmppLogMasker.h"
#include "signalling/XmppStanzaLimits.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QXmlStreamWriter>
#include <QtTest>

#include <QXmppClient.h>
#include <QXmppMessage.h>

#include <functional>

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

// A chat message whose payload the test writes, without recursion.
class RawMessage : public QXmppMessage
{
public:
    using Payload = std::function<void(QXmlStreamWriter *)>;

    RawMessage(const QString &to, Payload payload)
        : mTo(to)
        , mPayload(std::move(payload))
    {
    }

    void toXml(QXmlStreamWriter *writer) const override
    {
        writer->writeStartElement(QStringLiteral("message"));
        writer->writeAttribute(QStringLiteral("to"), mTo);
        writer->writeAttribute(QStringLiteral("type"), QStringLiteral("chat"));
        mPayload(writer);
        writer->writeEndElement();
    }

private:
    QString mTo;
    Payload mPayload;
};

// `depth` elements nested around `filler`.
RawMessage::Payload nested(int depth, const QString &filler = QString())
{
    return [depth, filler](QXmlStreamWriter *writer) {
        for (int i = 0; i < depth; ++i)
            writer->writeStartElement(QStringLiteral("a"));
        writer->writeCharacters(filler);
        for (int i = 0; i < depth; ++i)
            writer->writeEndElement();
    };
}

// One element with `count` empty attributes, each of another name.
RawMessage::Payload attributes(int count)
{
    return [count](QXmlStreamWriter *writer) {
        writer->writeStartElement(QStringLiteral("x"));
        for (int i = 0; i < count; ++i)
            writer->writeAttribute(QLatin1Char('a') + QString::number(i, 36), QString());
        writer->writeEndElement();
    };
}

// The attributes that fill a message as far as the fixture's prosody takes.
int mostAttributes()
{
    int count = 0;
    int size = 200; // the message around them
    while (size + 5 + QString::number(count, 36).size() <= kLargestStanza)
        size += 5 + QString::number(count++, 36).size();
    return count;
}

// An empty element of that name, in a namespace of its own.
RawMessage::Payload named(const QString &name)
{
    return [name](QXmlStreamWriter *writer) {
        writer->writeStartElement(name);
        writer->writeDefaultNamespace(QStringLiteral("urn:x"));
        writer->writeEndElement();
    };
}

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

    void unreadableMessagesFromAnotherAccount()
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
        // largest a server relays; an element with attributes that Qt's
        // parser and the library's copy would take over a minute for, and as
        // many as prosody relays; names prosody takes and Qt's parser, which
        // the library reads with, does not. The guard's own test takes the
        // deepest stanza of that size.
        struct Row
        {
            QString label;
            RawMessage::Payload payload;
            QString reason; // in the line that says it was dropped
            bool prompt;    // the next message read within a second of its sending
        };
        const QString tooDeep = QStringLiteral("nested deeper than %1 levels").arg(XmppStanzaLimits::kMaxDepth);
        const QString tooWide =
            QStringLiteral("an element with more than %1 attributes").arg(XmppStanzaLimits::kMaxAttributes);
        const QString unreadable = QStringLiteral("the XML parser cannot read it");
        const QList<Row> rows{
            {QStringLiteral("1,000 levels"), nested(1000), tooDeep, true},
            {QStringLiteral("10,000 levels"), nested(10000), tooDeep, true},
            // prosody itself takes seconds for this one
            {QStringLiteral("60,000 levels"), nested(60000), tooDeep, false},
            {QStringLiteral("1,000 levels, 512 KiB"), nested(1000, QString(kLargestStanza - 8000, QLatin1Char('x'))),
             tooDeep, true},
            {QStringLiteral("25,000 empty attributes"), attributes(25000), tooWide, true},
            {QStringLiteral("%1 empty attributes, 512 KiB").arg(mostAttributes()), attributes(mostAttributes()),
             tooWide, true},
            {QStringLiteral("the name x\u00b7y"), named(QStringLiteral("x\u00b7y")), unreadable, true},
            {QStringLiteral("the name x\u0387y"), named(QStringLiteral("x\u0387y")), unreadable, true},
            {QStringLiteral("the name x\u06ddy"), named(QStringLiteral("x\u06ddy")), unreadable, true},
            {QStringLiteral("the name x\u06dey"), named(QStringLiteral("x\u06dey")), unreadable, true},
            {QStringLiteral("the name x\u212ey"), named(QStringLiteral("x\u212ey")), unreadable, true},
        };
        const QString senderJid = XmppFixture::stranger() + QLatin1Char('@') + mServer.secureDomain
                                  + QStringLiteral("/nested");
        QStringList markers;
        for (const Row &row : rows) {
            const QString dropped = QStringLiteral("Dropped a <message> from %1 (").arg(senderJid);
            const int droppedBefore = log.count(dropped, QStringLiteral("xmpp"));
            QVERIFY(sender.sendPacket(RawMessage(viewerJid, row.payload)));
            markers << QStringLiteral("after %1").arg(row.label);
            QElapsedTimer sent;
            sent.start();
            QVERIFY(sender.sendPacket(QXmppMessage(QString(), viewerJid, markers.last())));
            QVERIFY2(waitFor([&] { return read.contains(markers.last()); }, 60000), qPrintable(markers.last()));
            qInfo("%s read %lld ms after it was sent", qPrintable(markers.last()), sent.elapsed());
            if (row.prompt)
                QVERIFY2(sent.elapsed() < 1000, qPrintable(markers.last()));
            // The offending one dropped before the library read it, with one
            // line that says what it was, from whom and why.
            QCOMPARE(read, markers);
            const QStringList lines = log.messages(QStringLiteral("xmpp")).filter(dropped);
            QCOMPARE(lines.size(), droppedBefore + 1);
            QVERIFY2(lines.last().contains(row.reason), qPrintable(lines.last()));
            QVERIFY(askHandler<bool>(handler, [viewer] { return viewer->isConnected(); }));
        }

        // Still signed in, still streaming, still answering the agent.
        QVERIFY(askHandler<bool>(handler, [viewer] { return viewer->isConnected(); }));
        QCOMPARE(harness.states.size(), statesBefore);
        agent.command("action-result ok");
        QVERIFY(agent.waitCount(QStringLiteral("action-result set"), 1));
        emit harness.signalActivateCurtainMode(true);
        QVERIFY(waitFor([&] { return harness.curtainAnswers.size() == 1; }));
        QCOMPARE(harness.curtainAnswers.first(), qMakePair(true, 0));

        // The dropped messages never reached the library, nor its traffic log.
        for (const QString &line : log.messages(QStringLiteral("xmpp"))) {
            QVERIFY2(line.size() < XmppLogMasker::kMaxEntryChars + 64, qPrintable(line.left(200)));
            QVERIFY2(!line.contains(QLatin1String("<a>")) && !line.contains(QLatin1String("a1=")),
                     qPrintable(line.left(200)));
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
