#include "TestMain.h"

#include "signalling/XmppSocketGuard.h"
#include "signalling/XmppStanzaGuard.h"

#include <QStringList>
#include <QXmppClient.h>

// The guard between the socket and the library: what it hands over and
// when, however the bytes fall, and what it drops.
class TestXmppSocketGuard : public QObject
{
    Q_OBJECT

private slots:
    void installsOnTheLibrarysClient();
    void stream_data();
    void stream();
    void pieceByPiece();
};

namespace {

const QByteArray kHeader = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                           "xmlns:stream='http://etherx.jabber.org/streams' from='d' version='1.0'>";

QByteArray nested(int depth, const QByteArray &inside = QByteArray())
{
    return QByteArray("<a>").repeated(depth) + inside + QByteArray("</a>").repeated(depth);
}

QByteArray message(const QByteArray &payload)
{
    return "<message from='x@y/z' to='v@y/w' type='chat'>" + payload + "</message>";
}

struct Fed
{
    QByteArray handedOver;
    QStringList warnings;
};

// Feeds `pieces` in turn and collects what the guard hands over and logs.
Fed feed(const QList<QByteArray> &pieces)
{
    XmppSocketGuard guard;
    Fed fed;
    QObject::connect(&guard, &QXmppLoggable::logMessage, [&fed](QXmppLogger::MessageType type, const QString &text) {
        if (type == QXmppLogger::WarningMessage)
            fed.warnings << text;
    });
    for (const QByteArray &piece : pieces)
        fed.handedOver += guard.feed(piece);
    return fed;
}

} // namespace

void TestXmppSocketGuard::installsOnTheLibrarysClient()
{
    QXmppClient client;
    QVERIFY(XmppSocketGuard::install(&client));
    QVERIFY(client.findChild<XmppSocketGuard *>());
}

void TestXmppSocketGuard::stream_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("handedOver"); // once all of it is fed
    QTest::addColumn<QStringList>("warnings");

    const int limit = XmppStanzaGuard::kMaxDepth;
    const QString dropped = QStringLiteral("Dropped a <message> from x@y/z (%1 bytes): nested deeper than %2 levels");
    const QByteArray deep = message(nested(limit));
    const QByteArray later = message("<body>later</body>");

    QTest::newRow("the stream's start") << kHeader << kHeader << QStringList();
    QTest::newRow("a stanza and a blank between stanzas")
        << kHeader + later + " " << kHeader + later + " " << QStringList();
    QTest::newRow("an empty stanza") << kHeader + "<r xmlns='urn:xmpp:sm:3'/>" << kHeader + "<r xmlns='urn:xmpp:sm:3'/>"
                                     << QStringList();
    QTest::newRow("the stream's end") << kHeader + later + "</stream:stream>" << kHeader + later + "</stream:stream>"
                                      << QStringList();
    QTest::newRow("a stanza still open") << kHeader + later + message("<body>").chopped(10) << kHeader + later
                                         << QStringList();
    QTest::newRow("a tag still open") << kHeader + "<message to='a>b" << kHeader << QStringList();
    QTest::newRow("at the limit") << kHeader + message(nested(limit - 1)) + later
                                  << kHeader + message(nested(limit - 1)) + later << QStringList();
    QTest::newRow("one past the limit, dropped, the next one read")
        << kHeader + deep + later << kHeader + later << QStringList{dropped.arg(deep.size()).arg(limit)};
    QTest::newRow("past the limit, the sender in double quotes")
        << kHeader + "<message from=\"x@y/z\">" + nested(limit + 5) + "</message>" << kHeader
        << QStringList{dropped.arg(nested(limit + 5).size() + 32).arg(limit)};
    QTest::newRow("dropped twice")
        << kHeader + deep + deep + later << kHeader + later
        << QStringList{dropped.arg(deep.size()).arg(limit), dropped.arg(deep.size()).arg(limit)};
    QTest::newRow("elements in quotes, comments, instructions and CDATA are no levels")
        << kHeader + message("<b c='<a>' d=\"/>\"/>" + QByteArray("<!--<a>-->").repeated(limit)
                             + QByteArray("<?p <a>?>").repeated(limit) + QByteArray("<![CDATA[<a>]]>").repeated(limit))
        << kHeader
               + message("<b c='<a>' d=\"/>\"/>" + QByteArray("<!--<a>-->").repeated(limit)
                         + QByteArray("<?p <a>?>").repeated(limit) + QByteArray("<![CDATA[<a>]]>").repeated(limit))
        << QStringList();
    QTest::newRow("empty elements are no levels")
        << kHeader + message(nested(limit - 1, QByteArray("<b/>").repeated(3)))
        << kHeader + message(nested(limit - 1, QByteArray("<b/>").repeated(3))) << QStringList();
    QTest::newRow("blanks in tags") << kHeader + message(nested(limit - 1, "<b \n/ >")) + "<a\t>\r</a >"
                                    << kHeader + message(nested(limit - 1, "<b \n/ >")) + "<a\t>\r</a >"
                                    << QStringList();
    QTest::newRow("a new stream after encryption")
        << kHeader + "<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>" + kHeader + later
        << kHeader + "<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>" + kHeader + later << QStringList();
    constexpr int kLargestStanza = 512 * 1024;
    const QByteArray deepest = message(nested((kLargestStanza - 100) / 7));
    QTest::newRow("the deepest a server relays")
        << kHeader + deepest + later << kHeader + later << QStringList{dropped.arg(deepest.size()).arg(limit)};
}

void TestXmppSocketGuard::stream()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, handedOver);
    QFETCH(QStringList, warnings);

    // Whole, and a byte at a time.
    QList<QByteArray> bytes;
    for (const char c : input)
        bytes << QByteArray(1, c);
    for (const QList<QByteArray> &pieces : {QList<QByteArray>{input}, bytes}) {
        const Fed fed = feed(pieces);
        QCOMPARE(fed.handedOver, handedOver);
        QCOMPARE(fed.warnings, warnings);
    }
}

// What is handed over after each piece: everything before the stanza in
// progress, never a part of one.
void TestXmppSocketGuard::pieceByPiece()
{
    const QByteArray header = kHeader.mid(kHeader.indexOf("<stream:stream"));
    const QByteArray first = message("<body a='1'>one</body>");
    const QByteArray deep = message(nested(XmppStanzaGuard::kMaxDepth + 1));
    const QByteArray input = header + first + " " + deep + first;
    const int firstEnd = header.size() + first.size();
    for (int split = 0; split <= input.size(); ++split) {
        XmppSocketGuard guard;
        const QByteArray head = guard.feed(input.left(split));
        if (split < input.size()) {
            const int expected = split < header.size() ? 0
                                 : split < firstEnd     ? header.size()
                                 : split <= firstEnd + 1 ? split
                                                         : firstEnd + 1;
            QCOMPARE(head, input.left(expected));
        }
        QCOMPARE(head + guard.feed(input.mid(split)), header + first + " " + first);
    }
}

OSPRAY_TEST_GUILESS_MAIN(TestXmppSocketGuard)
#include "tst_xmppsocketguard.moc"
