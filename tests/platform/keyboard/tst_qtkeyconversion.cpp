/*
 * Tests nativeKeyMessages, which turns a Qt key with its modifiers, X11 key code and press,
 * release or repeat state into a list of native key messages carrying a virtual key and key data,
 * using a keyboard layout for keys Qt names only by character. Each row's result and expected list
 * are rendered to text by describe and compared as strings; fromKeyEvent checks the overload that
 * reads the same fields from a QKeyEvent.
 */
#include "TestMain.h"

#include "platform/keyboard/GermanLayout.h"
#include "platform/keyboard/QtKeyConversion.h"
#include "platform/keyboard/UsEnglishLayout.h"

#include <QKeyEvent>

using platform::NativeKeyMessage;
using Messages = QVector<NativeKeyMessage>;
// The metatype lets a vector of messages be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(Messages)

namespace {

// Flag bits of the key data word, as the rows show them: Rel on releases, Prev on releases and
// repeats, Ext on right-hand and navigation keys, AltCtx while Alt is held without Control.
constexpr quint32 Ext = 1u << 24, AltCtx = 1u << 29, Prev = 1u << 30, Rel = 1u << 31;
constexpr quint32 X11 = 8; // X11 key codes are Linux input codes + 8

// Builds a key data word with a count of 1 in the low bits and the scan code from bit 16, e.g.
// data(0x1E, Prev | Rel) is 0xC01E0001.
quint32 data(quint32 scanCode, quint32 bits = 0)
{
    return 1u | (scanCode << 16) | bits;
}

QString describe(const Messages &messages)
{
    // Each message becomes message/virtual key/key data in hex, key data padded to eight digits,
    // so a mismatch prints the whole list readably.
    QStringList parts;
    for (const NativeKeyMessage &m : messages)
        parts << QStringLiteral("%1/%2/%3").arg(m.message, 0, 16).arg(m.virtualKey, 0, 16).arg(m.keyData, 8, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestQtKeyConversion : public QObject
{
    Q_OBJECT

private slots:
    void conversion_data();
    void conversion();
    void fromKeyEvent();
};

void TestQtKeyConversion::conversion_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("qtKey");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<quint32>("nativeScanCode");
    QTest::addColumn<bool>("release");
    QTest::addColumn<bool>("repeat");
    QTest::addColumn<Messages>("expected");

    const int none = Qt::NoModifier;
    const quint32 down = NativeKeyMessage::KeyDown, up = NativeKeyMessage::KeyUp;
    const quint32 sysDown = NativeKeyMessage::SysKeyDown;

    // X11 key code 30 + 8 gives scan code 0x1E and virtual key 0x41.
    QTest::newRow("a") << "us" << int(Qt::Key_A) << none << 30 + X11 << false << false
                       << Messages{{down, 0x41, data(0x1E)}};
    QTest::newRow("a released") << "us" << int(Qt::Key_A) << none << 30 + X11 << true << false
                                << Messages{{up, 0x41, data(0x1E, Prev | Rel)}};
    QTest::newRow("a repeated") << "us" << int(Qt::Key_A) << none << 30 + X11 << false << true
                                << Messages{{down, 0x41, data(0x1E, Prev)}};
    // With no native code, the scan code comes from the layout's table for the virtual key, here
    // the same 0x1E.
    QTest::newRow("a without physical key") << "us" << int(Qt::Key_A) << none << 0u << false << false
                                            << Messages{{down, 0x41, data(0x1E)}};
    QTest::newRow("shift+1 by physical key") << "us" << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 2 + X11
                                             << false << false << Messages{{down, 0x31, data(0x02)}};
    // Qt reports Key_Exclam for Shift+1, yet the message names the unshifted key 0x31, which the
    // layout finds even without a native code.
    QTest::newRow("shift+1 by Qt key") << "us" << int(Qt::Key_Exclam) << int(Qt::ShiftModifier) << 0u << false
                                       << false << Messages{{down, 0x31, data(0x02)}};
    QTest::newRow("left control") << "us" << int(Qt::Key_Control) << none << 29 + X11 << false << false
                                  << Messages{{down, 0x11, data(0x1D)}};
    // Right control shares scan code 0x1D with left control and differs only by Ext, while right
    // shift keeps its own scan code 0x36 and no Ext.
    QTest::newRow("right control") << "us" << int(Qt::Key_Control) << none << 97 + X11 << false << false
                                   << Messages{{down, 0x11, data(0x1D, Ext)}};
    QTest::newRow("right shift is not extended") << "us" << int(Qt::Key_Shift) << none << 54 + X11 << false << false
                                                 << Messages{{down, 0x10, data(0x36)}};
    // Alt gives a system key-down with AltCtx set.
    QTest::newRow("left alt") << "us" << int(Qt::Key_Alt) << none << 56 + X11 << false << false
                              << Messages{{sysDown, 0x12, data(0x38, AltCtx)}};
    QTest::newRow("right alt") << "us" << int(Qt::Key_Alt) << none << 100 + X11 << false << false
                               << Messages{{sysDown, 0x12, data(0x38, Ext | AltCtx)}};
    // AltGr becomes two messages, left control then extended alt, both plain key-downs without
    // AltCtx; its release sends both with Prev and Rel.
    QTest::newRow("altgr is left control and right alt")
        << "de" << int(Qt::Key_AltGr) << none << 100 + X11 << false << false
        << Messages{{down, 0x11, data(0x1D)}, {down, 0x12, data(0x38, Ext)}};
    QTest::newRow("altgr released") << "de" << int(Qt::Key_AltGr) << none << 100 + X11 << true << false
                                    << Messages{{up, 0x11, data(0x1D, Prev | Rel)}, {up, 0x12, data(0x38, Ext | Prev | Rel)}};
    QTest::newRow("alt+f4") << "us" << int(Qt::Key_F4) << int(Qt::AltModifier) << 62 + X11 << false << false
                            << Messages{{sysDown, 0x73, data(0x3E, AltCtx)}};
    // With Control also held, Alt no longer makes a system key, so Delete comes as a plain
    // extended key-down.
    QTest::newRow("ctrl+alt+delete is no system key")
        << "us" << int(Qt::Key_Delete) << int(Qt::AltModifier | Qt::ControlModifier) << 111 + X11 << false << false
        << Messages{{down, 0x2E, data(0x53, Ext)}};
    // F10 is a system key even without Alt.
    QTest::newRow("f10 is a system key") << "us" << int(Qt::Key_F10) << none << 68 + X11 << false << false
                                         << Messages{{sysDown, 0x79, data(0x44)}};
    QTest::newRow("f13 beyond the block") << "us" << int(Qt::Key_F13) << none << 183 + X11 << false << false
                                          << Messages{{down, 0x7C, data(0x64)}};
    // With no native code and no table entry, F24 gets scan code 0.
    QTest::newRow("f24 by Qt key") << "us" << int(Qt::Key_F24) << none << 0u << false << false
                                   << Messages{{down, 0x87, data(0)}};
    QTest::newRow("keypad enter") << "us" << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 96 + X11 << false
                                  << false << Messages{{down, 0x0D, data(0x1C, Ext)}};
    QTest::newRow("return") << "us" << int(Qt::Key_Return) << none << 28 + X11 << false << false
                            << Messages{{down, 0x0D, data(0x1C)}};
    QTest::newRow("num lock is extended") << "us" << int(Qt::Key_NumLock) << none << 69 + X11 << false << false
                                          << Messages{{down, 0x90, data(0x45, Ext)}};
    // Pause and Num Lock share scan code 0x45; only Num Lock carries Ext.
    QTest::newRow("pause shares its scan code") << "us" << int(Qt::Key_Pause) << none << 119 + X11 << false << false
                                                << Messages{{down, 0x13, data(0x45)}};
    QTest::newRow("keypad 7") << "us" << int(Qt::Key_7) << int(Qt::KeypadModifier) << 71 + X11 << false << false
                              << Messages{{down, 0x67, data(0x47)}};
    // The keypad key sends scan 0x47 whether Qt reports 7 or Home, the virtual key following the
    // Qt key, and the navigation Home differs only by Ext.
    QTest::newRow("keypad home, num lock off") << "us" << int(Qt::Key_Home) << int(Qt::KeypadModifier) << 71 + X11
                                               << false << false << Messages{{down, 0x24, data(0x47)}};
    QTest::newRow("home") << "us" << int(Qt::Key_Home) << none << 102 + X11 << false << false
                          << Messages{{down, 0x24, data(0x47, Ext)}};
    QTest::newRow("keypad divide") << "us" << int(Qt::Key_Slash) << int(Qt::KeypadModifier) << 98 + X11 << false
                                   << false << Messages{{down, 0x6F, data(0x35, Ext)}};
    // On the German layout the keypad comma maps to the keypad decimal key 0x6E with scan 0x53.
    QTest::newRow("keypad comma by Qt key") << "de" << int(Qt::Key_Comma) << int(Qt::KeypadModifier) << 0u << false
                                            << false << Messages{{down, 0x6E, data(0x53)}};
    QTest::newRow("print screen") << "us" << int(Qt::Key_Print) << none << 99 + X11 << false << false
                                  << Messages{{down, 0x2C, data(0x37, Ext)}};
    QTest::newRow("left windows") << "us" << int(Qt::Key_Super_L) << int(Qt::MetaModifier) << 125 + X11 << false
                                  << false << Messages{{down, 0x5B, data(0x5B, Ext)}};
    QTest::newRow("menu") << "us" << int(Qt::Key_Menu) << none << 127 + X11 << false << false
                          << Messages{{down, 0x5D, data(0x5D, Ext)}};
    QTest::newRow("us minus") << "us" << int(Qt::Key_Minus) << none << 12 + X11 << false << false
                              << Messages{{down, 0xBD, data(0x0C)}};
    // The same physical key gives 0xBD on the US layout and 0xDB on the German one, so the layout
    // decides the virtual key.
    QTest::newRow("german sharp s") << "de" << int(Qt::Key_ssharp) << none << 12 + X11 << false << false
                                    << Messages{{down, 0xDB, data(0x0C)}};
    QTest::newRow("german z") << "de" << int(Qt::Key_Z) << none << 21 + X11 << false << false
                              << Messages{{down, 0x5A, data(0x15)}};
    QTest::newRow("german less") << "de" << int(Qt::Key_Less) << none << 86 + X11 << false << false
                                 << Messages{{down, 0xE2, data(0x56)}};
    // With AltGr modifiers Key_Bar still maps to the key 0xE2 that types it.
    QTest::newRow("german bar with altgr") << "de" << int(Qt::Key_Bar) << int(Qt::ControlModifier | Qt::AltModifier)
                                           << 86 + X11 << false << false << Messages{{down, 0xE2, data(0x56)}};
    // A key the conversion cannot map gives no messages at all, with or without a native code.
    QTest::newRow("unknown key") << "us" << int(Qt::Key_MediaPlay) << none << 0u << false << false << Messages{};
    QTest::newRow("unknown physical key") << "us" << int(Qt::Key_MediaPlay) << none << 164 + X11 << false << false
                                          << Messages{};
}

void TestQtKeyConversion::conversion()
{
    QFETCH(QString, layout);
    QFETCH(int, qtKey);
    QFETCH(int, modifiers);
    QFETCH(quint32, nativeScanCode);
    QFETCH(bool, release);
    QFETCH(bool, repeat);
    QFETCH(Messages, expected);

    platform::UsEnglishLayout us;
    platform::GermanLayout german;
    // The cast gives both branches of the conditional the base type, since the two layout classes
    // differ.
    const platform::KeyboardLayout &keyboardLayout = layout == QLatin1String("de")
                                                         ? static_cast<const platform::KeyboardLayout &>(german)
                                                         : us;
    const Messages messages = platform::nativeKeyMessages(qtKey, Qt::KeyboardModifiers(modifiers), nativeScanCode,
                                                          release, repeat, keyboardLayout);
    // Comparing the rendered text makes a failure print both message lists.
    QCOMPARE(describe(messages), describe(expected));
}

void TestQtKeyConversion::fromKeyEvent()
{
    platform::UsEnglishLayout us;
    // The overload reads the native scan code from the event, so code 97 + 8 gives the extended
    // control message as in the right control row.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier, 97 + X11, 0xFFE4, 0);
    QCOMPARE(describe(platform::nativeKeyMessages(press, us)), describe({{NativeKeyMessage::KeyDown, 0x11, data(0x1D, Ext)}}));
    // A KeyRelease event maps to the release flags Prev and Rel.
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 30 + X11, 0x61, 0, QStringLiteral("a"));
    QCOMPARE(describe(platform::nativeKeyMessages(release, us)),
             describe({{NativeKeyMessage::KeyUp, 0x41, data(0x1E, Prev | Rel)}}));
}

OSPRAY_TEST_GUILESS_MAIN(TestQtKeyConversion)
#include "tst_qtkeyconversion.moc"
