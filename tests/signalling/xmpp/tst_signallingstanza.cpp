/*
 * Unit tests for the RtcIq stanza and its helpers, run without a server. xmlOf serialises through
 * toXml and parsed reads back through a namespace-aware QDomDocument; wireForm checks the exact
 * output, roundTrip chains both directions, and parseMalformed fixes what parse yields on odd
 * input. Further tests cover copies, id uniqueness across threads, RtcIq::isRtcIq, XmppAddress
 * comparison, WebRtcExtention::tokenOf and the extension's list of pending handshake requests.
 */
#include "TestMain.h"

#include "signalling/RtcIq.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/XmppAddress.h"

#include <QDomDocument>
#include <QSet>
#include <QThread>
#include <QXmlStreamWriter>

#include <vector>

namespace {

QString xmlOf(const RtcIq &iq)
{
    QByteArray out;
    // Only toXml writes to the stream, with no start-document call, so the output holds no XML
    // declaration and can be compared as a whole string.
    QXmlStreamWriter writer(&out);
    iq.toXml(&writer);
    return QString::fromUtf8(out);
}

// Parses like the library does: with namespaces.
QDomElement elementOf(const QString &xml, QDomDocument &doc)
{
    // Namespace processing is on. On a parse failure a null element is returned, and the "not xml"
    // and "empty" rows rely on parse then leaving command and body empty.
    if (!doc.setContent(xml, true))
        return {};
    return doc.documentElement();
}

RtcIq parsed(const QString &xml)
{
    QDomDocument doc;
    RtcIq iq;
    iq.parse(elementOf(xml, doc));
    return iq;
}

} // namespace

class TestSignallingStanza : public QObject
{
    Q_OBJECT

private slots:
    void wireForm_data();
    void wireForm();
    void roundTrip_data();
    void roundTrip();
    void parseMalformed_data();
    void parseMalformed();
    void copyKeepsEverything();
    void idsDifferAcrossThreads();
    void isRtcIq_data();
    void isRtcIq();
    void addresses_data();
    void addresses();
    void handshakeTokens_data();
    void handshakeTokens();
    void releaseUnknownTokenLeavesList();
};

void TestSignallingStanza::wireForm_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("rtc");

    // Even with no command and no body, the rtc element carries its namespace and an empty body
    // element, while the command attribute is left out.
    QTest::newRow("empty") << QString() << QString() << QStringLiteral("<rtc xmlns=\"urn:xmpp:rtc\"><body/></rtc>");
    QTest::newRow("ping") << QStringLiteral("ping") << QStringLiteral("{\"a\":1}")
                          << QStringLiteral("<rtc xmlns=\"urn:xmpp:rtc\" command=\"ping\"><body>{&quot;a&quot;:1}</body></rtc>");
    QTest::newRow("escaped") << QStringLiteral("star") << QStringLiteral("a<b&c")
                             << QStringLiteral("<rtc xmlns=\"urn:xmpp:rtc\" command=\"star\"><body>a&lt;b&amp;c</body></rtc>");
}

void TestSignallingStanza::wireForm()
{
    QFETCH(QString, command);
    QFETCH(QString, body);
    QFETCH(QString, rtc);

    RtcIq iq(QXmppIq::Set);
    iq.setTo(QStringLiteral("agent@d.test/windows"));
    iq.setFrom(QStringLiteral("viewer@d.test/QXmpp"));
    iq.setCommand(command);
    iq.setBody(body);
    // The id is taken from the stanza itself, so the test fixes the attribute order (id, to, from,
    // type) without depending on how ids are made.
    const QString expected = QStringLiteral("<iq id=\"%1\" to=\"agent@d.test/windows\" from=\"viewer@d.test/QXmpp\" "
                                            "type=\"set\">%2</iq>")
                                 .arg(iq.id(), rtc);
    QCOMPARE(xmlOf(iq), expected);
}

