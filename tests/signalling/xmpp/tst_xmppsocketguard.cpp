/*
 * Tests the guard that stands between the XMPP socket and the QXmpp library: fed raw bytes, it
 * returns the pieces to hand on, and it logs a warning for each stanza it drops or stream it
 * closes. The table-driven cases feed each input whole and then one byte at a time, and compare
 * both the bytes handed over and the warnings. Other cases check what is handed over at every
 * split point, that depth agrees with the stanza guard's rule, and that reset() accepts a new
 * stream header. The last ones run the real client against a scripted server: a malformed stream
 * is closed and the session reconnects on schedule, an endless stanza does not grow resident
 * memory, and a reconnection in the middle of a stanza starts from a clean state.
 */
#include "LogCapture.h"
#include "ScriptedXmppServer.h"
#include "TestMain.h"
#include "WaitFor.h"

#include "signalling/XmppClient.h"
#include "signalling/XmppConnector.h"
#include "signalling/XmppSocketGuard.h"
#include "signalling/XmppStanzaGuard.h"

#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QXmppClient.h>
#include <QXmppMessage.h>

#include <memory>

using testsupport::LogCapture;
using testsupport::waitFor;

// Returns memory the address sanitizer keeps for its checks to the system, so
// that the process's resident size shows what the program holds.
extern "C" void __sanitizer_purge_allocator() __attribute__((weak));

// The guard between the socket and the library: what it hands over and
// when, however the bytes fall, what it drops and when it gives a stream up;
// and the same through the real client against a server of the test's own.
class TestXmppSocketGuard : public QObject
{
    Q_OBJECT

private slots:
    void installsOnTheLibrarysClient();
    // Qt Test runs each slot once for every row that its `_data` slot of the same name adds.
    void stream_data();
    void stream();
    void pieceByPiece();
    void oneRuleForDepth_data();
    void oneRuleForDepth();
    void restartWhereTheLibraryStartsANewStream();
    void malformedStreamsCloseAtOnce_data();
    void malformedStreamsCloseAtOnce();
    void stanzaThatNeverEnds();
    void reconnectInsideAStanza();
};

