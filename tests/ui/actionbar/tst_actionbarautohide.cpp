/*
 * Checks when the bar hides itself in full screen. It tests the pure AutoHidePolicy decision from
 * a pointer, the window size, the bar height and the slid-up, pinned and menu-open flags, then a
 * live bar steered by a pointer the test sets. Each test gets a fresh 600 x 300 window at global
 * (300, 400), whose bar ticks every 10 ms and slides in 40 ms, so a global pointer near y = 0 lies
 * far outside the window's top band. Slides are awaited through the shared waitForSlide, which
 * passes over slides that end the other way.
 */
#include "TestMain.h"

#include "ActionBarTestSupport.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/actionbar/AutoHidePolicy.h"
#include "ui/actionbar/PositionController.h"

#include <QTimer>
#include <QToolButton>

#include <memory>

using testsupport::TestWindow;

// One window and bar per test; mPointer is the global cursor position the bar reads, so moving it
// is what steers each timer tick.
class TestActionBarAutoHide : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void policy_data();
    void policy();
    void slidesByThePointerOfAWindowAwayFromTheOrigin();
    void staysWhilePinnedOrMenuOpenOrDragging_data();
    void staysWhilePinnedOrMenuOpenOrDragging();
    void leavingFullScreenMidSlideBringsTheBarBack();
    void slidUpFollowsTheDirection();
    void timerRunsExactlyInFullScreen();

private:
    bool waitForSlide(bool shown);

    std::unique_ptr<TestWindow> mWindow;
    ActionBarWidget *mBar = nullptr;
    QPoint mPointer;
};

void TestActionBarAutoHide::init()
{
    mWindow = std::make_unique<TestWindow>();
    mWindow->setMinimumSize(0, 0);
    // Away from the origin: its top edge is far below global y = 32.
    mWindow->setGeometry(300, 400, 600, 300);
    mBar = new ActionBarWidget(mWindow.get());
    // With the monitor button hidden, the bar settles at the 240-pixel width awaited below.
    mBar->displayMultiScreenButton(false);
    // A short tick and a short slide keep each test quick; waitForSlide allows 5 s for each slide.
    mBar->autoHideTimer()->setInterval(10);
    mBar->positionController()->setSlideDuration(40);
    // The lambda returns mPointer as it is at each call, so assigning mPointer alone moves the
    // cursor the bar sees.
    mBar->setCursorPositionSource([this] { return mPointer; });
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    QTRY_COMPARE(mBar->width(), 240);
    // Every pointer value below assumes this placement; if the window system moved the window, the
    // test stops here rather than failing later for no clear reason.
    QCOMPARE(mWindow->mapToGlobal(QPoint(0, 0)), QPoint(300, 400));
    // Global (400, 405) is window-local (100, 5), inside the 32-pixel band, so the bar stays in
    // view once full screen starts the timer.
    mPointer = QPoint(400, 405); // in the band
}

void TestActionBarAutoHide::cleanup()
{
    mWindow.reset();
    mBar = nullptr;
}

bool TestActionBarAutoHide::waitForSlide(bool shown)
{
    return testsupport::waitForSlide(mBar, shown);
}

// The pointer here is window-local. With a bar height of 32, y = 32 still counts as the band and y
// = 33 does not; x = 600 is one past the last column of a 600-wide window, and y = -5 lies above
// it, so both count as outside the band.
void TestActionBarAutoHide::policy_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("slidUp");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<bool>("menuOpen");
    QTest::addColumn<int>("action");
    const QSize window(600, 300);
    QTest::newRow("in the band, in view") << QPoint(10, 5) << false << false << false << int(AutoHidePolicy::Stay);
    QTest::newRow("in the band, away") << QPoint(10, 32) << true << false << false << int(AutoHidePolicy::SlideDown);
    QTest::newRow("below the band") << QPoint(10, 33) << false << false << false << int(AutoHidePolicy::SlideUp);
    QTest::newRow("below, already away") << QPoint(10, 200) << true << false << false << int(AutoHidePolicy::Stay);
    QTest::newRow("below, pinned") << QPoint(10, 200) << false << true << false << int(AutoHidePolicy::Stay);
    QTest::newRow("below, menu open") << QPoint(10, 200) << false << false << true << int(AutoHidePolicy::Stay);
    // On a screen above the window: not the window's top band.
    QTest::newRow("above the window") << QPoint(10, -5) << false << false << false << int(AutoHidePolicy::SlideUp);
    QTest::newRow("beside the window") << QPoint(600, 5) << false << false << false << int(AutoHidePolicy::SlideUp);
}

void TestActionBarAutoHide::policy()
{
    QFETCH(QPoint, pointer);
    QFETCH(bool, slidUp);
    QFETCH(bool, pinned);
    QFETCH(bool, menuOpen);
    QFETCH(int, action);
    AutoHidePolicy::Input input;
    input.pointer = pointer;
    input.windowSize = QSize(600, 300);
    input.barHeight = 32;
    input.slidUp = slidUp;
    input.pinned = pinned;
    input.menuOpen = menuOpen;
    QCOMPARE(int(AutoHidePolicy::decide(input)), action);
}

