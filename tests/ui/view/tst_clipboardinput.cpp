// The clipboard both ways and "Send Clipboard As Keys": the key list built
// from text, the bridge with its echo guard, and typing in slices.
#include "LogCapture.h"
#include "TestMain.h"
#include "ViewTestSupport.h"

#include "platform/clipboard/FakeClipboard.h"
#include "platform/clipboard/QtClipboard.h"
#include "platform/keyboard/FakeKeyboardGrab.h"
#include "platform/keyboard/GermanLayout.h"
#include "platform/keyboard/SystemKeyboardState.h"
#include "ui/view/ClipboardBridge.h"
#include "ui/view/ClipboardKeySender.h"
#include "ui/view/ClipboardKeySequence.h"
#include "ui/view/SkvViewWidget.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace SkvViewer;
using namespace viewtest;

// Registered so that KeySequence can be a column in keySequence_data.
Q_DECLARE_METATYPE(SkvViewer::KeySequence)

namespace {

KeySequence typed(std::initializer_list<std::pair<int, int>> keys)
{
    // (virtual key, shift flags) per character
    KeySequence out;
    for (const auto &k : keys) {
        if (k.second & 1)
            out.append({0x10, true});
        if (k.second & 2)
            out.append({0x11, true});
        out.append({k.first, true});
        out.append({k.first, false});
        if (k.second & 2)
            out.append({0x11, false});
        if (k.second & 1)
            out.append({0x10, false});
    }
    return out;
}

} // namespace

namespace SkvViewer {
// Declared in SkvViewer, beside KeySequence, so QCOMPARE finds it by argument-dependent lookup;
// each entry prints as its hex key followed by d or u.
inline char *toString(const KeySequence &keys)
{
    QStringList parts;
    for (const KeySequenceEntry &k : keys)
        parts << QStringLiteral("%1%2").arg(k.virtualKey, 0, 16).arg(k.down ? QLatin1Char('d') : QLatin1Char('u'));
    return qstrdup(parts.join(QLatin1Char(' ')).toUtf8().constData());
}
} // namespace SkvViewer

class TestClipboardInput : public QObject
{
    Q_OBJECT

private slots:
    void keySequence_data();
    void keySequence();
    void keySequenceIsCapped();

    void localChangeGoesOut_data();
    void localChangeGoesOut();
    void nonTextEmptiesRemoteClipboard();
    void remoteTextIsNotEchoed();
    void systemClipboardBothWays();

    void typingInSlices();
    void typedTextUsesOneLayout();
};

void TestClipboardInput::keySequence_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typeable");
    QTest::addColumn<KeySequence>("expected");
    QTest::newRow("empty") << QString() << true << KeySequence{};
    // Lowercase a maps to key 65 alone, while uppercase B is 66 wrapped in 16, the same wrapping
    // typed produces for flag 1.
    QTest::newRow("a then B") << QStringLiteral("aB") << true
                              << KeySequence{{65, true}, {65, false}, {16, true}, {66, true}, {66, false}, {16, false}};
    // CRLF, LF and CR each become one press of 0x0D, so CRLF is not typed twice.
    QTest::newRow("line breaks are Return") << QStringLiteral("a\r\nb\nc\rd") << true
                                            << typed({{'A', 0}, {0x0D, 0}, {'B', 0}, {0x0D, 0}, {'C', 0}, {0x0D, 0},
                                                      {'D', 0}});
    QTest::newRow("tab and punctuation") << QStringLiteral("\t?/") << true
                                         << typed({{0x09, 0}, {0xBF, 1}, {0xBF, 0}});
    // Code point 1 becomes 'A' wrapped in 0x11.
    QTest::newRow("control character") << QStringLiteral("\x01") << true << typed({{'A', 2}});
    // A text containing any untypeable character yields false and an empty list, not a partial
    // one.
    QTest::newRow("no key for the euro sign") << QStringLiteral("ab\u20AC") << false << KeySequence{};
}

void TestClipboardInput::keySequence()
{
    QFETCH(QString, text);
    QFETCH(bool, typeable);
    QFETCH(KeySequence, expected);
    testsupport::LogCapture log;
    // Seeded with a stale entry that every row expects to disappear, so build replaces the output
    // list rather than appending to it.
    KeySequence keys{{1, true}};
    QCOMPARE(ClipboardKeySequence::build(text, keys), typeable);
    QCOMPARE(keys, expected);
    if (!typeable) {
        // The failure log gives the zero-based position of the untypeable character and the text
        // length, 2 of 3 for "ab€", but never the character itself.
        QVERIFY(log.contains(QStringLiteral("position 2 of 3")));
        QVERIFY(!log.all().contains(QChar(0x20AC)));
    }
}