namespace {

// A full stream opening, with the XML declaration and both namespaces. Most rows start with it
// because a stream that begins with anything else is closed with "no stream header".
const QByteArray kHeader = "<?xml version='1.0'?><stream:stream xmlns='jabber:client' "
                           "xmlns:stream='http://etherx.jabber.org/streams' from='d' version='1.0'>";
// A bare stream start tag with only the stream prefix, placed inside stanzas where no header may
// appear.
const QByteArray kStreamTag = "<stream:stream xmlns:stream='http://etherx.jabber.org/streams'>";

// Each level adds 7 bytes: "<a>" before and "</a>" after. For example, depth 2 with inside "x"
// gives "<a><a>x</a></a>".
QByteArray nested(int depth, const QByteArray &inside = QByteArray())
{
    return QByteArray("<a>").repeated(depth) + inside + QByteArray("</a>").repeated(depth);
}

// The wrapper is itself one level, so message(nested(limit - 1)) is exactly at the limit. Its
// sender x@y/z is the one the drop warnings name. Its tags add 55 bytes: 45 for the start tag and
// 10 for "</message>".
QByteArray message(const QByteArray &payload)
{
    return "<message from='x@y/z' to='v@y/w' type='chat'>" + payload + "</message>";
}

// An element with `count` empty attributes, each of another name.
QByteArray attributes(int count)
{
    // Names are "a" plus the index in base 36, so they stay distinct. For example, i = 35 gives
    // "az" and i = 36 gives "a10".
    QByteArray element = "<x";
    for (int i = 0; i < count; ++i)
        element += " a" + QByteArray::number(i, 36) + "=''";
    return element + "/>";
}

// An element that declares `count` namespace prefixes, from p`first` on.
QByteArray prefixes(int count, const QByteArray &inside = QByteArray(), int first = 0)
{
    QByteArray element = "<x";
    // All prefixes bind the same URI, and only their names differ. Passing `first` lets a nested
    // call declare prefixes that do not repeat the outer ones.
    for (int i = first; i < first + count; ++i)
        element += " xmlns:p" + QByteArray::number(i) + "='urn:p'";
    return element + ">" + inside + "</x>";
}

// The shape of a hostile server's message: stream headers between levels,
// each of which a guard that takes it for a new stream counts from zero.
QByteArray headersBetweenLevels(int groups)
{
    // Each group opens 120 levels and then a bare stream tag. A guard that restarted its count at
    // each tag would never see more than 120 levels, while the whole message goes thousands deep.
    const QByteArray open = QByteArray("<a>").repeated(120) + kStreamTag;
    const QByteArray close = "</stream:stream>" + QByteArray("</a>").repeated(120);
    return "<message from='x@y/z'>" + open.repeated(groups) + "<b>x</b>" + close.repeated(groups) + "</message>";
}

// What one run of the guard produced: the concatenated output and the warning texts in the order
// they were logged.
struct Fed
{
    QByteArray handedOver;
    QStringList warnings;
};

// The guard may return several pieces, or none, for one call, so the pieces are joined in order.
void append(QByteArray &to, const QList<QByteArray> &reads)
{
    for (const QByteArray &read : reads)
        to += read;
}

// Feeds `pieces` in turn and collects what the guard hands over and logs.
Fed feed(const QList<QByteArray> &pieces)
{
    // A fresh guard on each call, so every run starts before any stream header.
    XmppSocketGuard guard;
    Fed fed;
    // Only warnings are kept, and other log types are ignored, so rows can compare the whole list.
    QObject::connect(&guard, &QXmppLoggable::logMessage, [&fed](QXmppLogger::MessageType type, const QString &text) {
        if (type == QXmppLogger::WarningMessage)
            fed.warnings << text;
    });
    for (const QByteArray &piece : pieces)
        append(fed.handedOver, guard.feed(piece));
    return fed;
}

// One-byte pieces cut every tag, attribute and multi-byte UTF-8 sequence at every possible point.
QList<QByteArray> bytesOf(const QByteArray &input)
{
    QList<QByteArray> bytes;
    for (const char c : input)
        bytes << QByteArray(1, c);
    return bytes;
}

// The resident size of this process now and at its peak, in KiB.
qint64 statusKiB(const char *field)
{
    // Reads the Linux proc file and returns -1 when it cannot be opened or the field is absent.
    // The field includes its colon, and the value is the first word after it. For example, "VmRSS:
    // 51200 kB" gives 51200.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// A session of the real client with the guard in place, signed in to a
// server of the test's own, with short reconnection delays.
struct GuardedSession
{
    // Short delays keep reconnection within the tests' 15-second waits.
    // malformedStreamsCloseAtOnce expects its single scheduled reconnection to wait `maximum`.
    static constexpr XmppReconnectionDelays kDelays{150, 100, 100, 100, 200};

    ScriptedXmppServer server;
    XmppClient client{QStringList{QStringLiteral("test")}};
    // Filled by the messageReceived connection made in signIn.
    QStringList bodies; // of the messages the client read

    // Returns false when the server cannot listen, or when exactly one sign-in with a connected
    // client is not seen within 15 seconds. The message handler is connected before connecting, so
    // no early message is missed.
    bool signIn()
    {
        if (!server.listen())
            return false;
        client.setReconnectionDelays(kDelays);
        QObject::connect(client.client(), &QXmppClient::messageReceived,
                         [this](const QXmppMessage &message) { bodies << message.body(); });
        XmppConnectionData data;
        data.resource = QStringLiteral("viewer");
        data.company = QStringLiteral("acme");
        data.domain = ScriptedXmppServer::domain();
        data.host = QStringLiteral("127.0.0.1");
        data.port = server.port();
        data.password = QStringLiteral("secret");
        data.tlsMode = 1;
        client.connectToServer(data);
        return waitFor([this] { return server.signIns() == 1 && client.client()->isConnected(); }, 15000);
    }

    // A message from the server, and true once the client read it.
    bool reads(const QString &body)
    {
        // The body is inserted as UTF-8 with no escaping, so callers pass plain text. The method
        // returns false if the client has not read it within 15 seconds.
        server.send("<message from='peer@scripted.test/a' to='viewer@scripted.test/guard' type='chat'><body>"
                    + body.toUtf8() + "</body></message>");
        return waitFor([&] { return bodies.contains(body); }, 15000);
    }
};

} // namespace

void TestXmppSocketGuard::installsOnTheLibrarysClient()
{
    QXmppClient client;
    // install must succeed on a plain library client, and the guard must then be a child object of
    // that client, where findChild finds it.
    QVERIFY(XmppSocketGuard::install(&client));
    QVERIFY(client.findChild<XmppSocketGuard *>());
}

void TestXmppSocketGuard::stream_data()
{
    QTest::addColumn<QByteArray>("input");
    // The concatenation of every piece the guard returned.
    QTest::addColumn<QByteArray>("handedOver"); // once all of it is fed
    QTest::addColumn<QStringList>("warnings");

    const int limit = XmppStanzaLimits::kMaxDepth;
    // The first %1 is the dropped stanza's size in bytes and %2 is the reason. The other strings
    // supply the reasons.
    const QString dropped = QStringLiteral("Dropped a <message> from x@y/z (%1 bytes): %2");
    const QString tooDeep = QStringLiteral("nested deeper than %1 levels").arg(limit);
    const QString tooWide = QStringLiteral("an element with more than 64 attributes");
    const QString tooManyPrefixes = QStringLiteral("more than 16 namespace prefixes in scope");
    const QString tooLarge = QStringLiteral("larger than 1048576 bytes");
    const QString unreadable = QStringLiteral("the XML parser cannot read it (%1)");
    const QString closed = QStringLiteral("Closed the stream from the server: %1");
    // message adds one level, so this is limit + 1 levels, one past the limit.
    const QByteArray deep = message(nested(limit));
    const QByteArray later = message("<body>later</body>");

    QTest::newRow("the stream's start") << kHeader << kHeader << QStringList();
    QTest::newRow("a stanza and a blank between stanzas")
        << kHeader + later + " " << kHeader + later + " " << QStringList();
    QTest::newRow("an empty stanza") << kHeader + "<r xmlns='urn:xmpp:sm:3'/>" << kHeader + "<r xmlns='urn:xmpp:sm:3'/>"
                                     << QStringList();
    QTest::newRow("the stream's end") << kHeader + later + "</stream:stream>" << kHeader + later + "</stream:stream>"
                                      << QStringList();
    // The end tag is handed over in its plain form, without the blank or newline inside it.
    QTest::newRow("the stream's end with a blank, as the library knows it")
        << kHeader + later + "</stream:stream \n>" << kHeader + later + "</stream:stream>" << QStringList();
    // Once the stream has ended, nothing more is handed over, not even bytes that would otherwise
    // close it as malformed.
    QTest::newRow("nothing after the stream's end")
        << kHeader + later + "</stream:stream>" + later + "\x01<" << kHeader + later + "</stream:stream>"
        << QStringList();
    // chopped(10) removes "</message>", leaving the message and its body open. An unfinished
    // stanza is held back without a warning.
    QTest::newRow("a stanza still open") << kHeader + later + message("<body>").chopped(10) << kHeader + later
                                         << QStringList();
    // A tag cut inside an attribute value is held back too, with no warning.
    QTest::newRow("a tag still open") << kHeader + "<message to='a>b" << kHeader << QStringList();

    // Depth, counted alike by both guards: every element a level, the stanza
    // the first.
    QTest::newRow("at the limit") << kHeader + message(nested(limit - 1)) + later
                                  << kHeader + message(nested(limit - 1)) + later << QStringList();
    // A dropped stanza costs one warning, and the stanza after it is still handed over.
    QTest::newRow("one past the limit, dropped, the next one read")
        << kHeader + deep + later << kHeader + later << QStringList{dropped.arg(deep.size()).arg(tooDeep)};
    // The sender is found in double quotes as well. The size is the nested part plus 32: 22 bytes
    // for this start tag and 10 for "</message>".
    QTest::newRow("past the limit, the sender in double quotes")
        << kHeader + "<message from=\"x@y/z\">" + nested(limit + 5) + "</message>" << kHeader
        << QStringList{dropped.arg(nested(limit + 5).size() + 32).arg(tooDeep)};
    QTest::newRow("dropped twice") << kHeader + deep + deep + later << kHeader + later
                                   << QStringList{dropped.arg(deep.size()).arg(tooDeep),
                                                  dropped.arg(deep.size()).arg(tooDeep)};
    // Each of these holds "<a>" as text. If counted, the `limit` copies of each kind would put the
    // stanza far past the limit, yet it is handed over whole.
    const QByteArray markup = message("<b c='a>' d=\"/>\"/>" + QByteArray("<!--<a>-->").repeated(limit)
                                      + QByteArray("<?p <a>?>").repeated(limit)
                                      + QByteArray("<![CDATA[<a>]]>").repeated(limit));
    QTest::newRow("elements in quotes, comments, instructions and CDATA are no levels")
        << kHeader + markup << kHeader + markup << QStringList();
    // message + (limit - 2) levels + each <b/> is exactly `limit` levels. The three siblings do
    // not add to each other.
    const QByteArray leaves = message(nested(limit - 2, QByteArray("<b/>").repeated(3)));
    QTest::newRow("empty elements are levels too") << kHeader + leaves << kHeader + leaves << QStringList();
    // message + (limit - 1) levels + <b/> is limit + 1.
    const QByteArray leafPast = message(nested(limit - 1, "<b/>"));
    QTest::newRow("an empty element one past the limit")
        << kHeader + leafPast + later << kHeader + later << QStringList{dropped.arg(leafPast.size()).arg(tooDeep)};
    const QByteArray blanks = message(nested(limit - 2, "<b \n/>")) + "<a\t>\r</a >";
    QTest::newRow("blanks in tags") << kHeader + blanks << kHeader + blanks << QStringList();
    // (524288 - 100) / 7 = 74,884 levels. The stanza is 524,188 + 55 = 524,243 bytes, under 512
    // KiB, and it is still dropped for depth.
    constexpr int kLargestStanza = 512 * 1024;
    const QByteArray deepest = message(nested((kLargestStanza - 100) / 7));
    QTest::newRow("the deepest a server relays") << kHeader + deepest + later << kHeader + later
                                                 << QStringList{dropped.arg(deepest.size()).arg(tooDeep)};

    // What one element carries.
    const QByteArray wide = message(attributes(64));
    QTest::newRow("attributes at the limit") << kHeader + wide + later << kHeader + wide + later << QStringList();
    const QByteArray wider = message(attributes(65));
    QTest::newRow("one attribute past the limit, dropped, the next one read")
        << kHeader + wider + later << kHeader + later << QStringList{dropped.arg(wider.size()).arg(tooWide)};
    // Even a very wide element costs only one warning of the same kind.
    const QByteArray widest = message(attributes(25000));
    QTest::newRow("25,000 empty attributes")
        << kHeader + widest + later << kHeader + later << QStringList{dropped.arg(widest.size()).arg(tooWide)};
    // mid(2) and chopped(2) strip "<x" and "/>", leaving the 70 attributes inside the message's
    // own start tag. The sender that follows them is still named in the warning.
    const QByteArray wideStanza = "<message" + attributes(70).mid(2).chopped(2) + " from='x@y/z'><b/></message>";
    QTest::newRow("attributes past the limit in the stanza's own tag, the sender after them")
        << kHeader + wideStanza + later << kHeader + later
        << QStringList{dropped.arg(wideStanza.size()).arg(tooWide)};
    // The header declares one prefix (stream).
    const QByteArray scoped = message(prefixes(8, prefixes(7, "<c/>", 8)));
    QTest::newRow("namespace prefixes at the limit") << kHeader + scoped << kHeader + scoped << QStringList();
    // The inner element declares p8 to p15, making 17 in scope, one past the limit.
    const QByteArray overScoped = message(prefixes(8, prefixes(8, "<c/>", 8)));
    QTest::newRow("namespace prefixes past the limit")
        << kHeader + overScoped + later << kHeader + later
        << QStringList{dropped.arg(overScoped.size()).arg(tooManyPrefixes)};
    // The same prefix p is declared at 40 levels, and it counts once, not 40 times.
    const QByteArray redeclared = message(QByteArray("<a xmlns:p='urn:p'>").repeated(40) + "<c/>"
                                          + QByteArray("</a>").repeated(40));
    QTest::newRow("a prefix declared again is one") << kHeader + redeclared << kHeader + redeclared
                                                    << QStringList();
    // Each sibling has 15 prefixes plus stream, which is 16. The prefixes leave scope at each end
    // tag, so 20 siblings still pass.
    const QByteArray siblings = message(prefixes(15).repeated(20));
    QTest::newRow("prefixes of siblings are not in each other's scope")
        << kHeader + siblings << kHeader + siblings << QStringList();

    // Size.
    const int filler = 1024 * 1024 - message("<body></body>").size();
    const QByteArray largest = message("<body>" + QByteArray(filler, 'x') + "</body>");
    QTest::newRow("as large as allowed") << kHeader + largest << kHeader + largest << QStringList();
    const QByteArray larger = message("<body>" + QByteArray(filler + 1, 'x') + "</body>");
    QTest::newRow("one byte larger, dropped, the next one read")
        << kHeader + larger + later << kHeader + later << QStringList{dropped.arg(larger.size()).arg(tooLarge)};
    // A 3 MiB body that never closes: the guard hands over nothing of it and logs nothing while it
    // is open.
    QTest::newRow("a stanza that never ends")
        << kHeader + later + message("<body>" + QByteArray(3 * 1024 * 1024, 'x')).chopped(10) << kHeader + later
        << QStringList();

    // What Qt's parser, which the library uses, cannot read.
    for (const QString &name : {QStringLiteral("x\u00b7y"), QStringLiteral("x\u0387y"), QStringLiteral("x\u06ddy"),
                                QStringLiteral("x\u06dey"), QStringLiteral("x\u212ey")}) {
        const QByteArray unnamed = message("<" + name.toUtf8() + " xmlns='urn:x'/>");
        QTest::addRow("the name %s", qPrintable(name))
            << kHeader + unnamed + later << kHeader + later
            << QStringList{dropped.arg(unnamed.size())
                               .arg(unreadable.arg(QStringLiteral("error occurred while parsing element")))};
    }
    // A comment ending in "--->" is dropped as a stanza the parser cannot read. The stream is not
    // closed.
    const QByteArray dashes = message("<!-- a comment --->");
    QTest::newRow("a comment that ends in three dashes")
        << kHeader + dashes + later << kHeader + later
        << QStringList{
               dropped.arg(dashes.size()).arg(unreadable.arg(QStringLiteral("error occurred while parsing comment")))};
    // A raw '<' inside an attribute value makes only that stanza dropped.
    const QByteArray lessThan = message("<b c='<a>'/>");
    QTest::newRow("a '<' in a value")
        << kHeader + lessThan + later << kHeader + later
        << QStringList{dropped.arg(lessThan.size()).arg(unreadable.arg(QStringLiteral("unexpected character")))};
    // "]]]>" ends the CDATA after a "]" of text. It is well-formed, so the stanza is handed over.
    const QByteArray brackets = message("<![CDATA[a]]]>");
    QTest::newRow("CDATA that ends in three brackets") << kHeader + brackets + later << kHeader + brackets + later
                                                       << QStringList();
    const QByteArray entity = message("<body>&nbsp;</body>");
    QTest::newRow("an entity nobody declared, which the parser reads") << kHeader + entity + later
                                                                       << kHeader + entity + later << QStringList();

    // Streams that are not well-formed, or that the library cannot read:
    // what came before is handed over, nothing after.
    QTest::newRow("a stream header inside a stanza")
        << kHeader + later + message("<a>" + kStreamTag + "</stream:stream></a>") + later << kHeader + later
        << QStringList{closed.arg(QStringLiteral("a stream header inside a <message>"))};
    QTest::newRow("a stream restart inside a stanza")
        << kHeader + later + message("<body>" + kHeader) << kHeader + later
        << QStringList{closed.arg(QStringLiteral("a stream header inside a <message>"))};
    // 2,066 groups of headers between 120-level runs still give exactly one close, at the first
    // header inside the stanza.
    QTest::newRow("stream headers between levels, 2,066 times")
        << kHeader + headersBetweenLevels(2066) + later << kHeader
        << QStringList{closed.arg(QStringLiteral("a stream header inside a <message>"))};
    // Without reset(), a header after the first one closes the stream.
    QTest::newRow("a second stream header") << kHeader + later + kHeader + later << kHeader + later
                                            << QStringList{closed.arg(QStringLiteral("a second stream header"))};
    QTest::newRow("a document type between stanzas")
        << kHeader + later + "<!DOCTYPE stream:stream>" + later << kHeader + later
        << QStringList{closed.arg(QStringLiteral("a document type declaration"))};
    QTest::newRow("a document type inside a stanza")
        << kHeader + message("<!DOCTYPE x [<!ENTITY e 'x'>]>") + later << kHeader
        << QStringList{closed.arg(QStringLiteral("a document type declaration"))};
    QTest::newRow("a comment between stanzas") << kHeader + later + "<!-- c -->" + later << kHeader + later
                                               << QStringList{closed.arg(QStringLiteral("a comment between stanzas"))};
    QTest::newRow("an instruction between stanzas")
        << kHeader + later + "<?p x?>" + later << kHeader + later
        << QStringList{closed.arg(QStringLiteral("an instruction between stanzas"))};
    // The blank before "x" is already handed over, because a blank between stanzas is allowed. The
    // close comes at the "x".
    QTest::newRow("text between stanzas") << kHeader + later + " x " + later << kHeader + later + " "
                                          << QStringList{closed.arg(QStringLiteral("text between stanzas"))};
    // An entity between stanzas counts as text.
    QTest::newRow("an entity between stanzas") << kHeader + "&amp;" + later << kHeader
                                               << QStringList{closed.arg(QStringLiteral("text between stanzas"))};
    QTest::newRow("a mismatched end tag") << kHeader + later + message("<a><b></a></b>") + later << kHeader + later
                                          << QStringList{closed.arg(QStringLiteral("a mismatched end tag </a>"))};
    QTest::newRow("an end tag without its start")
        << kHeader + later + "</message>" + later << kHeader + later
        << QStringList{closed.arg(QStringLiteral("the end tag </message> closes no element"))};
    QTest::newRow("a tag without a name") << kHeader + message("< a/>") << kHeader
                                          << QStringList{closed.arg(QStringLiteral("a tag without a name"))};
    // A stanza before any header: nothing at all is handed over.
    QTest::newRow("a stanza before the stream's header") << later + kHeader << QByteArray()
                                                        << QStringList{closed.arg(QStringLiteral("no stream header"))};
    // A blank before the XML declaration is handed over and the stream goes on.
    QTest::newRow("a blank before the header's declaration, read apart") << " " + kHeader << " " + kHeader
                                                                        << QStringList();
    // The header is closed as unreadable because a '>' sits inside its attribute value.
    QTest::newRow("a header the library reads only up to a '>' in a value")
        << QByteArray("<stream:stream xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams' "
                      "from='a>b'>")
        << QByteArray() << QStringList{closed.arg(QStringLiteral("a stream header the library cannot read"))};
    // An undeclared stream prefix is handed over, because the parser accepts it.
    QTest::newRow("a header with a prefix nobody declared, which the parser reads")
        << QByteArray("<stream:stream xmlns='jabber:client'>") + later
        << QByteArray("<stream:stream xmlns='jabber:client'>") + later << QStringList();
    QTest::newRow("a header the parser cannot read")
        << QByteArray("<stream:stream xmlns:stream='http://etherx.jabber.org/streams' id='<'>") + later
        << QByteArray() << QStringList{closed.arg(QStringLiteral("a stream header the library cannot read"))};
    // A stream header that closes itself ends the stream at once, so it is closed and nothing is
    // handed over.
    QTest::newRow("an empty stream") << QByteArray("<stream:stream xmlns:stream='http://etherx.jabber.org/streams'/>")
                                     << QByteArray()
                                     << QStringList{closed.arg(QStringLiteral("a stream header that ends the stream"))};
    // Each sequence is put in a body between two good stanzas. Only the first stanza is handed
    // over.
    const QList<QPair<const char *, QByteArray>> bytes{
        {"a byte no UTF-8 sequence starts with", "\xff"},
        {"a continuation byte alone", "\x80"},
        {"an overlong '<'", "\xc0\xbc"},
        {"an overlong three-byte sequence", "\xe0\x80\xbc"},
        {"a surrogate", "\xed\xa0\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80"},
        {"a sequence cut short", "\xe2\x82x"},
    };
    for (const auto &row : bytes) {
        QTest::addRow("not UTF-8: %s", row.first)
            << kHeader + later + message("<body>" + row.second + "</body>") + later << kHeader + later
            << QStringList{closed.arg(QStringLiteral("bytes that are not UTF-8"))};
    }
    // Code points that XML forbids, even when properly encoded, close the stream. The warning
    // names each one in U+ form.
    const QList<QPair<QByteArray, QString>> characters{
        {QByteArray(1, '\0'), QStringLiteral("U+0000")},
        {"\x01", QStringLiteral("U+0001")},
        {"\x1f", QStringLiteral("U+001F")},
        {"\xef\xbf\xbe", QStringLiteral("U+FFFE")},
        {"\xef\xbf\xbf", QStringLiteral("U+FFFF")},
    };
    for (const auto &row : characters) {
        QTest::addRow("the character %s", qPrintable(row.second))
            << kHeader + later + message("<body>a" + row.first + "b</body>") + later << kHeader + later
            << QStringList{closed.arg(QStringLiteral("the character %1, which XML does not allow").arg(row.second))};
    }
    // Characters of one to four bytes, plus tab, CR and LF, are allowed, so the stanza is handed
    // over whole.
    const QByteArray text = message(QStringLiteral("<body>\u00e9\u20ac\U0001F600\t\r\n</body>").toUtf8());
    QTest::newRow("characters of one to four bytes") << kHeader + text << kHeader + text << QStringList();
}

void TestXmppSocketGuard::stream()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, handedOver);
    QFETCH(QStringList, warnings);

    // Whole, and a byte at a time.
    for (const QList<QByteArray> &pieces : {QList<QByteArray>{input}, bytesOf(input)}) {
        const Fed fed = feed(pieces);
        QCOMPARE(fed.handedOver, handedOver);
        QCOMPARE(fed.warnings, warnings);
    }
}

