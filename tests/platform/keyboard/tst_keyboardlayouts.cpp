/*
 * Tests the software keyboard layouts through a 256-entry key state array built from modifier
 * bits: toUnicode for US and German keys, dead keys that carry over between calls, and small
 * buffers. vkKeyScan and the scan code tables are checked in both directions,
 * ScriptedKeyboardLayout for replaying set texts and recording its calls, and SystemKeyboardState
 * for tracking lock toggles, left and right modifiers and the current layout from key messages and
 * a modifier callback.
 */
#include "TestMain.h"

#include "platform/keyboard/GermanLayout.h"
#include "platform/keyboard/ScriptedKeyboardLayout.h"
#include "platform/keyboard/SystemKeyboardState.h"
#include "platform/keyboard/UsEnglishLayout.h"

#include <array>
#include <memory>

namespace {

// Bit flags combined into the mods argument; LeftRight presses no key itself but moves Shift, Ctrl
// and Alt to their side-specific entries.
enum Mod { None = 0, Shift = 1, Ctrl = 2, Alt = 4, Caps = 8, LeftRight = 16 };

std::array<quint8, 256> keyState(int mods)
{
    // Held keys get 0x80 and Caps gets 1, so a held key and a toggled Caps are told apart; e.g.
    // Ctrl|Alt|LeftRight sets only 0xA2 and 0xA5, which the German rows still read as AltGr.
    std::array<quint8, 256> state{};
    const bool sides = mods & LeftRight; // set the left/right entries instead of the generic ones
    if (mods & Shift)
        state[sides ? 0xA1 : 0x10] = 0x80;
    if (mods & Ctrl)
        state[sides ? 0xA2 : 0x11] = 0x80;
    if (mods & Alt)
        state[sides ? 0xA5 : 0x12] = 0x80;
    if (mods & Caps)
        state[0x14] = 1;
    return state;
}

// Any name other than "de" gives the US layout.
std::unique_ptr<platform::KeyboardLayout> makeLayout(const QString &name)
{
    if (name == QLatin1String("de"))
        return std::make_unique<platform::GermanLayout>();
    return std::make_unique<platform::UsEnglishLayout>();
}

// Returns the produced text and leaves the raw count in *count; a dead key's -1 and a 0 both give
// an empty string, so callers check the count to tell them apart.
QString translate(platform::KeyboardLayout &layout, quint32 vk, int mods, int *count)
{
    const auto state = keyState(mods);
    char16_t buffer[20];
    *count = layout.toUnicode(vk, 0, state.data(), buffer, 20, 0);
    return *count > 0 ? QString::fromUtf16(buffer, *count) : QString();
}

} // namespace

class TestKeyboardLayouts : public QObject
{
    Q_OBJECT

private slots:
    void toUnicode_data();
    void toUnicode();
    void deadKeys_data();
    void deadKeys();
    void smallBuffer();
    void vkKeyScan_data();
    void vkKeyScan();
    void scanCodes_data();
    void scanCodes();
    void scripted();
    void systemState();
};