void TestActionBarAutoHide::slidesByThePointerOfAWindowAwayFromTheOrigin()
{
    mBar->setFullScreenMode(true);

    // A global y under the bar's height is still far above this window.
    mPointer = QPoint(400, 20);
    // Global y = 20 is window-local y = 20 - 400 = -380, outside the window, so the bar slides
    // away to y = -32, its full height above.
    QVERIFY(waitForSlide(false));
    QCOMPARE(mBar->y(), -32);
    QVERIFY(mBar->positionController()->isSlidUp());

    // Into the window's own top band: back.
    mPointer = QPoint(400, 410);
    QVERIFY(waitForSlide(true));
    QCOMPARE(mBar->y(), 0);
    QVERIFY(!mBar->positionController()->isSlidUp());

    // Below the band: away again, keeping its horizontal place.
    const int x = mBar->x();
    // Local y is 500 - 400 = 100, well past the 32-pixel band.
    mPointer = QPoint(400, 500);
    QVERIFY(waitForSlide(false));
    QCOMPARE(mBar->pos(), QPoint(x, -32));
}

void TestActionBarAutoHide::staysWhilePinnedOrMenuOpenOrDragging_data()
{
    QTest::addColumn<QString>("reason");
    QTest::newRow("pinned") << "pinned";
    QTest::newRow("menu open") << "menu";
    QTest::newRow("dragging") << "drag";
}

// Whatever holds the bar is put in place before full screen starts the timer, so no tick ever runs
// without it.
void TestActionBarAutoHide::staysWhilePinnedOrMenuOpenOrDragging()
{
    QFETCH(QString, reason);
    if (reason == QLatin1String("pinned")) {
        mBar->form().pinButton->click();
        QVERIFY(mBar->isPinned());
    } else if (reason == QLatin1String("menu")) {
        mBar->actionsMenu()->popup(mWindow->mapToGlobal(QPoint(10, 40)));
        QTRY_VERIFY(mBar->isMenuOpen());
    } else {
        mBar->positionController()->startDrag(8);
    }
    mBar->setFullScreenMode(true);
    // Local y = 600 - 400 = 200, well below the band.
    mPointer = QPoint(400, 600);
    QSignalSpy ticks(mBar->autoHideTimer(), &QTimer::timeout);
    // Five ticks give the policy several chances to start a slide, and none may have begun.
    QTRY_VERIFY(ticks.count() >= 5);
    QVERIFY(!mBar->positionController()->isSliding());
    QCOMPARE(mBar->y(), 0);

    // Without the reason, the next tick slides it away.
    if (reason == QLatin1String("pinned"))
        mBar->form().pinButton->click();
    else if (reason == QLatin1String("menu"))
        mBar->actionsMenu()->hide();
    else
        mBar->positionController()->endDrag();
    QVERIFY(waitForSlide(false));
}

void TestActionBarAutoHide::leavingFullScreenMidSlideBringsTheBarBack()
{
    // A 300 ms slide is still running when full screen is left a few lines below.
    mBar->positionController()->setSlideDuration(300);
    mBar->setFullScreenMode(true);
    mPointer = QPoint(400, 600);
    QTRY_VERIFY(mBar->positionController()->isSliding());
    mBar->setFullScreenMode(false);
    // Leaving full screen stops the ticks and sends the bar back into view, although the pointer
    // is still below the band.
    QVERIFY(!mBar->autoHideTimer()->isActive());
    QVERIFY(waitForSlide(true));
    QCOMPARE(mBar->y(), 0);
    QVERIFY(!mBar->positionController()->isSlidUp());

    // Turned round half-way, the flag still ends where the bar is.
    PositionController *controller = mBar->positionController();
    // false slides the bar away, as slidUpFollowsTheDirection shows; revealBar below reverses it
    // before the slide ends.
    controller->animateCollapse(false);
    QTRY_VERIFY(mBar->y() < 0);
    QVERIFY(controller->isSliding());
    controller->revealBar();
    QVERIFY(waitForSlide(true));
    QCOMPARE(mBar->y(), 0);
    QVERIFY(!controller->isSlidUp());
}

void TestActionBarAutoHide::slidUpFollowsTheDirection()
{
    PositionController *controller = mBar->positionController();
    // A slide down of a bar already in view leaves it "in view", not toggled.
    controller->animateCollapse(true);
    QVERIFY(waitForSlide(true));
    QVERIFY(!controller->isSlidUp());
    controller->animateCollapse(false);
    QVERIFY(waitForSlide(false));
    QVERIFY(controller->isSlidUp());
    // A request during a slide is dropped.
    controller->setSlideDuration(200);
    // With 200 ms slides, the second call lands while the first is still running, so only the
    // slide into view happens.
    controller->animateCollapse(true);
    controller->animateCollapse(false);
    QVERIFY(waitForSlide(true));
    QVERIFY(!controller->isSlidUp());
}

void TestActionBarAutoHide::timerRunsExactlyInFullScreen()
{
    QVERIFY(!mBar->autoHideTimer()->isActive());
    mWindow->showFullScreen();
    QTRY_VERIFY(mBar->autoHideTimer()->isActive());
    mWindow->showNormal();
    QTRY_VERIFY(!mBar->autoHideTimer()->isActive());
    mWindow->setWindowState(Qt::WindowFullScreen);
    QTRY_VERIFY(mBar->autoHideTimer()->isActive());
    // The old bar goes before a new one is made for the same window; the new one is the window's
    // child and is deleted with it in cleanup.
    delete mBar;
    mBar = nullptr;
    // A bar made for a window that is already full screen starts its timer.
    auto *bar = new ActionBarWidget(mWindow.get());
    QVERIFY(bar->autoHideTimer()->isActive());
    QVERIFY(bar->isFullScreenMode());
}

OSPRAY_TEST_MAIN(TestActionBarAutoHide)
#include "tst_actionbarautohide.moc"
