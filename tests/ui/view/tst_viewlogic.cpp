// The view's logic without a server: fit sizes, pointer and wheel mapping,
// the fixed key sequences, the key path, the special-key capture and the
// full-screen toggle.
#include "TestMain.h"
#include "ViewTestSupport.h"

#include "platform/keyboard/FakeKeyboardGrab.h"
#include "platform/keyboard/QtKeyConversion.h"
#include "platform/keyboard/SystemKeyboardState.h"
#include "platform/keyboard/UsEnglishLayout.h"
#include "platform/keyboard/VirtualKeys.h"
#include "ui/view/FullScreenToggle.h"
#include "ui/view/KeySequenceBuilder.h"
#include "ui/view/PointerInput.h"
#include "ui/view/SkvFitController.h"
#include "ui/view/SkvViewWidget.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace SkvViewer;
using namespace viewtest;

namespace {

// Flag bit that marks a key as extended in the native key data; it is ORed into the value that
// keyData builds.
constexpr quint32 kExt = platform::kKeyDataExtended;
constexpr quint32 kX11 = 8; // X11 key codes are Linux input codes + 8

// Builds native key-message data: a repeat count of 1 in bit 0, the scan code shifted to bit 16
// and up, and any extra flag bits ORed in. For example, keyData(0x1C, kExt) gives 0x001C0001 with
// the extended bit set.
quint32 keyData(quint32 scanCode, quint32 bits = 0)
{
    return 1u | (scanCode << 16) | bits;
}

// A grab that remembers whether it was still held when it was destroyed.
class TrackedGrab : public platform::FakeKeyboardGrab
{
public:
    // The flag must outlive the grab, because the destructor writes through this pointer.
    explicit TrackedGrab(bool *heldAtDestruction)
        : mHeld(heldAtDestruction)
    {
    }
    // Runs when the view that owns the grab is destroyed, so the flag shows whether the view let
    // the keyboard go before the grab itself went.
    ~TrackedGrab() override { *mHeld = isGrabbed(); }

private:
    bool *mHeld;
};

// A connected view with a known keyboard layout, whose outgoing messages are recorded. The members
// are built in the order they are declared: the view needs the keyboard state before it, and the
// recorder needs the view. Reordering them would hand out pointers to objects not yet built.
struct KeyRig
{
    KeyRig()
    {
        // A fixed US English layout makes the key-to-keysym results independent of the machine
        // that runs the tests.
        keyboard.setCurrentLayout(std::make_unique<platform::UsEnglishLayout>());
        // Reports no held modifiers, so the host's real modifier state cannot change what the key
        // path sends.
        keyboard.setModifierSource([] { return Qt::KeyboardModifiers(); });
        // Keys and pointer events go out only while connected; focusLossReleasesModifiers shows a
        // disconnected view sending nothing.
        view.slotConnectionState(true);
    }
    platform::SystemKeyboardState keyboard;
    SkvViewWidget view{nullptr, &keyboard, std::make_unique<platform::FakeKeyboardGrab>()};
    Sent sent{&view, &SkvViewWidget::sendMessage};
};

} // namespace

// Registered so QFETCH can carry the optional point, where an empty value means no point is sent.
Q_DECLARE_METATYPE(std::optional<QPoint>)
Q_DECLARE_METATYPE(viewtest::Pointer)

class TestViewLogic : public QObject
{
    Q_OBJECT

private slots:
    void fitTarget_data();
    void fitTarget();
    void fitLimits();
    void scrollBarsAndMenu();

    void remotePoint_data();
    void remotePoint();
    void wheel_data();
    void wheel();
    void wheelPositionIsTruncated_data();
    void wheelPositionIsTruncated();
    void colorTable_data();
    void colorTable();

    void nothingBeforeTheSizeIsKnown();
    void fixedSequences();
    void keyPath_data();
    void keyPath();
    void autoRepeatReleaseIsDropped();
    void focusLossReleasesModifiers();