void TestClipboardInput::keySequenceIsCapped()
{
    KeySequence keys;
    QVERIFY(ClipboardKeySequence::build(QString(70000, QLatin1Char('a')), keys));
    // The 70000 characters are cut to kMaxUnits, and each one gives one press and one release.
    QCOMPARE(keys.size(), ClipboardKeySequence::kMaxUnits * 2);
    // A character past the cap that has no key does not matter.
    QVERIFY(ClipboardKeySequence::build(QString(65536, QLatin1Char('a')) + QChar(0x20AC), keys));
}

void TestClipboardInput::localChangeGoesOut_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<bool>("typeable");
    QTest::newRow("ascii") << QStringLiteral("hello") << QByteArray("hello") << true;
    // Non-ASCII text goes out as UTF-8 but has no key list, so clipboardKeysAvailable carries
    // false.
    QTest::newRow("utf-8") << QStringLiteral("gr\u00FC\u00DF \u2713") << QByteArray("gr\xC3\xBC\xC3\x9F \xE2\x9C\x93")
                           << false;
    // Only the first 65536 UTF-16 units are sent; the two extra characters are dropped, and the
    // text stays typeable.
    QTest::newRow("cut at 65536 units") << QString(65536, QLatin1Char('x')) + QStringLiteral("yz")
                                        << QByteArray(65536, 'x') << true;
}

void TestClipboardInput::localChangeGoesOut()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, utf8);
    QFETCH(bool, typeable);
    platform::FakeClipboard clipboard;
    ClipboardBridge bridge(&clipboard);
    Sent sent(&bridge, &ClipboardBridge::sendMessage);
    QSignalSpy available(&bridge, &ClipboardBridge::clipboardKeysAvailable);
    testsupport::LogCapture log;
    clipboard.copyFromOtherProgram(text);
    // The checks follow directly, so the fake clipboard's change reaches the bridge within the
    // copy call.
    QCOMPARE(sent.cutTexts(), QList<QByteArray>{utf8});
    QCOMPARE(available.count(), 1);
    QCOMPARE(available.at(0).at(0).toBool(), typeable);
    QCOMPARE(bridge.keySequence().isEmpty(), !typeable);
    // Contents never reach the log, only their length.
    QVERIFY(!log.all().contains(text.left(5)));
    // The logged length is the full size of the text before any cut, 65538 for the last row.
    QVERIFY(log.contains(QStringLiteral("%1 UTF-16 units").arg(text.size())));
}

void TestClipboardInput::nonTextEmptiesRemoteClipboard()
{
    platform::FakeClipboard clipboard;
    ClipboardBridge bridge(&clipboard);
    Sent sent(&bridge, &ClipboardBridge::sendMessage);
    QSignalSpy available(&bridge, &ClipboardBridge::clipboardKeysAvailable);
    clipboard.copyFromOtherProgram(QStringLiteral("abc"));
    QVERIFY(!bridge.keySequence().isEmpty());
    // A non-text copy sends an empty cut text and drops the key list.
    clipboard.copyNonText();
    QCOMPARE(sent.cutTexts(), (QList<QByteArray>{"abc", ""}));
    QVERIFY(bridge.keySequence().isEmpty());
    QCOMPARE(available.count(), 1); // the action keeps its state
    // No clipboard at all: nothing happens.
    clipboard.setAvailable(false);
    clipboard.copyFromOtherProgram(QStringLiteral("x"));
    // Still the two messages from before.
    QCOMPARE(sent.messages.size(), 2);
}

void TestClipboardInput::remoteTextIsNotEchoed()
{
    platform::FakeClipboard clipboard;
    ClipboardBridge bridge(&clipboard);
    Sent sent(&bridge, &ClipboardBridge::sendMessage);
    bridge.slotSetClipboardText(QStringLiteral("from the remote side"));
    QCOMPARE(clipboard.text(), QStringLiteral("from the remote side"));
    // The remote text is written to the clipboard exactly once.
    QCOMPARE(clipboard.setTextCalls(), 1);
    // The notification may also come later, from the event loop.
    bridge.slotClipboardChanged();
    // Neither the write nor the later notification is sent back to the server.
    QVERIFY(sent.messages.isEmpty());
    // A copy in another program is sent again, even of the same text.
    clipboard.copyFromOtherProgram(QStringLiteral("from the remote side"));
    // Only a change made elsewhere goes out, even though its text equals the remote text.
    QCOMPARE(sent.cutTexts(), QList<QByteArray>{"from the remote side"});
}

