/*
 * Runs the action bar's auto-hide against a real X server with two stacked screens, putting the
 * bar's window on one screen and moving the real pointer. main reads the fixture's environment
 * file through fixtureDisplay and skips the whole run when it names no display. Otherwise main
 * points Qt's xcb platform at that display before the application exists. initTestCase checks the
 * screen layout, each test calls showOn to build a new window and bar, and cleanup drops them, so
 * no test sees another's bar.
 */
#include "TestMain.h"

#include "ActionBarTestSupport.h"
#include "ui/actionbar/PositionController.h"

#include <QCursor>
#include <QFile>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

// Auto-hide on a real X server with two screens, one above the other (the
// "xorg_two_screens" fixture). The bar's window fills the lower screen; the
// pointer really moves there.

namespace {

// Height of each fixture screen in pixels; the lower screen starts at this y, so kScreenHeight +
// 10 is 10 pixels into the lower screen.
constexpr int kScreenHeight = 768;

// DISPLAY of the fixture's server, or why there is none.
QString fixtureDisplay(QString *reason)
{
    // A missing file means the fixture never ran; main treats the empty result as a skip and
    // prints the reason.
    QFile env(QStringLiteral(OSPRAY_XORG_FIXTURE_ENV));
    if (!env.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("the xorg_two_screens fixture did not run (no %1)").arg(env.fileName());
        return QString();
    }
    QString display;
    // Each line is KEY=value, and a later line of the same key overrides an earlier one; mid(8)
    // and mid(12) cut off "DISPLAY=" and "SKIP_REASON=" including the '='.
    for (const QByteArray &line : env.readAll().split('\n')) {
        if (line.startsWith("DISPLAY="))
            display = QString::fromLatin1(line.mid(8));
        else if (line.startsWith("SKIP_REASON="))
            *reason = QString::fromUtf8(line.mid(12));
    }
    // An empty display with no stated reason still gets a reason, since main prints it.
    if (display.isEmpty() && reason->isEmpty())
        *reason = QStringLiteral("the fixture named no display");
    return display;
}

} // namespace

class TestActionBarTwoScreens : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void barOnTheLowerScreenFollowsThePointer();
    void barOnTheUpperScreenIgnoresTheLowerOne();

private:
    // Returns null when the window is not exposed or not placed at (0, screenTop) in time; callers
    // QVERIFY the result.
    ActionBarWidget *showOn(int screenTop);

    std::unique_ptr<testsupport::TestWindow> mWindow;
};

void TestActionBarTwoScreens::initTestCase()
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QCOMPARE(screens.size(), 2);
    // The second screen must sit directly below the first, with the same 1024 width and its top at
    // kScreenHeight; all the global coordinates in the tests rely on this.
    QCOMPARE(screens.at(1)->geometry(), QRect(0, kScreenHeight, 1024, kScreenHeight));
}

void TestActionBarTwoScreens::cleanup()
{
    // Destroys the window and with it the bar it parents.
    mWindow.reset();
}

ActionBarWidget *TestActionBarTwoScreens::showOn(int screenTop)
{
    mWindow = std::make_unique<testsupport::TestWindow>();
    // No window manager: the window takes exactly the screen's place.
    mWindow->setGeometry(0, screenTop, 1024, kScreenHeight);
    auto *bar = new ActionBarWidget(mWindow.get());
    // The short auto-hide delay and slide duration keep each waitForSlide short.
    bar->autoHideTimer()->setInterval(20);
    bar->positionController()->setSlideDuration(40);
    mWindow->show();
    if (!QTest::qWaitForWindowExposed(mWindow.get()))
        return nullptr;
    // Exposure alone does not prove placement; this waits until the window's origin maps to the
    // screen's top, so the top band is measured on the intended screen.
    if (!QTest::qWaitFor([&] { return mWindow->mapToGlobal(QPoint(0, 0)) == QPoint(0, screenTop); }))
        return nullptr;
    bar->setFullScreenMode(true);
    return bar;
}

void TestActionBarTwoScreens::barOnTheLowerScreenFollowsThePointer()
{
    ActionBarWidget *bar = showOn(kScreenHeight);
    QVERIFY(bar);
    QCOMPARE(mWindow->screen(), QGuiApplication::screens().at(1));

    QCursor::setPos(500, kScreenHeight + 300);
    // setPos on a real server takes effect later; the test waits until the pointer really is at
    // (500, 1068) before expecting the slide.
    QTRY_COMPARE(QCursor::pos(), QPoint(500, kScreenHeight + 300));
    QVERIFY(testsupport::waitForSlide(bar, false));
    // Slid up puts the bar at y -32, above the window's top edge.
    QCOMPARE(bar->y(), -32);

    // The top band of the lower screen brings it back.
    QCursor::setPos(500, kScreenHeight + 10);
    QVERIFY(testsupport::waitForSlide(bar, true));
    QCOMPARE(bar->y(), 0);

    // The top of the upper screen is not this window's band.
    QCursor::setPos(500, 10);
    QVERIFY(testsupport::waitForSlide(bar, false));
    // Global y 10 is inside the upper screen and outside this window, so the bar must stay slid
    // up.
    QVERIFY(bar->positionController()->isSlidUp());
}

void TestActionBarTwoScreens::barOnTheUpperScreenIgnoresTheLowerOne()
{
    ActionBarWidget *bar = showOn(0);
    QVERIFY(bar);
    QCOMPARE(mWindow->screen(), QGuiApplication::screens().at(0));

    // Global y 778 is in the lower screen's top band, which must not bring this window's bar back.
    QCursor::setPos(500, kScreenHeight + 10);
    QVERIFY(testsupport::waitForSlide(bar, false));
    QCursor::setPos(500, 5);
    QVERIFY(testsupport::waitForSlide(bar, true));
    QCOMPARE(bar->y(), 0);
}

int main(int argc, char **argv)
{
    testsupport::TestEnvironment environment;
    QString reason;
    const QString display = fixtureDisplay(&reason);
    if (display.isEmpty()) {
        std::printf("SKIP: %s\n", qPrintable(reason));
        // Prints a SKIP line and exits with 77 without running any test.
        return 77;
    }
    // DISPLAY and the xcb platform must be set before QApplication is built, because it opens the
    // display while it is constructed.
    qputenv("DISPLAY", display.toLatin1());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestActionBarTwoScreens tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_actionbartwoscreens.moc"
