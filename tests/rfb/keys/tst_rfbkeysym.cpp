/*
 * Drives RfbKeySym with pairs of a virtual key and Windows-style key data, and checks the
 * key-symbol events it hands its listener. Each test builds a Rig: a scripted or German layout
 * behind a fake keyboard state, a recorder for the events and a sink for the log lines. take()
 * drains the recorder, so each step is checked on its own output. The cases cover the fixed
 * virtual-key table, left and right modifiers told apart by the extended bit, control characters,
 * AltGr, dead keys, focus loss and restoration, and logging.
 */
#include "TestMain.h"

#include "platform/keyboard/FakeKeyboardState.h"
#include "platform/keyboard/GermanLayout.h"
#include "platform/keyboard/ScriptedKeyboardLayout.h"
#include "rfb/keys/LogWriter.h"
#include "rfb/keys/RfbKeySym.h"
#include "rfb/keys/RfbKeySymListener.h"
#include "rfb/keys/VirtualKeyTable.h"

#include <memory>

using platform::ScriptedKeyboardLayout;

namespace {

// Key-data bits: bit 31 marks a release and bit 24 an extended key, for example right Control. A
// press is the absence of bit 31.
constexpr quint32 Press = 0;
constexpr quint32 Release = 1u << 31;
constexpr quint32 Extended = 1u << 24;

// One event sent to the listener. Tests compare these through describe(), so a failing QCOMPARE
// prints both sequences as text.
struct KeySym
{
    quint32 keySym;
    bool down;
    bool operator==(const KeySym &o) const { return keySym == o.keySym && down == o.down; }
};
using KeySyms = QVector<KeySym>;

struct KeyEvent
{
    quint32 virtualKey;
    quint32 keyData;
};
using KeyEvents = QVector<KeyEvent>;

// Builds a press of keySym; u() below builds its release.
KeySym d(quint32 keySym)
{
    return {keySym, true};
}
KeySym u(quint32 keySym)
{
    return {keySym, false};
}

class Recorder : public RfbKeySymListener
{
public:
    void keySymEvent(quint32 keySym, bool down) override { received.append({keySym, down}); }
    KeySyms received;
};

// Log sink that keeps each line whose level number is at most maxLevel.
class Lines : public LogWriter::Sink
{
public:
    bool acceptsLevel(int level) const override { return level <= maxLevel; }
    void write(int level, const QString &text) override
    {
        Q_UNUSED(level);
        lines.append(text);
    }
    // Debug is the default, so logLines() sees the per-event lines until it lowers this to Info.
    int maxLevel = LogWriter::Debug;
    QStringList lines;
};

// A mapper over a scripted layout and a fake keyboard.
struct Rig
{
    // The keyboard reads the given layout, or the scripted one when none is given. The members are
    // built in the order they are declared, so scripted, recorder and logWriter all exist before
    // keyboard and mapper take their addresses.
    explicit Rig(platform::KeyboardLayout *layout = nullptr)
        : keyboard(layout ? layout : &scripted), mapper(&recorder, &logWriter, &keyboard)
    {
    }
    void run(const KeyEvents &events)
    {
        for (const KeyEvent &event : events)
            mapper.processKeyEvent(event.virtualKey, event.keyData);
    }
    // Hands back everything recorded so far and empties the recorder, so the next check sees only
    // new events.
    KeySyms take()
    {
        KeySyms result = recorder.received;
        recorder.received.clear();
        return result;
    }