// What is handed over after each piece: everything before the stanza in
// progress, never a part of one.
void TestXmppSocketGuard::pieceByPiece()
{
    // The header from its stream tag on, without the XML declaration, so the offsets below count
    // from "<stream:stream".
    const QByteArray header = kHeader.mid(kHeader.indexOf("<stream:stream"));
    const QByteArray first = message("<body a='1'>one</body>");
    const QByteArray deep = message(nested(XmppStanzaLimits::kMaxDepth + 1));
    // Two copies of the same stanza with a blank after the first, and, between them, one stanza
    // that is too deep and must be dropped.
    const QByteArray input = header + first + " " + deep + first;
    const int firstEnd = header.size() + first.size();
    // Every split from 0 to the full length, including feeding nothing first and everything first.
    for (int split = 0; split <= input.size(); ++split) {
        XmppSocketGuard guard;
        QByteArray head;
        append(head, guard.feed(input.left(split)));
        if (split < input.size()) {
            // Before the header is complete, nothing is handed over. Then the header alone, until
            // the first stanza is complete. The blank right after it passes at once. After that,
            // output stays at firstEnd + 1, because the deep stanza is held and later dropped.
            const int expected = split < header.size() ? 0
                                 : split < firstEnd     ? header.size()
                                 : split <= firstEnd + 1 ? split
                                                         : firstEnd + 1;
            QCOMPARE(head, input.left(expected));
        }
        // The rest goes into the same guard, so the guard's state carries across the split. The
        // final output never contains the deep stanza.
        append(head, guard.feed(input.mid(split)));
        QCOMPARE(head, header + first + " " + first);
    }
}