    void specialKeyCapture();
    void fullScreenToggle();
};

void TestViewLogic::fitTarget_data()
{
    QTest::addColumn<SkvViewerFitType>("type");
    QTest::addColumn<QSize>("remote");
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QSize>("expected");
    const QSize fullHd(1920, 1080);
    QTest::newRow("original") << FitToOrigin << fullHd << QSize(1000, 700) << fullHd;
    QTest::newRow("original before a size") << FitToOrigin << QSize(0, 0) << QSize(1000, 700) << QSize(0, 0);
    // The height limits here: 700 * 1920 / 1080 = 1244.4, which gives a width of 1244.
    QTest::newRow("scaled, wide area") << Scale << fullHd << QSize(1600, 700) << QSize(1244, 700);
    // The width limits here: 1000 * 1080 / 1920 = 562.5 comes out as 562, so the fraction is cut
    // off rather than rounded.
    QTest::newRow("scaled, tall area") << Scale << fullHd << QSize(1000, 900) << QSize(1000, 562);
    QTest::newRow("scaled, same ratio uses the width") << Scale << QSize(1600, 900) << QSize(800, 450)
                                                       << QSize(800, 450);
    QTest::newRow("scaled before a size") << Scale << QSize(0, 0) << QSize(1000, 800) << QSize(0, 800);
    // At a width of 800 the height would be 1600, more than 600, so a 15-pixel vertical scroll bar
    // is needed. That leaves 785, and 785 * 2 = 1570.
    QTest::newRow("width, scroll bar needed") << FitToWidth << QSize(1000, 2000) << QSize(800, 600)
                                              << QSize(785, 1570);
    QTest::newRow("width, no scroll bar") << FitToWidth << QSize(2000, 1000) << QSize(800, 600) << QSize(800, 400);
    // At a height of 600 the width would be 1200, more than 800, so a horizontal scroll bar takes
    // 15 pixels: 585 high and 585 * 2 = 1170 wide.
    QTest::newRow("height, scroll bar needed") << FitToHeight << QSize(2000, 1000) << QSize(800, 600)
                                               << QSize(1170, 585);
    QTest::newRow("height, no scroll bar") << FitToHeight << QSize(1000, 2000) << QSize(800, 600)
                                           << QSize(300, 600);
}

void TestViewLogic::fitTarget()
{
    QFETCH(SkvViewerFitType, type);
    QFETCH(QSize, remote);
    QFETCH(QSize, area);
    QFETCH(QSize, expected);
    // The last argument is the scroll bar extent that the FitToWidth and FitToHeight rows
    // subtract.
    QCOMPARE(SkvFitController::target(type, remote, area, 15), expected);
}

// While streaming, the scaled fit pins the minimum and maximum sizes to the target. Otherwise the
// maximum goes back to the initial maximum size given in the input.
void TestViewLogic::fitLimits()
{
    FitInput input;
    input.remoteSize = QSize(1920, 1080);
    input.areaSize = QSize(1000, 900);
    input.initialMaximumSize = QSize(16777215, 16777215);
    input.streaming = true;
    QCOMPARE(SkvFitController::fit(Scale, input), (FitResult{QSize(1000, 562), QSize(1000, 562), QSize(1000, 562)}));
    input.streaming = false;
    QCOMPARE(SkvFitController::fit(Scale, input).maximumSize, input.initialMaximumSize);
    // An area smaller than a scroll bar gives an empty size, never a negative one.
    input.remoteSize = QSize(1000, 2000);
    input.areaSize = QSize(10, 10);
    input.scrollBarExtent = 15;
    // The width left beside the scroll bar would be 10 - 15 = -5; it is clamped to 0.
    QCOMPARE(SkvFitController::fit(FitToWidth, input).minimumSize, QSize(0, 0));

    // The view takes a fit and reports the change of type.
    SkvViewWidget view(nullptr, nullptr, std::make_unique<platform::FakeKeyboardGrab>());
    QSignalSpy changed(&view, &SkvViewWidget::signalFitTypeChanged);
    input = FitInput{QSize(1920, 1080), QSize(1000, 900), 15, true, QSize(16777215, 16777215)};
    // Applying the fit sets the target and the size limits together, and emits the change of type
    // once.
    view.fitTo(Scale, input);
    QCOMPARE(view.fitTarget(), QSize(1000, 562));
    QCOMPARE(view.minimumSize(), QSize(1000, 562));
    QCOMPARE(view.maximumSize(), QSize(1000, 562));
    QCOMPARE(changed.count(), 1);
    // The signal carries the new type first, then the previous one; a fresh view starts at
    // FitToOrigin.
    QCOMPARE(changed.at(0).at(0).value<SkvViewerFitType>(), Scale);
    QCOMPARE(changed.at(0).at(1).value<SkvViewerFitType>(), FitToOrigin);
}