void TestClipboardInput::systemClipboardBothWays()
{
    // The real application clipboard, reached through Qt.
    platform::QtClipboard clipboard;
    QVERIFY(clipboard.isAvailable());
    ClipboardBridge bridge(&clipboard);
    Sent sent(&bridge, &ClipboardBridge::sendMessage);
    QGuiApplication::clipboard()->setText(QStringLiteral("local \u00E9"));
    // QTRY is needed because the system clipboard's change signal arrives through the event loop.
    QTRY_COMPARE(sent.cutTexts(), QList<QByteArray>{"local \xC3\xA9"});
    sent.clear();
    bridge.slotSetClipboardText(QStringLiteral("remote \u00E9"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("remote \u00E9"));
    // Lets any delayed change notification run before checking that nothing was echoed.
    QCoreApplication::processEvents();
    QVERIFY(sent.messages.isEmpty());
}

void TestClipboardInput::typingInSlices()
{
    QVector<QPair<quint32, quint32>> strokes;
    // Records each (key, data) stroke instead of sending it.
    ClipboardKeySender sender([&strokes](quint32 vk, quint32 data) { strokes.append({vk, data}); });
    QSignalSpy finished(&sender, &ClipboardKeySender::finished);
    KeySequence keys;
    // 500 characters give 1000 entries, one press and one release each.
    QVERIFY(ClipboardKeySequence::build(QString(500, QLatin1Char('q')), keys));
    // An empty list is refused.
    QVERIFY(!sender.start({}));
    QVERIFY(sender.start(keys));
    // Nothing is typed inside the call; a second list waits its turn.
    QVERIFY(strokes.isEmpty());
    QVERIFY(!sender.start(keys));
    QCoreApplication::processEvents();
    QVERIFY(strokes.size() > 0);
    // One pass of the event loop types some strokes but not all 1000, so the typing is spread over
    // several passes.
    QVERIFY(strokes.size() < keys.size());
    QVERIFY(finished.wait(5000));
    QCOMPARE(strokes.size(), keys.size());
    // The press of 'Q' carries data 0 and its release carries 0x80000000.
    QCOMPARE(strokes.at(0), qMakePair(quint32('Q'), 0u));
    QCOMPARE(strokes.at(1), qMakePair(quint32('Q'), 0x80000000u));
    QVERIFY(!sender.isTyping());
}

void TestClipboardInput::typedTextUsesOneLayout()
{
    // The local desktop types German; the text is still typed as US keys.
    platform::SystemKeyboardState keyboard;
    // German is the local layout; neither the built sequence nor the keysyms sent may depend on
    // it.
    keyboard.setCurrentLayout(std::make_unique<platform::GermanLayout>());
    keyboard.setModifierSource([] { return Qt::KeyboardModifiers(); });
    SkvViewWidget view(nullptr, &keyboard, std::make_unique<platform::FakeKeyboardGrab>());
    // Marks the view as connected, as in the window's connected state.
    view.slotConnectionState(true);
    Sent sent(&view, &SkvViewWidget::sendMessage);
    KeySequence keys;
    QVERIFY(ClipboardKeySequence::build(QStringLiteral("zY/@\n"), keys));
    QVERIFY(view.typeKeys(keys));
    QTRY_VERIFY(!view.isTyping());
    // Y and @ are framed by 0xFFE1, which matches the 0x10 wrapping in the key list, and the line
    // break becomes 0xFF0D.
    QCOMPARE(sent.keys(), (Keys{d(0x5A), u(0x5A), d(0xFFE1), d(0x59), u(0x59), u(0xFFE1), d(0x2F), u(0x2F),
                                d(0xFFE1), d(0x32), u(0x32), u(0xFFE1), d(0xFF0D), u(0xFF0D)}));
}

OSPRAY_TEST_MAIN(TestClipboardInput)
#include "tst_clipboardinput.moc"