// The socket's guard drops what the extension's would: one limit, and every
// element a level.
void TestXmppSocketGuard::oneRuleForDepth_data()
{
    QTest::addColumn<QByteArray>("payload"); // inside <message>

    const int limit = XmppStanzaLimits::kMaxDepth;
    QTest::newRow("at the limit") << nested(limit - 1);
    QTest::newRow("one past the limit") << nested(limit);
    QTest::newRow("an empty element at the limit") << nested(limit - 2, "<b/>");
    QTest::newRow("an empty element one past the limit") << nested(limit - 1, "<b/>");
    QTest::newRow("an empty element with blanks one past the limit") << nested(limit - 1, "<b \t/>");
    // The first five levels close again before the deep run. The peak is 1 + (limit - 2) + 2 =
    // limit + 1, one past the limit.
    QTest::newRow("past the limit after climbing back up") << nested(5) + nested(limit - 2, "<b><c/></b>");
    // Text and a comment add no level, even when the comment holds an element.
    QTest::newRow("text and comments at the limit") << nested(limit - 1, "x<!--<d/>-->y");
}

void TestXmppSocketGuard::oneRuleForDepth()
{
    QFETCH(QByteArray, payload);

    const QByteArray stanza = message(payload);
    QDomDocument document;
    // Namespace processing is on, and every payload must parse as a document.
    QVERIFY(document.setContent(stanza, true));
    // The DOM-based depth is given the limit. Counting the message as a level, it decides what the
    // socket guard must drop.
    const bool tooDeep = XmppStanzaGuard::depth(document.documentElement(), XmppStanzaLimits::kMaxDepth)
                         > XmppStanzaLimits::kMaxDepth;
    const Fed fed = feed({kHeader + stanza});
    // The socket guard drops the stanza exactly when the DOM count is past the limit, and logs one
    // warning for it.
    QCOMPARE(fed.handedOver, tooDeep ? kHeader : kHeader + stanza);
    QCOMPARE(fed.warnings.size(), tooDeep ? 1 : 0);
}

