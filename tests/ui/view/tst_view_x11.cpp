// "Send Special Keys" on a real X server (a private Xvfb): with the item
// checked and the view focused in the active window, keys that a desktop
// takes for itself (here a passive grab of the Windows key by another
// client, as a window manager holds it) reach the remote side; as soon as
// the focus moves away, nothing stays grabbed.
#include "ViewTestSupport.h"
#include "XvfbDisplay.h"

#include "platform/keyboard/SystemKeyboardState.h"
#include "platform/keyboard/UsEnglishLayout.h"
#include "ui/view/SkvViewWidget.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QVBoxLayout>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace viewtest;

namespace {

// Another X client: it tells whether anybody holds the keyboard and plays
// the desktop's passive grab of the Windows key.
class Observer
{
public:
    explicit Observer(const QString &display)
        : mDisplay(XOpenDisplay(display.toLocal8Bit().constData()))
    {
    }
    ~Observer()
    {
        if (mDisplay)
            XCloseDisplay(mDisplay);
    }
    bool isOpen() const { return mDisplay != nullptr; }

    bool keyboardHeldByOthers()
    {
        const int result =
            XGrabKeyboard(mDisplay, DefaultRootWindow(mDisplay), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (result == GrabSuccess)
            XUngrabKeyboard(mDisplay, CurrentTime);
        XSync(mDisplay, False);
        return result == AlreadyGrabbed;
    }

    void grabWindowsKey()
    {
        XGrabKey(mDisplay, XKeysymToKeycode(mDisplay, XK_Super_L), AnyModifier, DefaultRootWindow(mDisplay), False,
                 GrabModeAsync, GrabModeAsync);
        XSync(mDisplay, False);
    }

private:
    Display *mDisplay;
};

bool xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

} // namespace

class TestViewX11 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void specialKeysReachTheRemote();
};

void TestViewX11::initTestCase()
{
    if (!testsupport::XvfbDisplay::current())
        QSKIP(qPrintable(testsupport::XvfbDisplay::skipReason()));
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        QSKIP("xdotool is not installed");
}

void TestViewX11::specialKeysReachTheRemote()
{
    Observer observer(testsupport::XvfbDisplay::current()->displayName());
    QVERIFY(observer.isOpen());
    observer.grabWindowsKey();

    platform::SystemKeyboardState keyboard;
    keyboard.setCurrentLayout(std::make_unique<platform::UsEnglishLayout>());
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *view = new SkvViewWidget(&window, &keyboard, nullptr); // the real X11 grab
    view->setMinimumSize(200, 150);
    auto *edit = new QLineEdit(&window);
    layout->addWidget(view);
    layout->addWidget(edit);
    QAction specialKeys(QStringLiteral("Send Special Keys"));
    specialKeys.setCheckable(true);
    specialKeys.setChecked(false);
    view->setSpecialKeysAction(&specialKeys);
    view->setRemoteOsType(4); // Windows keys would be sent if they arrived
    view->installKeyPath(&window);
    view->slotConnectionState(true);
    Sent sent(view, &SkvViewWidget::sendMessage);

    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    view->setFocus();
    QTRY_VERIFY(view->hasFocus());

    // Unchecked: the desktop takes the Windows key; ordinary keys still come.
    QTRY_VERIFY(!observer.keyboardHeldByOthers()); // an ungrab goes out with the next flush
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super")}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("a")}));
    QTRY_COMPARE(sent.keys(), (Keys{d(0x41), u(0x41)}));

    // Checked: the keyboard is ours, and so are the special keys.
    sent.clear();
    specialKeys.setChecked(true);
    QVERIFY(view->isCapturingSpecialKeys());
    QTRY_VERIFY(observer.keyboardHeldByOthers());
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("super")}));
    QVERIFY(xdotool({QStringLiteral("key"), QStringLiteral("alt+Tab")}));
    // xdotool lets go of the keys in the order it pressed them.
    QTRY_COMPARE(sent.keys(), (Keys{d(0xFFEB), u(0xFFEB), d(0xFFE9), d(0xFF09), u(0xFFE9), u(0xFF09)}));

    // The focus moves to another widget, then to another window: released each time.
    edit->setFocus();
    QTRY_VERIFY(!view->isCapturingSpecialKeys());
    QTRY_VERIFY(!observer.keyboardHeldByOthers()); // an ungrab goes out with the next flush
    view->setFocus();
    QTRY_VERIFY(view->isCapturingSpecialKeys());
    QTRY_VERIFY(observer.keyboardHeldByOthers());

    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QTRY_VERIFY(!view->isCapturingSpecialKeys());
    QTRY_VERIFY(!observer.keyboardHeldByOthers()); // an ungrab goes out with the next flush

    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY(view->isCapturingSpecialKeys());
    delete view;
    QTRY_VERIFY(!observer.keyboardHeldByOthers()); // an ungrab goes out with the next flush
}

OSPRAY_X11_TEST_MAIN(TestViewX11)
#include "tst_view_x11.moc"