void TestViewLogic::scrollBarsAndMenu()
{
    // A scaled picture always fits the area, so it never scrolls; the other types scroll when the
    // picture is larger than the area.
    QCOMPARE(SkvFitController::scrollBarPolicy(Scale), Qt::ScrollBarAlwaysOff);
    QCOMPARE(SkvFitController::scrollBarPolicy(FitToOrigin), Qt::ScrollBarAsNeeded);
    QCOMPARE(SkvFitController::scrollBarPolicy(FitToWidth), Qt::ScrollBarAsNeeded);
    // Only the original and scaled types are offered in the menu; the width and height fits are
    // reachable only in other ways.
    QVERIFY(SkvFitController::hasMenuEntry(FitToOrigin));
    QVERIFY(SkvFitController::hasMenuEntry(Scale));
    QVERIFY(!SkvFitController::hasMenuEntry(FitToHeight));
    QVERIFY(!SkvFitController::hasMenuEntry(FitToWidth));
}

// Positions are scaled from the view size to the remote size and cut to whole pixels. For example,
// 480 * 1920 / 960 = 960, and 1 * 1919 / 960 = 1.99 becomes 1. Points outside are clamped to 0 and
// to size - 1, and an unknown or empty size on either side gives no point.
void TestViewLogic::remotePoint_data()
{
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("remote");
    QTest::addColumn<std::optional<QPoint>>("expected");
    const QSize fullHd(1920, 1080);
    QTest::newRow("1:1") << QPoint(100, 200) << fullHd << fullHd << std::optional<QPoint>(QPoint(100, 200));
    QTest::newRow("half size") << QPoint(480, 270) << QSize(960, 540) << fullHd
                               << std::optional<QPoint>(QPoint(960, 540));
    QTest::newRow("truncated") << QPoint(1, 1) << QSize(960, 540) << QSize(1919, 1079)
                               << std::optional<QPoint>(QPoint(1, 1));
    QTest::newRow("past the right and bottom edges") << QPoint(5000, 960) << QSize(960, 540) << fullHd
                                                     << std::optional<QPoint>(QPoint(1919, 1079));
    QTest::newRow("past the left and top edges") << QPoint(-30, -1) << QSize(960, 540) << fullHd
                                                 << std::optional<QPoint>(QPoint(0, 0));
    QTest::newRow("no remote size") << QPoint(10, 10) << fullHd << QSize(-1, -1) << std::optional<QPoint>();
    QTest::newRow("empty remote size") << QPoint(10, 10) << fullHd << QSize(0, 0) << std::optional<QPoint>();
    QTest::newRow("no view size") << QPoint(10, 10) << QSize(0, 0) << fullHd << std::optional<QPoint>();
}

void TestViewLogic::remotePoint()
{
    QFETCH(QPoint, position);
    QFETCH(QSize, view);
    QFETCH(QSize, remote);
    QFETCH(std::optional<QPoint>, expected);
    QCOMPARE(PointerInput::remotePoint(position, view, remote), expected);
}