void TestKeyboardLayouts::toUnicode_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<quint32>("vk");
    QTest::addColumn<int>("mods");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");

    QTest::newRow("us a") << "us" << 0x41u << int(None) << 1 << "a";
    QTest::newRow("us A with shift") << "us" << 0x41u << int(Shift) << 1 << "A";
    QTest::newRow("us A with caps") << "us" << 0x41u << int(Caps) << 1 << "A";
    // Caps and Shift cancel each other on letters, while Caps leaves digit keys alone.
    QTest::newRow("us a with caps and shift") << "us" << 0x41u << int(Caps | Shift) << 1 << "a";
    QTest::newRow("us caps leaves digits") << "us" << 0x31u << int(Caps) << 1 << "1";
    QTest::newRow("us ! from right shift") << "us" << 0x31u << int(Shift | LeftRight) << 1 << "!";
    // With Ctrl, letters give control characters (c gives 0x03) whether or not Shift is held.
    QTest::newRow("us ctrl+c") << "us" << 0x43u << int(Ctrl) << 1 << "\x03";
    QTest::newRow("us ctrl+shift+c") << "us" << 0x43u << int(Ctrl | Shift) << 1 << "\x03";
    QTest::newRow("us ctrl+shift+2 is NUL") << "us" << 0x32u << int(Ctrl | Shift) << 1 << QString(QChar(0));
    QTest::newRow("us ctrl+[") << "us" << 0xDBu << int(Ctrl) << 1 << "\x1b";
    QTest::newRow("us ctrl+enter") << "us" << 0x0Du << int(Ctrl) << 1 << "\n";
    // Alt alone and, on the US layout, Ctrl with Alt produce nothing and a count of 0; the German
    // rows give Ctrl with Alt a third level instead.
    QTest::newRow("us alt alone types nothing") << "us" << 0x41u << int(Alt) << 0 << QString();
    QTest::newRow("us no altgr level") << "us" << 0x41u << int(Ctrl | Alt) << 0 << QString();
    QTest::newRow("us 102nd key") << "us" << 0xE2u << int(None) << 1 << "\\";
    QTest::newRow("us keypad decimal") << "us" << 0x6Eu << int(None) << 1 << ".";
    // Key 0xFF and anything above 255 have no entry and return 0.
    QTest::newRow("us unknown key") << "us" << 0xFFu << int(None) << 0 << QString();
    QTest::newRow("us key above 255") << "us" << 0x141u << int(None) << 0 << QString();
    QTest::newRow("de 0xE2 <") << "de" << 0xE2u << int(None) << 1 << "<";
    QTest::newRow("de 0xE2 >") << "de" << 0xE2u << int(Shift) << 1 << ">";
    QTest::newRow("de 0xE2 with altgr |") << "de" << 0xE2u << int(Ctrl | Alt) << 1 << "|";
    QTest::newRow("de 0xE2 with left ctrl right alt |") << "de" << 0xE2u << int(Ctrl | Alt | LeftRight) << 1 << "|";
    QTest::newRow("de altgr q @") << "de" << 0x51u << int(Ctrl | Alt) << 1 << "@";
    QTest::newRow("de altgr e euro") << "de" << 0x45u << int(Ctrl | Alt) << 1 << QStringLiteral("\u20AC");
    QTest::newRow("de altgr 7 {") << "de" << 0x37u << int(Ctrl | Alt) << 1 << "{";
    QTest::newRow("de shift 3 section") << "de" << 0x33u << int(Shift) << 1 << QStringLiteral("\u00A7");
    QTest::newRow("de z") << "de" << 0x5Au << int(None) << 1 << "z";
    // Caps applies to the German umlaut keys as well as to plain letters.
    QTest::newRow("de a umlaut with caps") << "de" << 0xDEu << int(Caps) << 1 << QStringLiteral("\u00C4");
    QTest::newRow("de sharp s") << "de" << 0xDBu << int(None) << 1 << QStringLiteral("\u00DF");
    QTest::newRow("de keypad decimal") << "de" << 0x6Eu << int(None) << 1 << ",";
}

void TestKeyboardLayouts::toUnicode()
{
    QFETCH(QString, layout);
    QFETCH(quint32, vk);
    QFETCH(int, mods);
    QFETCH(int, count);
    QFETCH(QString, text);
    auto keyboardLayout = makeLayout(layout);
    int result = 0;
    // Both count and text must match, so text returned with a wrong count still fails.
    const QString produced = translate(*keyboardLayout, vk, mods, &result);
    QCOMPARE(result, count);
    QCOMPARE(produced, text);
}