    ScriptedKeyboardLayout scripted;
    Recorder recorder;
    Lines lines;
    LogWriter logWriter{&lines};
    platform::FakeKeyboardState keyboard;
    RfbKeySym mapper;
};

// Writes each event as lower-case hex plus d or u, for example {0xFFE3, down} as "ffe3d", joined
// by spaces.
QString describe(const KeySyms &keySyms)
{
    QStringList parts;
    for (const KeySym &k : keySyms)
        parts << QStringLiteral("%1%2").arg(k.keySym, 0, 16).arg(k.down ? "d" : "u");
    return parts.join(QLatin1Char(' '));
}

// The table as its rows are written out: 124 keys, then 13 repeats.
QVector<QPair<quint32, quint32>> expectedTable()
{
    QVector<QPair<quint32, quint32>> rows = {
        {0xA0, 0xFFE1}, {0xA1, 0xFFE2}, {0x10, 0xFFE1}, {0xA2, 0xFFE3}, {0xA3, 0xFFE4}, {0x11, 0xFFE3},
        {0xA4, 0xFFE9}, {0xA5, 0xFFEA}, {0x12, 0xFFE9}, {0x25, 0xFF51}, {0x26, 0xFF52}, {0x27, 0xFF53},
        {0x28, 0xFF54}, {0x09, 0xFF09}, {0x08, 0xFF08}, {0x0D, 0xFF0D}, {0x2B, 0xFF62}, {0x13, 0xFF13},
        {0x1B, 0xFF1B}, {0x0C, 0xFF0B}, {0x2E, 0xFFFF}, {0x24, 0xFF50}, {0x21, 0xFF55}, {0x22, 0xFF56},
        {0x23, 0xFF57}, {0x29, 0xFF60}, {0x2C, 0xFF61}, {0x2D, 0xFF63}, {0x2F, 0xFF6A}, {0x03, 0xFF6B},
        {0x20, 0x0020},
    };
    // Keypad operators: 0x6A to 0x6F become 0xFFAA to 0xFFAF.
    for (quint32 i = 0; i < 6; ++i)
        rows.append({0x6A + i, 0xFFAA + i});
    // Keypad digits: 0x60 to 0x69 become 0xFFB0 to 0xFFB9.
    for (quint32 i = 0; i < 10; ++i)
        rows.append({0x60 + i, 0xFFB0 + i});
    // Function keys: 0x70 to 0x87 become 0xFFBE to 0xFFD5, 24 keys in all.
    for (quint32 i = 0; i < 24; ++i)
        rows.append({0x70 + i, 0xFFBE + i});
    rows += {{0x5B, 0xFFEB}, {0x5C, 0xFFEC}, {0x5D, 0xFF67}, {0x90, 0xFF7F}, {0x91, 0xFF14}, {0x14, 0xFFE5}};
    // Digits and capital letters map to their own ASCII codes.
    for (quint32 i = 0; i < 10; ++i)
        rows.append({0x30 + i, 0x30 + i});
    for (quint32 i = 0; i < 26; ++i)
        rows.append({0x41 + i, 0x41 + i});
    rows += {{0xBC, 0x2C}, {0xBE, 0x2E}, {0xBF, 0x2F}, {0xBA, 0x3B}, {0xDE, 0x27}, {0xDB, 0x5B},
             {0xDD, 0x5D}, {0xDC, 0x5C}, {0xC0, 0x60}, {0xBD, 0x2D}, {0xBB, 0x3D}};
    // The 13 repeats give the same symbols as their earlier rows.
    rows += {{0x09, 0xFF09}, {0x25, 0xFF51}, {0x26, 0xFF52}, {0x27, 0xFF53}, {0x28, 0xFF54},
             {0x24, 0xFF50}, {0x21, 0xFF55}, {0x22, 0xFF56}, {0x23, 0xFF57}, {0x0C, 0xFF0B},
             {0x2D, 0xFF63}, {0x2E, 0xFFFF}, {0x03, 0xFF6B}};
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(KeySyms)
Q_DECLARE_METATYPE(KeyEvents)

class TestRfbKeySym : public QObject
{
    Q_OBJECT

private slots:
    void tableRows();
    void everyTableKey_data();
    void everyTableKey();
    void keyEvents_data();
    void keyEvents();
    void germanAltGr();
    void virtualKeyAbove255();
    void deadKeyDropsNextCharacter();
    void focusLossClearsDeadKey();
    void retryWithoutControlAndAlt();
    void focusLoss_data();
    void focusLoss();
    void focusRestoration_data();
    void focusRestoration();
    void logLines();
    void logWriterWithoutSink();
};

// Checks every row in order, repeats included, so the layout of the table is checked as well as
// its lookups.
void TestRfbKeySym::tableRows()
{
    const auto expected = expectedTable();
    QCOMPARE(expected.size(), 137);
    QCOMPARE(rfbkeys::kVirtualKeyTableSize, 137);
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(rfbkeys::kVirtualKeyTable[i].virtualKey, expected[i].first);
        QCOMPARE(rfbkeys::kVirtualKeyTable[i].keySym, expected[i].second);
    }
}

void TestRfbKeySym::everyTableKey_data()
{
    QTest::addColumn<quint32>("virtualKey");
    QTest::addColumn<quint32>("keySym");
    QSet<quint32> seen;
    for (const auto &row : expectedTable()) {
        if (seen.contains(row.first))
            continue; // the first row of a key wins
        seen.insert(row.first);
        QTest::addRow("vk %02x", row.first) << row.first << row.second;
    }
    // The 13 repeats add no key: 137 rows hold 124 distinct virtual keys.
    QCOMPARE(seen.size(), 124);
}

void TestRfbKeySym::everyTableKey()
{
    QFETCH(quint32, virtualKey);
    QFETCH(quint32, keySym);
    Rig rig;
    // No extended bit, so a generic key such as 0x11 takes its own row (left Control 0xFFE3), not
    // a right-side symbol.
    rig.run({{virtualKey, Press}, {virtualKey, Release}});
    QCOMPARE(describe(rig.take()), describe({d(keySym), u(keySym)}));
    QVERIFY(rig.scripted.calls().isEmpty()); // table keys never reach the layout
}

// Each row scripts what the layout returns for key 0xE2 under the given modifiers, feeds the
// events, and expects exactly the listed symbols.
void TestRfbKeySym::keyEvents_data()
{
    QTest::addColumn<KeyEvents>("events");
    QTest::addColumn<QString>("scriptedText"); // what the scripted layout gives for key 0xE2
    QTest::addColumn<int>("scriptedModifiers");
    QTest::addColumn<bool>("scrollLock");
    QTest::addColumn<KeySyms>("expected");

    const int none = ScriptedKeyboardLayout::NoModifier;
    const int ctrl = ScriptedKeyboardLayout::Control;
    const int shift = ScriptedKeyboardLayout::Shift;
    const int alt = ScriptedKeyboardLayout::Alt;

    QTest::newRow("right control") << KeyEvents{{0x11, Press | Extended}} << QString() << none << false
                                   << KeySyms{d(0xFFE4)};
    QTest::newRow("left control") << KeyEvents{{0x11, Press}} << QString() << none << false << KeySyms{d(0xFFE3)};
    QTest::newRow("right shift by extended bit") << KeyEvents{{0x10, Press | Extended}} << QString() << none << false
                                                 << KeySyms{d(0xFFE2)};
    QTest::newRow("right alt") << KeyEvents{{0x12, Press | Extended}, {0x12, Release | Extended}} << QString() << none
                               << false << KeySyms{d(0xFFEA), u(0xFFEA)};
    QTest::newRow("keypad enter") << KeyEvents{{0x0D, Press | Extended}} << QString() << none << false
                                  << KeySyms{d(0xFF8D)};
    QTest::newRow("main return") << KeyEvents{{0x0D, Press}} << QString() << none << false << KeySyms{d(0xFF0D)};
    QTest::newRow("letter a") << KeyEvents{{0x41, Press}} << QString() << none << false << KeySyms{d(0x41)};
    QTest::newRow("letter a with shift") << KeyEvents{{0x10, Press}, {0x41, Press}} << QString() << none << false
                                         << KeySyms{d(0xFFE1), d(0x41)};
    // With Control held, the layout's control character is shifted back to a printable one.
    // Without Shift, 3 and 26 gain 96 (0x63 'c', 0x7A 'z'). With Shift, 3 gains 64 (0x43 'C'). 0
    // and 27 gain 64 (0x40, 0x5B).
    QTest::newRow("ctrl + control character 3 gives +96")
        << KeyEvents{{0x11, Press}, {0xE2, Press}} << QStringLiteral("\x03") << ctrl << false
        << KeySyms{d(0xFFE3), d(0x63)};
    QTest::newRow("ctrl + shift + control character 3 gives +64")
        << KeyEvents{{0x11, Press}, {0x10, Press}, {0xE2, Press}} << QStringLiteral("\x03") << (ctrl | shift) << false
        << KeySyms{d(0xFFE3), d(0xFFE1), d(0x43)};
    QTest::newRow("ctrl + control character 27 gives +64")
        << KeyEvents{{0x11, Press}, {0xE2, Press}} << QStringLiteral("\x1b") << ctrl << false
        << KeySyms{d(0xFFE3), d(0x5B)};
    QTest::newRow("ctrl + control character 0 gives +64")
        << KeyEvents{{0x11, Press}, {0xE2, Press}} << QString(QChar(0)) << ctrl << false
        << KeySyms{d(0xFFE3), d(0x40)};
    QTest::newRow("ctrl + control character 26 gives +96")
        << KeyEvents{{0x11, Press}, {0xE2, Release}} << QStringLiteral("\x1a") << ctrl << false
        << KeySyms{d(0xFFE3), u(0x7A)};
    // Without Control, the control character is not shifted and falls back to 0x01000000 plus the
    // code point.
    QTest::newRow("control character without ctrl") << KeyEvents{{0xE2, Press}} << QStringLiteral("\x03") << none
                                                    << false << KeySyms{d(0x01000003)};
    // A character made with Control and Alt held is wrapped: the held modifiers are released, the
    // character is pressed, and the modifiers are pressed again in the same order.
    QTest::newRow("altgr character: release, character, press")
        << KeyEvents{{0x11, Press}, {0x12, Press | Extended}, {0xE2, Press}} << QStringLiteral("|") << (ctrl | alt)
        << false << KeySyms{d(0xFFE3), d(0xFFEA), u(0xFFE3), u(0xFFEA), d(0x7C), d(0xFFE3), d(0xFFEA)};
    // Every held Control and Alt is released and pressed again, in the order left Control, right
    // Control, left Alt.
    QTest::newRow("altgr with both controls held")
        << KeyEvents{{0x11, Press}, {0x11, Press | Extended}, {0x12, Press}, {0xE2, Press}} << QStringLiteral("@")
        << (ctrl | alt) << false
        << KeySyms{d(0xFFE3), d(0xFFE4), d(0xFFE9), u(0xFFE3), u(0xFFE4), u(0xFFE9), d(0x40), d(0xFFE3), d(0xFFE4),
                   d(0xFFE9)};
    QTest::newRow("several characters") << KeyEvents{{0xE2, Press}} << QStringLiteral("ab") << none << false
                                        << KeySyms{d(0x61), d(0x62)};
    QTest::newRow("surrogate pair is one code point")
        << KeyEvents{{0xE2, Press}} << QString::fromUcs4(U"\U0001F600") << none << false << KeySyms{d(0x0101F600)};
    QTest::newRow("cyrillic character") << KeyEvents{{0xE2, Press}} << QStringLiteral("\u0416") << none << false
                                        << KeySyms{d(0x06F6)};
    QTest::newRow("key the layout does not know") << KeyEvents{{0xE2, Press}} << QString() << none << false
                                                  << KeySyms{};
    // With Scroll Lock toggled, Alt is sent as Meta: 0xFFE7 on the left and 0xFFE8 on the right
    // (0xA5). Other modifiers keep their symbols.
    QTest::newRow("left alt with scroll lock is meta") << KeyEvents{{0x12, Press}, {0x12, Release}} << QString() << none
                                                       << true << KeySyms{d(0xFFE7), u(0xFFE7)};
    QTest::newRow("right alt with scroll lock is meta") << KeyEvents{{0xA5, Press}} << QString() << none << true
                                                        << KeySyms{d(0xFFE8)};
    QTest::newRow("scroll lock leaves other keys") << KeyEvents{{0x11, Press}} << QString() << none << true
                                                   << KeySyms{d(0xFFE3)};
}

void TestRfbKeySym::keyEvents()
{
    QFETCH(KeyEvents, events);
    QFETCH(QString, scriptedText);
    QFETCH(int, scriptedModifiers);
    QFETCH(bool, scrollLock);
    QFETCH(KeySyms, expected);

    Rig rig;
    // A null text leaves 0xE2 unscripted, which the unknown-key row relies on.
    if (!scriptedText.isNull())
        rig.scripted.setText(0xE2, scriptedModifiers, scriptedText);
    // 0x91 is the Scroll Lock virtual key (table symbol 0xFF14). Its toggled state selects the
    // Meta mapping.
    rig.keyboard.setToggled(0x91, scrollLock);
    rig.run(events);
    QCOMPARE(describe(rig.take()), describe(expected));
}

void TestRfbKeySym::germanAltGr()
{
    platform::GermanLayout german;
    Rig rig(&german);

    // 0xE2 on the German layout gives '<', with Shift '>', and with AltGr '|'.
    rig.run({{0xE2, Press}, {0xE2, Release}});
    QCOMPARE(describe(rig.take()), describe({d('<'), u('<')}));
    rig.run({{0x10, Press}, {0xE2, Press}, {0x10, Release}});
    QCOMPARE(describe(rig.take()), describe({d(0xFFE1), d('>'), u(0xFFE1)}));

    // Windows reports AltGr as left Control plus right (extended) Alt.
    rig.run({{0x11, Press}, {0x12, Press | Extended}});
    QCOMPARE(describe(rig.take()), describe({d(0xFFE3), d(0xFFEA)}));
    rig.run({{0xE2, Press}});
    QCOMPARE(describe(rig.take()),
             describe({u(0xFFE3), u(0xFFEA), d('|'), d(0xFFE3), d(0xFFEA)}));
    // The release of the AltGr character is wrapped the same way its press was.
    rig.run({{0xE2, Release}});
    QCOMPARE(describe(rig.take()),
             describe({u(0xFFE3), u(0xFFEA), u('|'), d(0xFFE3), d(0xFFEA)}));
    // Once the character key is up, releasing the modifiers sends plain ups with no wrapping.
    rig.run({{0x12, Release | Extended}, {0x11, Release}});
    QCOMPARE(describe(rig.take()), describe({u(0xFFEA), u(0xFFE3)}));
}

// Virtual keys from 0x100 up, including the largest 32-bit value, send nothing and never reach the
// layout, even though the layout has text scripted for them.
void TestRfbKeySym::virtualKeyAbove255()
{
    Rig rig;
    for (quint32 key : {0x100u, 0x1A0u, 0xFFFFFFFFu})
        rig.scripted.setText(key, ScriptedKeyboardLayout::NoModifier, QStringLiteral("x"));
    rig.run({{0x100, Press}, {0x1A0, Press}, {0x1A0, Release}, {0xFFFFFFFFu, Press}});
    QVERIFY(rig.take().isEmpty());
    QVERIFY(rig.scripted.calls().isEmpty());
    // Nothing was recorded as held either: a focus loss releases nothing.
    rig.mapper.processFocusLoss();
    QVERIFY(rig.take().isEmpty());
}

// 0xDF is scripted as a dead key. 0xE3 yields two characters, and 0xE2 yields one.
void TestRfbKeySym::deadKeyDropsNextCharacter()
{
    Rig rig;
    rig.scripted.setDeadKey(0xDF);
    rig.scripted.setText(0xE2, ScriptedKeyboardLayout::NoModifier, QStringLiteral("e"));
    rig.scripted.setText(0xE3, ScriptedKeyboardLayout::NoModifier, QStringLiteral("^x"));

    rig.run({{0xDF, Press}, {0xDF, Release}});
    QVERIFY(rig.take().isEmpty());
    QVERIFY(rig.mapper.deadKeyPending());

    rig.run({{0xE2, Press}});
    QVERIFY(rig.take().isEmpty()); // the press that uses up the dead key is dropped
    QVERIFY(!rig.mapper.deadKeyPending());

    rig.run({{0xE2, Press}});
    QCOMPARE(describe(rig.take()), describe({d('e')})); // the one after it is sent

    // Several characters after a dead key are sent, and end the wait as well.
    rig.run({{0xDF, Press}, {0xE3, Press}, {0xE2, Press}});
    QCOMPARE(describe(rig.take()), describe({d('^'), d('x'), d('e')}));
    QVERIFY(!rig.mapper.deadKeyPending());
}

// Without the focus loss, this 0xE2 press would be the one the pending dead key drops.
void TestRfbKeySym::focusLossClearsDeadKey()
{
    Rig rig;
    rig.scripted.setDeadKey(0xDF);
    rig.scripted.setText(0xE2, ScriptedKeyboardLayout::NoModifier, QStringLiteral("e"));
    rig.run({{0xDF, Press}});
    QVERIFY(rig.mapper.deadKeyPending());
    rig.mapper.processFocusLoss();
    QVERIFY(!rig.mapper.deadKeyPending());
    rig.run({{0xE2, Press}});
    QCOMPARE(describe(rig.take()), describe({d('e')}));
}

// 0x14 is Caps Lock. Its toggled state reaches the layout as capsToggled. Only NoModifier text is
// scripted, so the Ctrl+Alt lookup finds nothing.
void TestRfbKeySym::retryWithoutControlAndAlt()
{
    Rig rig;
    rig.keyboard.setToggled(0x14, true);
    rig.scripted.setText(0xE2, ScriptedKeyboardLayout::NoModifier, QStringLiteral("x"));
    // 0x11 and 0x12 without the extended bit are left Control (0xFFE3) and left Alt (0xFFE9).
    rig.run({{0x11, Press}, {0x12, Press}, {0xE2, Press}});
    // Nothing with Ctrl+Alt: the retry without them gives one character,
    // sent as it is, without the AltGr release and press.
    QCOMPARE(describe(rig.take()), describe({d(0xFFE3), d(0xFFE9), d('x')}));
    const auto calls = rig.scripted.calls();
    QCOMPARE(calls.size(), 2); // with the modifiers, then once without
    QCOMPARE(calls[0].modifiers, int(ScriptedKeyboardLayout::Control | ScriptedKeyboardLayout::Alt));
    QCOMPARE(calls[1].modifiers, int(ScriptedKeyboardLayout::NoModifier));
    QVERIFY(calls[0].capsToggled);

    // Two characters from the retry are not sent.
    rig.scripted.setText(0xE2, ScriptedKeyboardLayout::NoModifier, QStringLiteral("xy"));
    // Control and Alt are still held from before, so this press adds no modifier events either.
    rig.run({{0xE2, Press}});
    QVERIFY(rig.take().isEmpty());
}

// Each row holds keys, then expects the releases a focus loss sends.
void TestRfbKeySym::focusLoss_data()
{
    QTest::addColumn<KeyEvents>("held");
    QTest::addColumn<bool>("scrollLock");
    QTest::addColumn<KeySyms>("expected");

    QTest::newRow("nothing held") << KeyEvents{} << false << KeySyms{};
    QTest::newRow("left shift and right alt") << KeyEvents{{0x10, Press}, {0x12, Press | Extended}} << false
                                              << KeySyms{u(0xFFEA), u(0xFFE1)};
    // Releases follow a fixed order whatever the press order: left and right Control, left and
    // right Alt, left and right Shift, then 0xFFEB and 0xFFEC. The held letter 0x41 is not
    // released.
    QTest::newRow("every modifier, fixed order")
        << KeyEvents{{0x5C, Press}, {0x5B, Press}, {0xA1, Press}, {0xA0, Press}, {0xA5, Press},
                     {0xA4, Press}, {0xA3, Press}, {0xA2, Press}, {0x41, Press}}
        << false
        << KeySyms{u(0xFFE3), u(0xFFE4), u(0xFFE9), u(0xFFEA), u(0xFFE1), u(0xFFE2), u(0xFFEB), u(0xFFEC)};
    // Alt was pressed with Scroll Lock off, but Scroll Lock is toggled before the focus loss, so
    // the release goes out as Meta 0xFFE7.
    QTest::newRow("alt as meta with scroll lock") << KeyEvents{{0x12, Press}} << true << KeySyms{u(0xFFE7)};
    QTest::newRow("released keys are not released again")
        << KeyEvents{{0x11, Press}, {0x11, Release}, {0x10, Press}} << false << KeySyms{u(0xFFE1)};
}

void TestRfbKeySym::focusLoss()
{
    QFETCH(KeyEvents, held);
    QFETCH(bool, scrollLock);
    QFETCH(KeySyms, expected);

    Rig rig;
    rig.run(held);
    rig.take();
    // Set after the key presses, so a row's Scroll Lock state applies only to the focus loss.
    rig.keyboard.setToggled(0x91, scrollLock);
    rig.mapper.processFocusLoss();
    QCOMPARE(describe(rig.take()), describe(expected));
    // After a focus loss, none of the eight side-specific modifier keys counts as held.
    for (quint32 key : {0xA0u, 0xA1u, 0xA2u, 0xA3u, 0xA4u, 0xA5u, 0x5Bu, 0x5Cu})
        QVERIFY(!rig.mapper.isHeld(key));
    rig.mapper.processFocusLoss();
    QVERIFY(rig.take().isEmpty()); // once only
}

// downNow lists the keys the fake keyboard reports as down when focus returns. The mapper syncs
// its held modifiers to that report.
void TestRfbKeySym::focusRestoration_data()
{
    QTest::addColumn<KeyEvents>("held");
    QTest::addColumn<QVector<quint32>>("downNow");
    QTest::addColumn<KeySyms>("expected");

    QTest::newRow("nothing") << KeyEvents{} << QVector<quint32>{} << KeySyms{};
    // Generic 0x11 down is first sent as left Control. Then right Control (0xA3) is pressed and
    // left Control released, because 0xA2 is not down.
    QTest::newRow("right control only: left pressed and corrected")
        << KeyEvents{} << QVector<quint32>{0x11, 0xA3} << KeySyms{d(0xFFE3), d(0xFFE4), u(0xFFE3)};
    QTest::newRow("left alt") << KeyEvents{} << QVector<quint32>{0x12, 0xA4} << KeySyms{d(0xFFE9)};
    // Alt is settled first (left pressed, then right pressed and left released), then Shift, where
    // left Shift 0xA0 is down.
    QTest::newRow("left shift and right alt")
        << KeyEvents{} << QVector<quint32>{0x12, 0xA5, 0x10, 0xA0}
        << KeySyms{d(0xFFE9), d(0xFFEA), u(0xFFE9), d(0xFFE1)};
    // A modifier held before the focus loss but no longer down is released. One that is still down
    // (next row) sends nothing.
    QTest::newRow("held shift released meanwhile") << KeyEvents{{0x10, Press}} << QVector<quint32>{}
                                                   << KeySyms{u(0xFFE1)};
    QTest::newRow("held control still down") << KeyEvents{{0x11, Press}} << QVector<quint32>{0x11, 0xA2} << KeySyms{};
}

void TestRfbKeySym::focusRestoration()
{
    QFETCH(KeyEvents, held);
    QFETCH(QVector<quint32>, downNow);
    QFETCH(KeySyms, expected);

    Rig rig;
    rig.run(held);
    rig.take();
    for (quint32 key : downNow)
        rig.keyboard.setKeyDown(key, true);
    rig.mapper.processFocusRestoration();
    QCOMPARE(describe(rig.take()), describe(expected));
    // After restoration, each side key counts as held exactly when the fake keyboard reported it
    // down.
    for (quint32 key : {0xA0u, 0xA1u, 0xA2u, 0xA3u, 0xA4u, 0xA5u})
        QCOMPARE(rig.mapper.isHeld(key), downNow.contains(key));
}

void TestRfbKeySym::logLines()
{
    Rig rig;
    // 0x1000000 in the first log line is the Extended bit. It turns generic 0x11 into right
    // Control 0xFFE4.
    rig.run({{0x11, Press | Extended}});
    QCOMPARE(rig.lines.lines,
             QStringList({QStringLiteral("processKeyEvent() function called: virtKey = 0x0011, addKeyData = 0x1000000"),
                          QStringLiteral("down = 1"),
                          QStringLiteral("ctrl = 0, alt = 0, shift = 0, caps toggled = 0"),
                          QStringLiteral("The key has been mapped to the 0xffe4 rfb symbol")}));
    rig.lines.lines.clear();
    // None of the processing lines passes at Info, so each of them is written at a level number
    // above Info.
    rig.lines.maxLevel = LogWriter::Info;
    rig.run({{0x41, Press}});
    QVERIFY(rig.lines.lines.isEmpty());
}

// A LogWriter without a sink, and a null LogWriter, both still let the key symbols through to the
// listener.
void TestRfbKeySym::logWriterWithoutSink()
{
    Recorder recorder;
    platform::ScriptedKeyboardLayout layout;
    platform::FakeKeyboardState keyboard(&layout);
    LogWriter logWriter;
    RfbKeySym mapper(&recorder, &logWriter, &keyboard);
    mapper.processKeyEvent(0x41, Press);
    RfbKeySym withoutLog(&recorder, nullptr, &keyboard);
    withoutLog.processKeyEvent(0x41, Release);
    QCOMPARE(describe(recorder.received), describe({d(0x41), u(0x41)}));
}

OSPRAY_TEST_GUILESS_MAIN(TestRfbKeySym)
#include "tst_rfbkeysym.moc"