// Masks are RFB pointer button masks: 8 scrolls up and 16 scrolls down. Each notch of 120 is sent
// as a press followed by a release with mask 0. Deltas are summed until they reach a notch: five
// deltas of 30 give 150, which is one notch with 30 left over. A change of direction discards the
// remainder, so 90 then -120 gives one notch down. A horizontal delta of -120 maps to the down
// button. Held buttons are ORed in, so the left button turns 8 and 0 into 9 and 1.
void TestViewLogic::wheel_data()
{
    QTest::addColumn<QVector<QPoint>>("deltas");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<QVector<int>>("masks");
    using D = QVector<QPoint>;
    using M = QVector<int>;
    const int none = Qt::NoButton;
    QTest::newRow("one notch up") << D{{0, 120}} << none << M{8, 0};
    QTest::newRow("one notch down") << D{{0, -120}} << none << M{16, 0};
    QTest::newRow("zero delta sends nothing") << D{{0, 0}} << none << M{};
    QTest::newRow("small deltas add up to a notch") << D{{0, 30}, {0, 30}, {0, 30}, {0, 30}, {0, 30}} << none
                                                    << M{8, 0};
    QTest::newRow("two notches at once") << D{{0, 240}} << none << M{8, 0, 8, 0};
    QTest::newRow("a turn back drops the remainder") << D{{0, 90}, {0, -120}} << none << M{16, 0};
    QTest::newRow("horizontal wheel") << D{{-120, 0}} << none << M{16, 0};
    QTest::newRow("with the left button held") << D{{0, 120}} << int(Qt::LeftButton) << M{9, 1};
}

void TestViewLogic::wheel()
{
    QFETCH(QVector<QPoint>, deltas);
    QFETCH(int, buttons);
    QFETCH(QVector<int>, masks);
    PointerInput input;
    QVector<int> got;
    for (const QPoint &delta : deltas) {
        // A 100 x 100 view of a 200 x 200 desktop, so the point (50, 40) is always sent as (100,
        // 80).
        const QVector<QByteArray> messages = input.wheelEvent(QPoint(50, 40), QSize(100, 100), QSize(200, 200),
                                                              Qt::MouseButtons(buttons), delta);
        for (const QByteArray &m : messages) {
            SkvViewer::RfbPointerEvent e;
            QVERIFY(RfbMessages::parsePointerEvent(RfbMessages::bytes(m), m.size(), e).isOk());
            QCOMPARE(int(e.x), 100);
            QCOMPARE(int(e.y), 80);
            got << e.buttonMask;
        }
    }
    QCOMPARE(got, masks);
    // Nothing while the remote size is unknown.
    QVERIFY(input.wheelEvent(QPoint(1, 1), QSize(100, 100), QSize(-1, -1), Qt::NoButton, QPoint(0, 120)).isEmpty());
}

void TestViewLogic::wheelPositionIsTruncated_data()
{
    // For example, 10.7 is cut to 10 and doubled to 20, and 20.6 is cut to 20 and doubled to 40.
    // The first field is the button mask, 8 for one notch up.
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<Pointer>("sent");
    // A 200 x 100 view of a 400 x 200 desktop: the remote position is twice
    // the whole view position, whatever fraction the event carries.
    QTest::newRow("whole") << QPointF(10, 20) << Pointer{8, 20, 40};
    QTest::newRow("fractions above a half") << QPointF(10.7, 20.6) << Pointer{8, 20, 40};
    QTest::newRow("fractions below a half") << QPointF(10.2, 20.4) << Pointer{8, 20, 40};
}

