// What a log line shows of a text from outside: its beginning up to a bound,
// never half a surrogate pair, on one line unless told otherwise, and the
// whole's length when it was cut.
#include "TestMain.h"

#include "logging/LogExcerpt.h"

using logging::LogExcerpt;

class TestLogExcerpt : public QObject
{
    Q_OBJECT
private slots:
    void excerpt_data();
    void excerpt();
};

void TestLogExcerpt::excerpt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bound");
    QTest::addColumn<bool>("oneLine");
    QTest::addColumn<QString>("shown");
    const QString face = QStringLiteral("\U0001F600");
    QTest::newRow("empty") << QString() << 4 << true << QString();
    QTest::newRow("within the bound") << "abc" << 4 << true << "abc";
    QTest::newRow("at the bound") << "abcd" << 4 << true << "abcd";
    QTest::newRow("one past the bound") << "abcde" << 4 << true << "abcd... (5 characters)";
    QTest::newRow("pair across the cut") << "abc" + face + "z" << 4 << true << "abc... (6 characters)";
    QTest::newRow("pair before the cut") << "ab" + face + "z" << 4 << true << "ab" + face + "... (5 characters)";
    QTest::newRow("lone low surrogate at the cut") << "abc" + face.right(1) + "z" << 4 << true
                                                   << "abc" + face.right(1) + "... (5 characters)";
    QTest::newRow("line breaks, tabs and controls escaped") << QStringLiteral("a\nb\rc\td\x01\x7F") << 20 << true
                                                            << R"(a\nb\rc\td\x01\x7f)";
    QTest::newRow("escaped within the bound counted as read") << QStringLiteral("\n\n\n\n\n") << 4 << true
                                                              << R"(\n\n\n\n... (5 characters))";
    QTest::newRow("lines kept") << QStringLiteral("a\nb\n") << 3 << false << "a\nb... (4 characters)";
}

void TestLogExcerpt::excerpt()
{
    QFETCH(QString, text);
    QFETCH(int, bound);
    QFETCH(bool, oneLine);
    QFETCH(QString, shown);
    const auto lines = oneLine ? LogExcerpt::Lines::Escaped : LogExcerpt::Lines::Kept;
    QCOMPARE(LogExcerpt::of(text, bound, lines), shown);
    // What was masked already tells the length of the text it came from.
    const QString masked = LogExcerpt::ofMasked(text, 1000000, bound, lines);
    QCOMPARE(masked, text.size() > bound ? QString(shown).replace(QStringLiteral("(%1 ").arg(text.size()), QStringLiteral("(1000000 "))
                                         : shown);
    // The beginning alone, as the controller link's lines show it before
    // their length in bytes.
    const int cut = shown.indexOf(QLatin1String("... ("));
    QCOMPARE(LogExcerpt::beginning(text, bound, lines), cut < 0 ? shown : shown.left(cut + 3));
}

OSPRAY_TEST_GUILESS_MAIN(TestLogExcerpt)
#include "tst_logexcerpt.moc"