void TestSignallingStanza::roundTrip_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("type");

    QTest::newRow("empty body") << QStringLiteral("pong") << QString() << int(QXmppIq::Result);
    QTest::newRow("json") << QStringLiteral("cred") << QStringLiteral("{\"k\":\"v\",\"n\":[1,2]}") << int(QXmppIq::Get);
    // Markup in the body must come back as plain text, which shows it is escaped on writing and
    // unescaped on reading.
    QTest::newRow("markup characters") << QStringLiteral("sdp2") << QStringLiteral("<x a='1'>&amp;\"</x>") << int(QXmppIq::Set);
    QTest::newRow("unicode and lines") << QStringLiteral("ice_cand") << QStringLiteral("é\nü\t✓") << int(QXmppIq::Get);
    QTest::newRow("no command") << QString() << QStringLiteral("127.0.0.1:5910") << int(QXmppIq::Set);
}

void TestSignallingStanza::roundTrip()
{
    QFETCH(QString, command);
    QFETCH(QString, body);
    QFETCH(int, type);

    RtcIq iq(static_cast<QXmppIq::Type>(type));
    iq.setTo(QStringLiteral("a@b/c"));
    iq.setCommand(command);
    iq.setBody(body);
    const RtcIq back = parsed(xmlOf(iq));
    QCOMPARE(back.id(), iq.id());
    QCOMPARE(back.to(), iq.to());
    QCOMPARE(int(back.type()), type);
    QCOMPARE(back.command(), command);
    QCOMPARE(back.body(), body);
}

void TestSignallingStanza::parseMalformed_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("body");

    // parse is lenient. An rtc element in a foreign namespace is still read, only the first body
    // counts, nested markup collapses to its text ("a<i>b</i>c" gives "abc"), and a body outside
    // rtc is ignored.
    QTest::newRow("no rtc child") << QStringLiteral("<iq type='get' id='1'><query xmlns='x'/></iq>") << QString() << QString();
    QTest::newRow("no command attribute") << QStringLiteral("<iq type='get' id='1'><rtc xmlns='urn:xmpp:rtc'><body>b</body></rtc></iq>")
                                          << QString() << QStringLiteral("b");
    QTest::newRow("no body") << QStringLiteral("<iq type='get' id='1'><rtc xmlns='urn:xmpp:rtc' command='ping'/></iq>")
                             << QStringLiteral("ping") << QString();
    QTest::newRow("foreign namespace still read") << QStringLiteral("<iq type='get' id='1'><rtc xmlns='other' command='c'><body>b</body></rtc></iq>")
                                                  << QStringLiteral("c") << QStringLiteral("b");
    QTest::newRow("first body wins") << QStringLiteral("<iq type='set' id='1'><rtc xmlns='urn:xmpp:rtc' command='c'><body>1</body><body>2</body></rtc></iq>")
                                     << QStringLiteral("c") << QStringLiteral("1");
    QTest::newRow("nested markup in body") << QStringLiteral("<iq type='set' id='1'><rtc xmlns='urn:xmpp:rtc' command='c'><body>a<i>b</i>c</body></rtc></iq>")
                                           << QStringLiteral("c") << QStringLiteral("abc");
    QTest::newRow("body outside rtc ignored") << QStringLiteral("<iq type='set' id='1'><body>x</body><rtc xmlns='urn:xmpp:rtc'/></iq>")
                                              << QString() << QString();
    QTest::newRow("not xml") << QStringLiteral("<iq") << QString() << QString();
    QTest::newRow("empty") << QString() << QString() << QString();
}

void TestSignallingStanza::parseMalformed()
{
    QFETCH(QString, xml);
    QFETCH(QString, command);
    QFETCH(QString, body);

    const RtcIq iq = parsed(xml);
    QCOMPARE(iq.command(), command);
    QCOMPARE(iq.body(), body);
}

void TestSignallingStanza::copyKeepsEverything()
{
    RtcIq iq(QXmppIq::Result);
    iq.setTo(QStringLiteral("t@d"));
    iq.setFrom(QStringLiteral("f@d"));
    iq.setCommand(QStringLiteral("pong"));
    iq.setBody(QStringLiteral("{}"));
    RtcIq copy(iq);
    RtcIq assigned;
    assigned = iq;
    // The braced list makes further copies, so this also exercises copying of the copies.
    for (const RtcIq &other : {copy, assigned}) {
        QCOMPARE(other.id(), iq.id());
        QCOMPARE(other.to(), iq.to());
        QCOMPARE(other.from(), iq.from());
        QCOMPARE(other.type(), iq.type());
        QCOMPARE(other.command(), iq.command());
        QCOMPARE(other.body(), iq.body());
    }
}