void TestKeyboardLayouts::deadKeys_data()
{
    QTest::addColumn<QVector<quint32>>("keys");
    QTest::addColumn<QVector<int>>("mods");
    QTest::addColumn<QVector<int>>("counts");
    QTest::addColumn<QStringList>("texts");

    // Each row presses its keys in order on one German layout; -1 marks a dead key whose accent is
    // still written to the buffer. E.g. 0xDC gives -1 and "^", 0x45 then composes to ê with 1, and
    // a second 0x45 gives plain e because the dead key was used up.
    QTest::newRow("circumflex e") << QVector<quint32>{0xDC, 0x45, 0x45} << QVector<int>{None, None, None}
                                  << QVector<int>{-1, 1, 1}
                                  << QStringList{QStringLiteral("^"), QStringLiteral("\u00EA"), QStringLiteral("e")};
    QTest::newRow("acute E with shift") << QVector<quint32>{0xDD, 0x45} << QVector<int>{None, Shift}
                                        << QVector<int>{-1, 1}
                                        << QStringList{QStringLiteral("\u00B4"), QStringLiteral("\u00C9")};
    QTest::newRow("grave from shifted key") << QVector<quint32>{0xDD, 0x41} << QVector<int>{Shift, None}
                                            << QVector<int>{-1, 1}
                                            << QStringList{QStringLiteral("`"), QStringLiteral("\u00E0")};
    // A following key that does not compose emits the accent and the key with count 2, and space
    // emits the accent alone.
    QTest::newRow("circumflex x does not compose")
        << QVector<quint32>{0xDC, 0x58} << QVector<int>{None, None} << QVector<int>{-1, 2}
        << QStringList{QStringLiteral("^"), QStringLiteral("^x")};
    QTest::newRow("circumflex space") << QVector<quint32>{0xDC, 0x20} << QVector<int>{None, None}
                                      << QVector<int>{-1, 1} << QStringList{QStringLiteral("^"), QStringLiteral("^")};
    QTest::newRow("two dead keys") << QVector<quint32>{0xDC, 0xDC} << QVector<int>{None, None} << QVector<int>{-1, 2}
                                   << QStringList{QStringLiteral("^"), QStringLiteral("^^")};
    // Shift pressed in between returns 0 and leaves the circumflex pending, so the next shifted O
    // still composes.
    QTest::newRow("modifier-only keys keep the dead key")
        << QVector<quint32>{0xDC, 0x10, 0x4F} << QVector<int>{None, Shift, Shift} << QVector<int>{-1, 0, 1}
        << QStringList{QStringLiteral("^"), QString(), QStringLiteral("\u00D4")};
}

void TestKeyboardLayouts::deadKeys()
{
    QFETCH(QVector<quint32>, keys);
    QFETCH(QVector<int>, mods);
    QFETCH(QVector<int>, counts);
    QFETCH(QStringList, texts);
    platform::GermanLayout layout;
    for (int i = 0; i < keys.size(); ++i) {
        const auto state = keyState(mods[i]);
        char16_t buffer[20];
        const int count = layout.toUnicode(keys[i], 0, state.data(), buffer, 20, 0);
        QCOMPARE(count, counts[i]);
        // With count -1 one char is read, the accent the layout wrote.
        const QString text = QString::fromUtf16(buffer, count < 0 ? 1 : count);
        QCOMPARE(text, texts[i]);
    }
    // Every row ends with its dead key consumed, so none is left pending.
    QCOMPARE(layout.pendingDeadKey(), char16_t(0));
}

void TestKeyboardLayouts::smallBuffer()
{
    platform::GermanLayout layout;
    const auto state = keyState(None);
    char16_t buffer[1] = {0};
    // A dead key still fits a one-char buffer.
    QCOMPARE(layout.toUnicode(0xDC, 0, state.data(), buffer, 1, 0), -1);
    QCOMPARE(layout.toUnicode(0x58, 0, state.data(), buffer, 1, 0), 1); // "^x" cut to the buffer
    QCOMPARE(buffer[0], char16_t(u'^'));
    // The previous call used up the dead key, so these calls ask for plain x: a zero-length buffer
    // and a null state array each give 0.
    QCOMPARE(layout.toUnicode(0x58, 0, state.data(), buffer, 0, 0), 0);
    QCOMPARE(layout.toUnicode(0x58, 0, nullptr, buffer, 1, 0), 0);
}