void TestViewLogic::wheelPositionIsTruncated()
{
    QFETCH(QPointF, position);
    QFETCH(Pointer, sent);
    KeyRig rig;
    rig.view.resize(200, 100);
    SkvViewer::RfbServerSettings settings;
    settings.width = 400;
    settings.height = 200;
    rig.view.slotUpdateRfbData(settings);
    // One notch up at the local position, with the global position taken from the view's origin on
    // screen.
    QWheelEvent wheel(position, QPointF(rig.view.mapToGlobal(QPoint())) + position, QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&rig.view, &wheel);
    // The notch press and then its release at the same remote point.
    QCOMPARE(rig.sent.pointers(), (Pointers{sent, {0, sent.x, sent.y}}));
}

// Channel values are scaled to 0-255 and the fraction is cut off. In 8 bits, red 3 of 7 gives 3 *
// 255 / 7 = 109.3, so 109; green 5 of 7 gives 182; blue 1 of 3 gives 85. In 16 bits, 1 of 31 gives
// 8 and 1 of 63 gives 4, and green 62 of 63 gives 250.95, so 250.
void TestViewLogic::colorTable_data()
{
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<quint32>("pixel");
    QTest::addColumn<QRgb>("colour");
    // The formats the handler asks for: 8 bits as bbgggrrr, 16 bits as 5-6-5.
    QTest::newRow("8: black") << 8 << 0x00u << qRgb(0, 0, 0);
    QTest::newRow("8: white") << 8 << 0xFFu << qRgb(255, 255, 255);
    QTest::newRow("8: red 3, green 5, blue 1") << 8 << ((1u << 6) | (5u << 3) | 3u) << qRgb(109, 182, 85);
    QTest::newRow("16: white") << 16 << 0xFFFFu << qRgb(255, 255, 255);
    QTest::newRow("16: red 1, green 1, blue 1") << 16 << ((1u << 11) | (1u << 5) | 1u) << qRgb(8, 4, 8);
    QTest::newRow("16: green 62") << 16 << (62u << 5) << qRgb(0, 250, 0);
}

void TestViewLogic::colorTable()
{
    QFETCH(int, bitsPerPixel);
    QFETCH(quint32, pixel);
    QFETCH(QRgb, colour);
    RfbPixelFormat format;
    format.bitsPerPixel = quint8(bitsPerPixel);
    format.depth = quint8(bitsPerPixel);
    if (bitsPerPixel == 8) {
        format.redMax = 7, format.greenMax = 7, format.blueMax = 3;
        format.redShift = 0, format.greenShift = 3, format.blueShift = 6;
    } else {
        format.redMax = 31, format.greenMax = 63, format.blueMax = 31;
        format.redShift = 11, format.greenShift = 5, format.blueShift = 0;
    }
    const std::vector<QRgb> table = SkvViewWidget::buildColorTable(format);
    // The table has one entry per possible pixel value: 256 for 8 bits and 65536 for 16 bits.
    QCOMPARE(table.size(), size_t(1) << bitsPerPixel);
    QCOMPARE(table.at(pixel), colour);
    // Every entry is opaque, so the picture built from the table carries no transparency.
    QCOMPARE(qAlpha(table.at(pixel)), 255);
}

// Clicks and wheel turns are dropped until the server has reported its size. Once 400 x 200 is
// known in a 200 x 100 view, (10, 10) maps to (20, 20): a press with mask 1, then a release with
// mask 0.
void TestViewLogic::nothingBeforeTheSizeIsKnown()
{
    KeyRig rig;
    rig.view.resize(200, 100);
    QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&rig.view, &wheel);
    QVERIFY(rig.sent.messages.isEmpty());
    // Once the size is known, the same click goes out.
    SkvViewer::RfbServerSettings settings;
    settings.width = 400;
    settings.height = 200;
    rig.view.slotUpdateRfbData(settings);
    QTest::mouseClick(&rig.view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(rig.sent.pointers(), (Pointers{{1, 20, 20}, {0, 20, 20}}));
}