// The library reads a new stream after STARTTLS and after SASL: the guard
// is told so, and takes the new header.
void TestXmppSocketGuard::restartWhereTheLibraryStartsANewStream()
{
    const QByteArray proceed = "<proceed xmlns='urn:ietf:params:xml:ns:xmpp-tls'/>";
    const QByteArray later = message("<body>later</body>");
    XmppSocketGuard guard;
    QByteArray handedOver;
    // The header and the TLS reply pass through before the restart.
    append(handedOver, guard.feed(kHeader + proceed));
    // Without this call, the second header would count as "a second stream header" and close the
    // stream.
    guard.reset();
    append(handedOver, guard.feed(kHeader + later));
    QCOMPARE(handedOver, kHeader + proceed + kHeader + later);
}

// A stream that is not well-formed, or that the library could not read,
// from a server: given up at once with a line in the log, and the session
// signs in again on its reconnection schedule.
void TestXmppSocketGuard::malformedStreamsCloseAtOnce_data()
{
    // Sent by the server after the client has signed in once.
    QTest::addColumn<QByteArray>("input"); // after the sign-in
    // A part of the close warning's text that names this row's fault.
    QTest::addColumn<QString>("reason");

    const QByteArray body = message("<body>x</body>");
    QTest::newRow("a stream header inside a stanza")
        << message("<a>" + kStreamTag + "<b>x</b></stream:stream></a>") << QStringLiteral("a stream header inside");
    QTest::newRow("a stream restart inside a stanza")
        << message("<body>" + kHeader) << QStringLiteral("a stream header inside");
    QTest::newRow("stream headers between levels, 1.9 MB")
        << headersBetweenLevels(2066) << QStringLiteral("a stream header inside");
    QTest::newRow("a second stream header") << kHeader + body << QStringLiteral("a second stream header");
    QTest::newRow("a document type between stanzas")
        << "<!DOCTYPE stream:stream>" + body << QStringLiteral("a document type declaration");
    QTest::newRow("bytes that are not UTF-8") << message("<body>\xc0\xbc</body>") << QStringLiteral("not UTF-8");
    // The explicit length keeps the NUL. Without it, the array would end at the NUL.
    QTest::newRow("a NUL inside a stanza") << message(QByteArray("<body>a\0b</body>", 15))
                                           << QStringLiteral("the character U+0000");
}