void TestKeyboardLayouts::vkKeyScan_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("character");
    QTest::addColumn<int>("result");

    // The result packs the virtual key in the low byte and the needed modifiers in the high byte,
    // with the Mod values: 'B' is 0x0142, Shift (1) with 0x42; '\n' is 0x020D, Ctrl (2) with 0x0D;
    // German '@' is 0x0651, Ctrl and Alt (6) with 0x51, the key the AltGr q row types it with;
    // 0xFFFF means no key.
    QTest::newRow("us a") << "us" << "a" << 0x0041;
    QTest::newRow("us B") << "us" << "B" << 0x0142;
    QTest::newRow("us !") << "us" << "!" << 0x0131;
    QTest::newRow("us space") << "us" << " " << 0x0020;
    // Where two keys type the character, the main-block key wins over the keypad one.
    QTest::newRow("us slash, main key before keypad") << "us" << "/" << 0x00BF;
    QTest::newRow("us 0, main key before keypad") << "us" << "0" << 0x0030;
    QTest::newRow("us newline") << "us" << "\n" << 0x020D;
    QTest::newRow("us carriage return") << "us" << "\r" << 0x000D;
    QTest::newRow("us tab") << "us" << "\t" << 0x0009;
    QTest::newRow("us escape") << "us" << "\x1b" << 0x001B;
    QTest::newRow("us control-c") << "us" << "\x03" << 0x0243;
    QTest::newRow("us euro has no key") << "us" << QStringLiteral("\u20AC") << 0xFFFF;
    QTest::newRow("us e acute has no key") << "us" << QStringLiteral("\u00E9") << 0xFFFF;
    QTest::newRow("de @") << "de" << "@" << 0x0651;
    QTest::newRow("de |") << "de" << "|" << 0x06E2;
    QTest::newRow("de y") << "de" << "y" << 0x0059;
}

void TestKeyboardLayouts::vkKeyScan()
{
    QFETCH(QString, layout);
    QFETCH(QString, character);
    QFETCH(int, result);
    auto keyboardLayout = makeLayout(layout);
    // Only the first UTF-16 unit of the row's character is passed.
    QCOMPARE(int(keyboardLayout->vkKeyScan(char16_t(character.at(0).unicode()))), result);
}

void TestKeyboardLayouts::scanCodes_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<quint32>("vk");

    QTest::newRow("us escape") << "us" << 0x01u << 0x1Bu;
    QTest::newRow("us y") << "us" << 0x15u << 0x59u;
    QTest::newRow("us a") << "us" << 0x1Eu << 0x41u;
    QTest::newRow("us minus") << "us" << 0x0Cu << 0xBDu;
    QTest::newRow("us keypad 7") << "us" << 0x47u << 0x67u;
    QTest::newRow("us 102nd") << "us" << 0x56u << 0xE2u;
    QTest::newRow("us F12") << "us" << 0x58u << 0x7Bu;
    // Scan codes past the table give 0.
    QTest::newRow("us beyond the block") << "us" << 0x59u << 0u;
    // The same scan code 0x15 gives 0x59 on the US layout and 0x5A on the German one.
    QTest::newRow("de z") << "de" << 0x15u << 0x5Au;
    QTest::newRow("de y") << "de" << 0x2Cu << 0x59u;
    QTest::newRow("de sharp s") << "de" << 0x0Cu << 0xDBu;
    QTest::newRow("de o umlaut") << "de" << 0x27u << 0xC0u;
    QTest::newRow("de a") << "de" << 0x1Eu << 0x41u;
}

void TestKeyboardLayouts::scanCodes()
{
    QFETCH(QString, layout);
    QFETCH(quint32, scanCode);
    QFETCH(quint32, vk);
    auto keyboardLayout = makeLayout(layout);
    QCOMPARE(keyboardLayout->virtualKeyForScanCode(scanCode), vk);
    // Every mapped key must map to a scan code that gives the same key back; 0 has no key to map
    // back.
    if (vk)
        QCOMPARE(keyboardLayout->virtualKeyForScanCode(keyboardLayout->scanCodeForVirtualKey(vk)), vk);
}

