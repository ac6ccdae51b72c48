/*
 * Checks the code-point to key-symbol conversion against a table of cases, and checks the shape of
 * rfbkeys::kKeySymUnicodeTable: 760 pairs in strictly rising key-symbol order, starting at 0x01A1,
 * ending at 0x20AC, with exactly two pairs for the Euro code point.
 */
#include "TestMain.h"

#include "rfb/keys/KeySymUnicode.h"

class TestKeySymUnicode : public QObject
{
    Q_OBJECT

private slots:
    void unicodeToKeySym_data();
    void unicodeToKeySym();
    void tableShape();
};

void TestKeySymUnicode::unicodeToKeySym_data()
{
    QTest::addColumn<quint32>("codePoint");
    QTest::addColumn<quint32>("keySym");

    QTest::newRow("cyrillic ZHE") << 0x0416u << 0x06F6u;
    // The legacy Latin-9 Euro comes first in key-symbol order.
    QTest::newRow("euro sign, first of two pairs") << 0x20ACu << 0x13A4u;
    // A code point with no pair that is not printable Latin-1 comes back as 0x01000000 plus the
    // code point: 0x4E2D gives 0x01004E2D. The delete, control and surrogate-pair rows below
    // expect the same.
    QTest::newRow("CJK not in table") << 0x4E2Du << 0x01004E2Du;
    QTest::newRow("e acute is its own symbol") << 0x00E9u << 0x00E9u;
    QTest::newRow("space") << 0x0020u << 0x0020u;
    QTest::newRow("tilde") << 0x007Eu << 0x007Eu;
    QTest::newRow("delete is not printable") << 0x007Fu << 0x0100007Fu;
    QTest::newRow("no-break space") << 0x00A0u << 0x00A0u;
    QTest::newRow("y diaeresis") << 0x00FFu << 0x00FFu;
    QTest::newRow("control character") << 0x0003u << 0x01000003u;
    QTest::newRow("A ogonek, first row") << 0x0104u << 0x01A1u;
    QTest::newRow("OE ligature") << 0x0152u << 0x13BCu;
    QTest::newRow("hebrew alef") << 0x05D0u << 0x0CE0u;
    // Box-drawing characters go to the box-drawing symbols.
    QTest::newRow("box corner") << 0x250Cu << 0x09ECu;
    QTest::newRow("box horizontal") << 0x2500u << 0x09F1u;
    QTest::newRow("white circle, first of two") << 0x25CBu << 0x0ACEu;
    QTest::newRow("code point from a surrogate pair") << 0x1F600u << 0x0101F600u;
}

void TestKeySymUnicode::unicodeToKeySym()
{
    QFETCH(quint32, codePoint);
    QFETCH(quint32, keySym);
    QCOMPARE(::unicodeToKeySym(codePoint), keySym);
}

void TestKeySymUnicode::tableShape()
{
    using namespace rfbkeys;
    // Counts the entries through sizeof, apart from kKeySymUnicodeCount, which the loops below use
    // as their bound.
    QCOMPARE(int(sizeof(kKeySymUnicodeTable) / sizeof(kKeySymUnicodeTable[0])), 760);
    QCOMPARE(kKeySymUnicodeTable[0].keySym, quint16(0x01A1));
    QCOMPARE(kKeySymUnicodeTable[kKeySymUnicodeCount - 1].keySym, quint16(0x20AC));
    // Strictly rising, so no key symbol appears twice.
    for (int i = 1; i < kKeySymUnicodeCount; ++i)
        QVERIFY2(kKeySymUnicodeTable[i - 1].keySym < kKeySymUnicodeTable[i].keySym, qPrintable(QString::number(i)));
    // The euro row above expects the lower of the two symbols that carry this code point.
    int euroPairs = 0;
    for (const KeySymUnicodePair &pair : kKeySymUnicodeTable)
        euroPairs += pair.codePoint == 0x20AC ? 1 : 0;
    QCOMPARE(euroPairs, 2);
}

OSPRAY_TEST_GUILESS_MAIN(TestKeySymUnicode)
#include "tst_keysymunicode.moc"