// A chord presses its keys in the given order and releases them in reverse. The values are X11
// keysyms: Control_L 0xFFE3, Alt_L 0xFFE9, Delete 0xFFFF, Escape 0xFF1B, Super_L 0xFFEB, and
// 0x004C for the letter.
void TestViewLogic::fixedSequences()
{
    using B = KeySequenceBuilder;
    const auto chord = [](const QVector<quint32> &keys) { return B::messages(B::chordStrokes(keys)); };
    QCOMPARE(keysOf(chord({B::kControlL, B::kAltL, B::kDelete})),
             (Keys{d(0xFFE3), d(0xFFE9), d(0xFFFF), u(0xFFFF), u(0xFFE9), u(0xFFE3)}));
    QCOMPARE(keysOf(chord({B::kControlL, B::kEscape})), (Keys{d(0xFFE3), d(0xFF1B), u(0xFF1B), u(0xFFE3)}));
    QCOMPARE(keysOf(chord({B::kSuperL, B::kLetterL})), (Keys{d(0xFFEB), d(0x004C), u(0x004C), u(0xFFEB)}));
}

// The extended flag turns Return into the keypad's Enter, 0xFF8D, except with scan code 0x45,
// where it is dropped and plain Return, 0xFF0D, is sent. The left Windows key is left to the local
// system (not consumed, nothing sent) unless special keys are on, when it becomes Super_L. With
// the remote OS type set to 4, the right Windows key is sent as 0xFFEC without special keys.
void TestViewLogic::keyPath_data()
{
    QTest::addColumn<quint32>("virtualKey");
    QTest::addColumn<quint32>("data");
    QTest::addColumn<int>("osType");
    QTest::addColumn<bool>("specialKeys");
    QTest::addColumn<bool>("consumed");
    QTest::addColumn<Keys>("expected");
    namespace vk = platform::vk;
    QTest::newRow("tab") << vk::Tab << keyData(0x0F) << 3 << false << true << Keys{d(0xFF09)};
    QTest::newRow("keypad enter") << vk::Return << keyData(0x1C, kExt) << 3 << false << true << Keys{d(0xFF8D)};
    QTest::newRow("num lock scan code loses the extended flag")
        << vk::Return << keyData(0x45, kExt) << 3 << false << true << Keys{d(0xFF0D)};
    QTest::newRow("windows key stays local") << vk::LWin << keyData(0x5B, kExt) << 3 << false << false << Keys{};
    QTest::newRow("windows key with special keys") << vk::LWin << keyData(0x5B, kExt) << 3 << true << true
                                                   << Keys{d(0xFFEB)};
    QTest::newRow("windows key to OS type 4") << vk::RWin << keyData(0x5C, kExt) << 4 << false << true
                                              << Keys{d(0xFFEC)};
}

void TestViewLogic::keyPath()
{
    QFETCH(quint32, virtualKey);
    QFETCH(quint32, data);
    QFETCH(int, osType);
    QFETCH(bool, specialKeys);
    QFETCH(bool, consumed);
    QFETCH(Keys, expected);
    KeyRig rig;
    // Built over the view's own key mapper, so its output reaches the same message recorder as the
    // view.
    SkvKeyInput input(rig.view.keyMapper(), &rig.keyboard);
    input.setRemoteOsType(osType);
    // The return value tells whether the message was taken from the local system or left to it.
    QCOMPARE(input.processKeyMessage({platform::NativeKeyMessage::KeyDown, virtualKey, data}, specialKeys), consumed);
    QCOMPARE(rig.sent.keys(), expected);
}

// Linux input code 30 is the A key. An auto-repeat release is dropped, the repeat press sends a
// second press, and only the final release sends an up.
void TestViewLogic::autoRepeatReleaseIsDropped()
{
    KeyRig rig;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 30 + kX11, 0, 0, QStringLiteral("a"), false);
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 30 + kX11, 0, 0, QStringLiteral("a"),
                            true);
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 30 + kX11, 0, 0, QStringLiteral("a"), true);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 30 + kX11, 0, 0, QStringLiteral("a"), false);
    for (QKeyEvent *e : {&press, &repeatRelease, &repeatPress, &release})
        QVERIFY(rig.view.processKeyEvent(e));
    QCOMPARE(rig.sent.keys(), (Keys{d(0x41), d(0x41), u(0x41)}));
}

