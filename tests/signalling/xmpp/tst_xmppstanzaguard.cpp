/*
 * Table-driven test of XmppStanzaGuard. Each row wraps a payload in a <message> element that
 * carries a namespace and a from address, parses it, and checks the depth the guard reports
 * against its limit. It then checks whether handleStanza drops the stanza. A dropped stanza must
 * produce exactly one warning naming the sender and the limit, and a kept one must log nothing.
 * The message element itself counts as depth 1, and every row past the limit expects limit + 1, so
 * counting stops one level past it.
 */
#include "TestMain.h"

#include "signalling/XmppStanzaGuard.h"

#include <QDomDocument>
#include <QList>
#include <QPair>

// The guard in front of the library: how deep a stanza nests, counted
// without recursion and only as far as the limit, and what it drops.
class TestXmppStanzaGuard : public QObject
{
    Q_OBJECT

private slots:
    void stanzas_data();
    void stanzas();
};

namespace {

// Wraps inside in depth nested <a> elements; nested(3, "x") gives "<a><a><a>x</a></a></a>".
QString nested(int depth, const QString &inside = QString())
{
    return QStringLiteral("<a>").repeated(depth) + inside + QStringLiteral("</a>").repeated(depth);
}

} // namespace

void TestXmppStanzaGuard::stanzas_data()
{
    QTest::addColumn<QString>("payload"); // inside <message>
    QTest::addColumn<int>("depth");       // as counted, the message being 1

    const int limit = XmppStanzaLimits::kMaxDepth;
    QTest::newRow("empty") << QString() << 1;
    QTest::newRow("text, comment and instruction only") << QStringLiteral("t<!--c--><?p d?>") << 1;
    QTest::newRow("a body") << QStringLiteral("<body>hi</body>") << 2;
    // Five <a> levels under the message give 6, while the later siblings only reach 3 (message, c,
    // d), so the maximum must come from the first child.
    QTest::newRow("deepest in the first child")
        << nested(5) + QStringLiteral("<b/><c><d/></c>") << 6;
    QTest::newRow("deepest in the last child")
        << QStringLiteral("<b/><c><d/></c>") + nested(7) << 8;
    // Traced: message 1, x 2, the three <a> reach 5, then back up to x at 2, y at 3, and the nine
    // <a> under y reach 12.
    QTest::newRow("deepest after climbing back up")
        << QStringLiteral("<x>") + nested(3) + QStringLiteral("<y>") + nested(9) + QStringLiteral("</y></x>") << 12;
    QTest::newRow("elements between text") << QStringLiteral("a<b>b<c>c</c>b</b>a") << 3;
    QTest::newRow("at the limit") << nested(limit - 1) << limit;
    QTest::newRow("one past the limit") << nested(limit) << limit + 1;
    // Five hundred levels past the limit still report limit + 1.
    QTest::newRow("past the limit, counted no further") << nested(limit + 500) << limit + 1;
    QTest::newRow("past the limit after siblings")
        << QStringLiteral("<b/>").repeated(1000) + nested(limit + 1) << limit + 1;
    // The largest stanza a server relays, shallow and deep.
    constexpr int kLargestStanza = 512 * 1024;
    // Each "<b>x</b>" is 8 characters, so the payload is (524288 / 8 - 8) * 8 = 524224 characters,
    // yet only 2 deep.
    QTest::newRow("largest stanza, wide") << QStringLiteral("<b>x</b>").repeated(kLargestStanza / 8 - 8) << 2;
    QTest::newRow("largest stanza, deep")
        << nested(limit + 72, QString(kLargestStanza - 2000, QLatin1Char('x'))) << limit + 1;
}

void TestXmppStanzaGuard::stanzas()
{
    QFETCH(QString, payload);
    QFETCH(int, depth);

    QDomDocument document;
    // Namespace processing is on (the true argument), so the root element is parsed in the
    // jabber:client namespace.
    QVERIFY(document.setContent(QStringLiteral("<message xmlns='jabber:client' from='x@y/z'>") + payload
                                    + QStringLiteral("</message>"),
                                true));
    const QDomElement stanza = document.documentElement();
    QCOMPARE(XmppStanzaGuard::depth(stanza, XmppStanzaLimits::kMaxDepth), depth);

    XmppStanzaGuard guard;
    QList<QPair<QXmppLogger::MessageType, QString>> log;
    connect(&guard, &QXmppLoggable::logMessage, this,
            [&log](QXmppLogger::MessageType type, const QString &text) { log.append({type, text}); });
    // The expected drop follows from the counted depth, so rows at the limit must be kept and rows
    // past it dropped.
    const bool dropped = depth > XmppStanzaLimits::kMaxDepth;
    QCOMPARE(guard.handleStanza(stanza), dropped);
    QCOMPARE(log.size(), dropped ? 1 : 0);
    if (dropped) {
        QCOMPARE(log.first().first, QXmppLogger::WarningMessage);
        QCOMPARE(log.first().second, QStringLiteral("Dropped a <message> from x@y/z: nested deeper than %1 levels")
                                         .arg(XmppStanzaLimits::kMaxDepth));
    }
}

OSPRAY_TEST_GUILESS_MAIN(TestXmppStanzaGuard)
#include "tst_xmppstanzaguard.moc"