void TestXmppSocketGuard::malformedStreamsCloseAtOnce()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, reason);

    LogCapture log;
    GuardedSession session;
    QVERIFY(session.signIn());
    // The spies are created after sign-in, so they see only this case's reconnection.
    QSignalSpy scheduled(session.client.connector(), &XmppConnector::reconnectionScheduled);
    QSignalSpy gone(&session.server, &ScriptedXmppServer::clientGone);
    QElapsedTimer timer;
    timer.start();
    session.server.send(input);
    // Not when the keep-alive gives up, over a minute later.
    QVERIFY(gone.wait(15000));
    // The elapsed time is logged for information only. The 15-second wait above bounds it.
    qInfo("closed after %lld ms", timer.elapsed());
    // Exactly one close line in the xmpp category, holding this row's reason.
    const QStringList closed = log.messages(QStringLiteral("xmpp")).filter(QStringLiteral("Closed the stream"));
    QCOMPARE(closed.size(), 1);
    QVERIFY2(closed.first().contains(reason), qPrintable(closed.first()));

    // The client signs in a second time by itself after the close.
    QVERIFY(waitFor([&] { return session.server.signIns() == 2 && session.client.client()->isConnected(); }, 15000));
    QCOMPARE(scheduled.size(), 1);
    // The first argument of the signal is the delay, and one close leads to the maximum delay of
    // the schedule.
    QCOMPARE(scheduled.first().first().toInt(), GuardedSession::kDelays.maximum);
    // The new stream is read normally.
    QVERIFY(session.reads(QStringLiteral("after")));
}