void TestSignallingStanza::idsDifferAcrossThreads()
{
    // 4 threads × 2000 ids gives 8000 ids, all of which must be distinct once gathered into a set.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<QStringList> ids(kThreads);
    std::vector<QThread *> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only its own ids[t], and the vector is sized before any thread
        // starts, so no locking is needed.
        threads.push_back(QThread::create([&ids, t] {
            for (int i = 0; i < kPerThread; ++i)
                ids[t] << RtcIq().id();
        }));
        threads.back()->start();
    }
    for (QThread *thread : threads) {
        QVERIFY(thread->wait(30000));
        delete thread;
    }
    QSet<QString> all;
    for (const QStringList &list : ids) {
        for (const QString &id : list)
            all.insert(id);
    }
    QCOMPARE(all.size(), kThreads * kPerThread);
    // The ids must not start with "qxmpp", and two created one after another must differ.
    QVERIFY(!RtcIq().id().startsWith(QLatin1String("qxmpp")));
    QVERIFY(RtcIq().id() != RtcIq().id());
}

void TestSignallingStanza::isRtcIq_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<bool>("expected");

    // Unlike parse, isRtcIq demands the urn:xmpp:rtc namespace and an iq element, so the foreign
    // namespace and message rows are rejected.
    QTest::newRow("rtc iq") << QStringLiteral("<iq type='get'><rtc xmlns='urn:xmpp:rtc'/></iq>") << true;
    QTest::newRow("foreign namespace") << QStringLiteral("<iq type='get'><rtc xmlns='urn:other'/></iq>") << false;
    QTest::newRow("no namespace") << QStringLiteral("<iq type='get'><rtc/></iq>") << false;
    QTest::newRow("message") << QStringLiteral("<message><rtc xmlns='urn:xmpp:rtc'/></message>") << false;
    QTest::newRow("other child") << QStringLiteral("<iq type='get'><ping xmlns='urn:xmpp:ping'/></iq>") << false;
}

void TestSignallingStanza::isRtcIq()
{
    QFETCH(QString, xml);
    QFETCH(bool, expected);
    QDomDocument doc;
    QCOMPARE(RtcIq::isRtcIq(elementOf(xml, doc)), expected);
}

void TestSignallingStanza::addresses_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::addColumn<bool>("sameBare");

    // same compares full addresses, with the local part and domain case-insensitive and the
    // resource case-sensitive; sameBare ignores the resource. "prefix only" shows that "d.tes"
    // does not match "d.test".
    QTest::newRow("identical") << "t.c@d.test/windows" << "t.c@d.test/windows" << true << true;
    QTest::newRow("case of local part and domain") << "T.C@D.Test/windows" << "t.c@d.test/windows" << true << true;
    QTest::newRow("case of resource") << "t.c@d.test/Windows" << "t.c@d.test/windows" << false << true;
    QTest::newRow("other resource") << "t.c@d.test/a" << "t.c@d.test/b" << false << true;
    QTest::newRow("bare and full") << "t.c@d.test" << "t.c@d.test/windows" << false << true;
    QTest::newRow("empty resource and bare") << "t.c@d.test/" << "t.c@d.test" << false << true;
    QTest::newRow("other account") << "x.c@d.test/windows" << "t.c@d.test/windows" << false << false;
    QTest::newRow("prefix only") << "t.c@d.tes" << "t.c@d.test" << false << false;
    // An empty address (a stanza without sender, no peer set) names nobody.
    QTest::newRow("empty and empty") << "" << "" << false << false;
    QTest::newRow("empty and address") << "" << "t.c@d.test" << false << false;
}