void TestKeyboardLayouts::scripted()
{
    platform::ScriptedKeyboardLayout layout;
    // Entries are set per key and modifier, and any combination without an entry produces nothing.
    layout.setDeadKey(0xDF, platform::ScriptedKeyboardLayout::NoModifier);
    layout.setText(0xE2, platform::ScriptedKeyboardLayout::Control, QStringLiteral("\x03"));
    layout.setText(0xE2, platform::ScriptedKeyboardLayout::NoModifier, QStringLiteral("abc"));
    layout.setKeyScan(u'x', 0x0158);
    int count = 0;
    translate(layout, 0xDF, None, &count);
    QCOMPARE(count, -1);
    // Only the left Ctrl entry is set here, yet it matches the Control entry, so side-specific
    // keys count as their modifier.
    QCOMPARE(translate(layout, 0xE2, Ctrl | LeftRight, &count), QStringLiteral("\x03"));
    QCOMPARE(translate(layout, 0xE2, None, &count), QStringLiteral("abc"));
    QCOMPARE(translate(layout, 0xE2, Shift, &count), QString());
    QCOMPARE(count, 0);
    // Each of the four toUnicode calls is recorded in order with the modifiers the layout read
    // from the state, the second being the Ctrl one.
    QCOMPARE(layout.calls().size(), 4);
    QCOMPARE(layout.calls()[1].modifiers, int(platform::ScriptedKeyboardLayout::Control));
    QCOMPARE(int(layout.vkKeyScan(u'x')), 0x0158);
    // A character without setKeyScan gives 0xFFFF.
    QCOMPARE(int(layout.vkKeyScan(u'y')), 0xFFFF);
}

void TestKeyboardLayouts::systemState()
{
    platform::SystemKeyboardState state;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    state.setModifierSource([&modifiers] { return modifiers; });

    // Lock keys toggle on presses, not on repeats or releases.
    state.noteKeyMessage(0x14, 0x003A0001);
    QVERIFY(state.isToggled(0x14));
    state.noteKeyMessage(0x14, 0x403A0001);
    state.noteKeyMessage(0x14, 0xC03A0001);
    QVERIFY(state.isToggled(0x14));
    state.noteKeyMessage(0x14, 0x003A0001);
    QVERIFY(!state.isToggled(0x14));

    // Right Control tracked from its extended key message.
    modifiers = Qt::ControlModifier;
    // Bit 24 on scan code 0x1D makes this the right key: the generic Control and 0xA3 read as
    // down, the left 0xA2 not.
    state.noteKeyMessage(0x11, 0x011D0001);
    QVERIFY(state.isKeyDown(0x11));
    QVERIFY(state.isKeyDown(0xA3));
    QVERIFY(!state.isKeyDown(0xA2));
    state.noteKeyMessage(0x11, 0xC11D0001);
    // Held without a press we saw (it began in another window): the left key.
    QVERIFY(state.isKeyDown(0xA2));
    QVERIFY(!state.isKeyDown(0xA3));
    // Released while we were not looking: the system's modifiers decide.
    state.noteKeyMessage(0x10, 0x00360001); // right shift by its scan code
    // The modifier source overrules the noted press: with no Shift reported both the generic and
    // right keys read up, and once Shift is reported the right key, from scan code 0x36, reads
    // down rather than the left.
    modifiers = Qt::NoModifier;
    QVERIFY(!state.isKeyDown(0x10));
    QVERIFY(!state.isKeyDown(0xA1));
    modifiers = Qt::ShiftModifier;
    QVERIFY(state.isKeyDown(0xA1));
    QVERIFY(!state.isKeyDown(0xA0));

    // Ordinary keys follow their press and release messages directly.
    state.noteKeyMessage(0x41, 0x001E0001);
    QVERIFY(state.isKeyDown(0x41));
    state.noteKeyMessage(0x41, 0xC01E0001);
    QVERIFY(!state.isKeyDown(0x41));
    state.noteKeyMessage(0x1234, 0x001E0001); // out of range: ignored

    state.setCurrentLayout(std::make_unique<platform::GermanLayout>());
    QCOMPARE(state.currentLayout().name(), QStringLiteral("00000407"));
    // A null layout leaves the previous one in place, so currentLayout keeps returning the German
    // one.
    state.setCurrentLayout(nullptr);
    QCOMPARE(state.currentLayout().name(), QStringLiteral("00000407"));
}

OSPRAY_TEST_GUILESS_MAIN(TestKeyboardLayouts)
#include "tst_keyboardlayouts.moc"