// A server that starts a stanza and never ends it: the guard holds none of
// it, however much comes, and reads the next stanza once it ends.
void TestXmppSocketGuard::stanzaThatNeverEnds()
{
    LogCapture log;
    GuardedSession session;
    QVERIFY(session.signIn());
    QVERIFY(session.reads(QStringLiteral("before")));

    // Purges only when the sanitizer is linked in. The weak declaration leaves the function's
    // address null otherwise.
    const auto resident = [] {
        if (__sanitizer_purge_allocator)
            __sanitizer_purge_allocator();
        return statusKiB("VmRSS:");
    };
    const qint64 before = resident();
    qint64 most = before;
    // Samples every 10 ms while the event loop runs, to catch the peak during the flood.
    QTimer sampler;
    connect(&sampler, &QTimer::timeout, [&] { most = std::max(most, resident()); });
    sampler.start(10);
    const QByteArray start = "<message from='peer@scripted.test/a' to='viewer@scripted.test/guard'><body>";
    // 128 MiB of body text, far past the 1 MiB stanza limit.
    constexpr qint64 kText = 128ll << 20;
    QSignalSpy streamed(&session.server, &ScriptedXmppServer::streamed);
    session.server.send(start);
    // Sends kText bytes of text built from a 64 KiB block. streamed fires when all of it has gone.
    session.server.stream(QByteArray(64 * 1024, 'x'), kText);
    // Allows up to two minutes for 128 MiB to pass.
    QVERIFY(streamed.wait(120000));
    const QByteArray end = "</body></message>";
    session.server.send(end);
    QVERIFY(session.reads(QStringLiteral("after")));
    // Takes one more sample after the end, so the last moments count.
    most = std::max(most, resident());
    qInfo("resident: %lld KiB before, at most %lld KiB while %lld MiB came", before, most, kText >> 20);
    // Under 48 MiB of growth while 128 MiB came, so the guard does not keep the stanza it will
    // drop.
    QVERIFY2(most - before < 48 * 1024, qPrintable(QStringLiteral("%1 KiB more").arg(most - before)));
    // The drop is logged once, when the stanza ends. Its size counts every byte that came,
    // including the 128 MiB the guard did not keep.
    QCOMPARE(log.count(QStringLiteral("Dropped a <message>"), QStringLiteral("xmpp")), 1);
    QVERIFY(log.contains(
        QStringLiteral("Dropped a <message> from peer@scripted.test/a (%1 bytes): larger than 1048576 bytes")
            .arg(start.size() + kText + end.size()),
        QStringLiteral("xmpp")));
}

// The connection is lost in the middle of a stanza: the next connection's
// stream is read from its start, not from the old stanza's depth.
void TestXmppSocketGuard::reconnectInsideAStanza()
{
    GuardedSession session;
    QVERIFY(session.signIn());
    QSignalSpy gone(&session.server, &ScriptedXmppServer::clientGone);
    // Leaves the message open four levels deep when the connection is cut.
    session.server.send("<message from='peer@scripted.test/a'><body>unfinished<a><a><a>");
    session.server.dropClient();
    QVERIFY(gone.wait(15000));
    QVERIFY(waitFor([&] { return session.server.signIns() == 2 && session.client.client()->isConnected(); }, 15000));
    // If the guard kept the old depth, this stanza would be read inside the unfinished one and
    // never reach the client.
    QVERIFY(session.reads(QStringLiteral("after the reconnection")));
}

OSPRAY_TEST_GUILESS_MAIN(TestXmppSocketGuard)
#include "tst_xmppsocketguard.moc"
