// The device name as the window and the telemetry take it: bounded, cut
// between characters as a reader sees them, without control characters.
#include "TestMain.h"

#include "ui/window/DeviceNameText.h"

namespace {

constexpr int kMax = DeviceNameText::kMaxLength;
const QString kEllipsis(QChar(0x2026));

QString repeated(const QString &piece, int times)
{
    QString text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

class TestDeviceNameText : public QObject
{
    Q_OBJECT
private slots:
    void shown_data();
    void shown();
};

void TestDeviceNameText::shown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    const QString a = QStringLiteral("a");

    QTest::newRow("plain") << "Office PC 7" << "Office PC 7";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("only control characters") << "\n\t\r\x01" << "";
    QTest::newRow("control characters") << QStringLiteral("Office\nPC\t7\x7F\u0085\u001B[31m") << "OfficePC7[31m";
    QTest::newRow("line and paragraph separators") << QStringLiteral("pc\u2028-\u20297") << "pc-7";
    // An override left open would turn " - <product>" around in the title.
    QTest::newRow("direction overrides and isolates")
        << QStringLiteral("invoice\u202Efdp.exe\u2066x\u2069\u202A\u202B\u202C\u202D") << "invoicefdp.exex";
    QTest::newRow("marks and joiners kept") << QStringLiteral("\u05E9\u05DC\u200F \U0001F468\u200D\U0001F469")
                                            << QStringLiteral("\u05E9\u05DC\u200F \U0001F468\u200D\U0001F469");
    QTest::newRow("half a surrogate pair") << QStringLiteral("pc") + QChar(0xD800) + QStringLiteral("-7") + QChar(0xDC00)
                                           << "pc-7";

    QTest::newRow("at the bound") << repeated(a, kMax) << repeated(a, kMax);
    QTest::newRow("one past the bound") << repeated(a, kMax + 1) << repeated(a, kMax - 1) + kEllipsis;
    QTest::newRow("megabytes") << repeated(QStringLiteral("0123456789abcdef"), 1 << 16) << QString();
    QTest::newRow("dropped characters do not count")
        << repeated(QStringLiteral("a\n"), kMax) << repeated(a, kMax);
    QTest::newRow("surrogate pair at the cut")
        << repeated(a, kMax - 2) + QStringLiteral("\U0001F600b") << repeated(a, kMax - 2) + kEllipsis;
    QTest::newRow("combining mark at the cut")
        << repeated(a, kMax - 2) + QStringLiteral("e\u0301tail") << repeated(a, kMax - 2) + kEllipsis;
    QTest::newRow("flag at the cut")
        << repeated(a, kMax - 3) + QStringLiteral("\U0001F1E9\U0001F1EA") << repeated(a, kMax - 3) + kEllipsis;
    // Hebrew letters with their points, Arabic letters with their vowel
    // marks: two units each, the cut falls inside one.
    QTest::newRow("right to left, pointed")
        << repeated(QStringLiteral("\u05E9\u05C1"), kMax / 2 + 1) << repeated(QStringLiteral("\u05E9\u05C1"), kMax / 2 - 1) + kEllipsis;
    QTest::newRow("right to left, vowelled")
        << QStringLiteral("x") + repeated(QStringLiteral("\u0628\u064E"), kMax / 2)
        << QStringLiteral("x") + repeated(QStringLiteral("\u0628\u064E"), kMax / 2 - 1) + kEllipsis;
    QTest::newRow("one character longer than the bound")
        << QStringLiteral("e") + repeated(QStringLiteral("\u0301"), kMax) << kEllipsis;
}

void TestDeviceNameText::shown()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    if (shown.isNull()) // the row's name, cut
        shown = name.left(kMax - 1) + kEllipsis;
    const QString got = DeviceNameText::shown(name);
    QCOMPARE(got, shown);
    QVERIFY(got.size() <= kMax);
    // A name shown once passes unchanged: the window may bound what the
    // application bounded already.
    QCOMPARE(DeviceNameText::shown(got), got);
}

OSPRAY_TEST_GUILESS_MAIN(TestDeviceNameText)
#include "tst_devicenametext.moc"