// Codes 42 and 97 are the left Shift and right Control keys. On focus loss, held modifiers are
// released in the reverse order of pressing: Control_R (0xFFE4), then Shift_L (0xFFE1).
void TestViewLogic::focusLossReleasesModifiers()
{
    KeyRig rig;
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 42 + kX11, 0, 0);
    QKeyEvent control(QEvent::KeyPress, Qt::Key_Control, Qt::ShiftModifier, 97 + kX11, 0, 0);
    QVERIFY(rig.view.processKeyEvent(&shift));
    QVERIFY(rig.view.processKeyEvent(&control));
    rig.sent.clear();
    rig.view.processFocusLoss();
    QCOMPARE(rig.sent.keys(), (Keys{u(0xFFE4), u(0xFFE1)}));
    // Not connected: keys go nowhere.
    rig.view.slotConnectionState(false);
    rig.sent.clear();
    QVERIFY(rig.view.processKeyEvent(&shift));
    QVERIFY(rig.sent.messages.isEmpty());
}

// The grab is held only while the view has focus, its window is active and the special-keys action
// is checked. Focus and activation changes arrive through the event loop, hence QTRY. Toggling the
// action takes effect at once.
void TestViewLogic::specialKeyCapture()
{
    bool heldAtDestruction = true;
    auto owned = std::make_unique<TrackedGrab>(&heldAtDestruction);
    // Ownership moves to the view below; this pointer stays usable only until the view is deleted.
    platform::FakeKeyboardGrab *grab = owned.get();
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new SkvViewWidget(&window, nullptr, std::move(owned));
    auto *edit = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(edit);
    QAction specialKeys(QStringLiteral("Send Special Keys"));
    specialKeys.setCheckable(true);
    specialKeys.setChecked(true);
    view->setSpecialKeysAction(&specialKeys);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTRY_VERIFY(!grab->isGrabbed()); // the view lacks the focus

    view->setFocus();
    QTRY_VERIFY(grab->isGrabbed());
    // The grab is taken on the top-level window's handle, not on the view itself.
    QCOMPARE(grab->window(), window.windowHandle());
    QVERIFY(view->specialKeysActive());

    specialKeys.setChecked(false);
    QVERIFY(!grab->isGrabbed());
    QVERIFY(!view->specialKeysActive());
    specialKeys.setChecked(true);
    QVERIFY(grab->isGrabbed());

    edit->setFocus();
    QTRY_VERIFY(!grab->isGrabbed());
    view->setFocus();
    QTRY_VERIFY(grab->isGrabbed());

    // Another window becomes active: the grab goes.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!grab->isGrabbed());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(grab->isGrabbed());

    // The view gives the keyboard back before it goes.
    delete view;
    // The grab was destroyed along with the view, and it was no longer held by then.
    QVERIFY(!heldAtDestruction);
}

// The toggle returns the new full-screen state. It hides the status bar when entering full screen
// and shows it again when leaving.
void TestViewLogic::fullScreenToggle()
{
    QWidget window;
    QWidget statusBar(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(FullScreenToggle::toggle(&window, &statusBar));
    QVERIFY(window.windowState().testFlag(Qt::WindowFullScreen));
    QVERIFY(statusBar.isHidden());
    QVERIFY(!FullScreenToggle::toggle(&window, &statusBar));
    QVERIFY(!window.windowState().testFlag(Qt::WindowFullScreen));
    QVERIFY(!statusBar.isHidden());
}

OSPRAY_TEST_MAIN(TestViewLogic)
#include "tst_viewlogic.moc"