void TestSignallingStanza::addresses()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QFETCH(bool, sameBare);
    QCOMPARE(XmppAddress::same(a, b), same);
    // Checked in both orders, so same must be symmetric.
    QCOMPARE(XmppAddress::same(b, a), same);
    QCOMPARE(XmppAddress::sameBare(a, b), sameBare);
}

void TestSignallingStanza::handshakeTokens_data()
{
    QTest::addColumn<QString>("jid");
    QTest::addColumn<QString>("token");

    const QString t32 = QStringLiteral("0123456789abcdefABCDEF0123456789");
    // tokenOf takes the run between the last '-' and the following '.' of the local part, and
    // accepts only 32 to 40 characters. The 31 and 41 character rows, a run not followed by a dot,
    // and a run in the domain all give an empty string.
    QTest::newRow("32 characters") << QStringLiteral("kestrel-%1.acme@d/r").arg(t32) << t32;
    QTest::newRow("40 characters") << QStringLiteral("k-%1abcdefgh.acme@d").arg(t32) << t32 + QStringLiteral("abcdefgh");
    QTest::newRow("31 characters") << QStringLiteral("k-%1.acme@d").arg(t32.left(31)) << QString();
    QTest::newRow("41 characters") << QStringLiteral("k-%1abcdefghi.acme@d").arg(t32) << QString();
    QTest::newRow("no dot after") << QStringLiteral("k-%1@d").arg(t32) << QString();
    QTest::newRow("last hyphen wins") << QStringLiteral("a-%1.b-%2.c@d").arg(t32, QString(32, QLatin1Char('z')))
                                      << QString(32, QLatin1Char('z'));
    QTest::newRow("not in the domain") << QStringLiteral("user@k-%1.acme").arg(t32) << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestSignallingStanza::handshakeTokens()
{
    QFETCH(QString, jid);
    QFETCH(QString, token);
    QCOMPARE(WebRtcExtention::tokenOf(jid), token);
}

void TestSignallingStanza::releaseUnknownTokenLeavesList()
{
    // The extension is built with default logging data and used without any connection;
    // onHandshakeRequest is fed stanzas directly.
    WebRtcExtention extension{WebRtcLoggingData()};
    QSignalSpy started(&extension, &WebRtcExtention::sessionStarted);
    QSignalSpy rejected(&extension, &WebRtcExtention::handshakeRejected);

    const QString token = QString(32, QLatin1Char('a'));
    RtcIq request;
    request.setFrom(QStringLiteral("kestrel-%1.acme@d/windows").arg(token));
    request.setBody(QStringLiteral("{\"orvo_user\":\"op\",\"host\":\"pc\"}"));
    // A sender whose local part holds a 32-character token starts a session once; arguments 1 to 3
    // carry the token and the body's "orvo_user" and "host" values.
    extension.onHandshakeRequest(request);
    QCOMPARE(started.count(), 1);
    QCOMPARE(started.at(0).at(1).toString(), token);
    QCOMPARE(started.at(0).at(2).toString(), QStringLiteral("op"));
    QCOMPARE(started.at(0).at(3).toString(), QStringLiteral("pc"));

    RtcIq stranger;
    stranger.setFrom(QStringLiteral("nobody@d/windows"));
    // A sender without a token is rejected and does not join the list, which stays at one entry.
    extension.onHandshakeRequest(stranger);
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(extension.handshakeRequestCount(), 1);

    // An unknown token returns an empty stanza with no sender and type Get, and leaves the list as
    // it was.
    const RtcIq none = extension.releaseHandshakeRequest(QString(32, QLatin1Char('b')));
    QVERIFY(none.from().isEmpty());
    QCOMPARE(none.type(), QXmppIq::Get);
    QCOMPARE(extension.handshakeRequestCount(), 1);

    // The real token returns the stored request, matched by id, and removes it from the list.
    QCOMPARE(extension.releaseHandshakeRequest(token).id(), request.id());
    QCOMPARE(extension.handshakeRequestCount(), 0);
}

OSPRAY_TEST_GUILESS_MAIN(TestSignallingStanza)
#include "tst_signallingstanza.moc"
