// Mouse events go through the platform layer, as a real drag does (press on
// the handle, moves while the button is held, grab by the bar).
#define QTEST_QPA_MOUSE_HANDLING

#include "TestMain.h"

#include "ActionBarTestSupport.h"
#include "ui/actionbar/BarPlacement.h"
#include "ui/actionbar/PositionController.h"
#include "ui/actionbar/Transformer.h"

#include <QLabel>
#include <QToolButton>

#include <memory>

using testsupport::TestWindow;

// Covers the snapping arithmetic, the bar's width, placement after a drag, folding and teardown.
// Each test builds its windows through makeBar, and cleanup destroys them after every test.
class TestActionBarPlacement : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();

    void snapRules_data();
    void snapRules();
    void width_data();
    void width();
    void placementX_data();
    void placementX();
    void dragByHandle_data();
    void dragByHandle();
    void pressOnButtonMovesNothing();
    void foldHidesOnlyWhatIsShown();
    void foldedButtonsStayFolded();
    void foldButtonWaitsForTheFold();
    void destroyedMidFoldAndMidSlide();

private:
    ActionBarWidget *makeBar(int windowWidth, bool monitorButton);
    void fold(ActionBarWidget *bar);
    void dragHandle(ActionBarWidget *bar, const QList<int> &moves);

    std::unique_ptr<QMainWindow> mDecoy;
    std::unique_ptr<TestWindow> mWindow;
};

void TestActionBarPlacement::cleanup()
{
    // The bar is a child of mWindow, so resetting it also deletes the bar.
    mWindow.reset();
    mDecoy.reset();
}

// Returns nullptr instead of failing, because QVERIFY can only be used in void functions; callers
// check the result with QVERIFY.
ActionBarWidget *TestActionBarPlacement::makeBar(int windowWidth, bool monitorButton)
{
    // Another main window, made first: the bar must place itself by its own
    // window, not by the application's first one.
    mDecoy = std::make_unique<QMainWindow>();
    mDecoy->resize(500, 300);
    mDecoy->show();
    mWindow = std::make_unique<TestWindow>();
    // Clearing the minimum size lets the requested width, as small as 300 in dragByHandle, take
    // effect.
    mWindow->setMinimumSize(0, 0);
    mWindow->resize(windowWidth, 400);
    auto *bar = new ActionBarWidget(mWindow.get());
    bar->displayMultiScreenButton(monitorButton);
    mWindow->show();
    if (!QTest::qWaitForWindowExposed(mWindow.get()))
        return nullptr;
    // The 16-pixel handle plus 32-pixel buttons: 16 + 32 × 7 = 240 without the monitor button, and
    // 272 with it.
    const int expected = 16 + 32 * (monitorButton ? 8 : 7);
    if (!QTest::qWaitFor([&] { return bar->width() == expected; }))
        return nullptr;
    // Places the bar once its width is final, so it starts at the centred x.
    bar->updatePosition();
    return bar;
}

// Toggles the fold in either direction. The button is disabled while the fold runs and enabled
// again when it ends, so waiting for that means the fold has finished.
void TestActionBarPlacement::fold(ActionBarWidget *bar)
{
    bar->form().collapseButton->click();
    QVERIFY(!bar->form().collapseButton->isEnabled());
    QTRY_VERIFY(bar->form().collapseButton->isEnabled());
}

void TestActionBarPlacement::snapRules_data()
{
    // The rows sit on either side of a 20-pixel snap distance. 20 snaps left but 21 stays free;
    // 765 is 20 from 785; 372 and 412 are 20 from 392; 413 is 21 away and stays free.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("snapped");
    // left 0, right 785, centred 392 (a 1025-pixel window, a 240-pixel bar)
    QTest::newRow("left edge") << 20 << int(Left) << 0;
    QTest::newRow("beyond the left edge") << -40 << int(Left) << 0;
    QTest::newRow("just off the left") << 21 << int(Free) << 21;
    QTest::newRow("right") << 765 << int(Right) << 785;
    QTest::newRow("beyond the right") << 900 << int(Right) << 785;
    QTest::newRow("centre from the left") << 372 << int(Centered) << 392;
    QTest::newRow("centre from the right") << 412 << int(Centered) << 392;
    QTest::newRow("free") << 413 << int(Free) << 413;
}

void TestActionBarPlacement::snapRules()
{
    QFETCH(int, x);
    QFETCH(int, mode);
    QFETCH(int, snapped);
    // Integer halving: (1025 − 240) / 2 = 392, and (1025 − 272) / 2 = 376.
    QCOMPARE(BarPlacement::centredX(1025, 240), 392);
    QCOMPARE(BarPlacement::centredX(1025, 272), 376);
    // The arguments are the dropped x, the left position 0, the right position rightX(1025, 240) =
    // 785, and the centre 392.
    const BarPlacement::Snap snap = BarPlacement::snap(x, 0, BarPlacement::rightX(1025, 240), 392);
    QCOMPARE(int(snap.mode), mode);
    QCOMPARE(snap.x, snapped);
}

void TestActionBarPlacement::width_data()
{
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("folded");
    QTest::addColumn<int>("width");
    // 240 = 16 + 7 × 32. Folded, only the handle, full screen, pin and collapse remain, so 16 + 3
    // × 32 = 112 whether or not the monitor button was shown.
    QTest::newRow("one display") << false << false << 240;
    QTest::newRow("several displays") << true << false << 272;
    QTest::newRow("one display, folded") << false << true << 112;
    QTest::newRow("several displays, folded") << true << true << 112;
}

void TestActionBarPlacement::width()
{
    QFETCH(bool, monitor);
    QFETCH(bool, folded);
    QFETCH(int, width);
    ActionBarWidget *bar = makeBar(1025, monitor);
    QVERIFY(bar);
    QCOMPARE(bar->height(), 32);
    if (folded) {
        fold(bar);
        QVERIFY(bar->isFolded());
    }
    QTRY_COMPARE(bar->width(), width);
    // Still centred at its new width.
    QTRY_COMPARE(bar->x(), 1025 / 2 - width / 2);
    if (folded) {
        fold(bar);
        // Unfolding brings back the width the bar had before, and the bar is still centred.
        QTRY_COMPARE(bar->width(), monitor ? 272 : 240);
        QTRY_COMPARE(bar->x(), 1025 / 2 - bar->width() / 2);
    }
}

void TestActionBarPlacement::placementX_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("xAfterResize");
    // A 1025-pixel window, a 272-pixel bar (centred at 376, right 753); the
    // bar is dropped dx pixels from the centre, then the window grows to 1225.
    QTest::newRow("left") << -366 << int(Left) << 0 << 0;
    QTest::newRow("right") << 370 << int(Right) << 753 << 953;
    QTest::newRow("centred") << 14 << int(Centered) << 376 << 476;
    QTest::newRow("free") << -176 << int(Free) << 200 << 200;
}

void TestActionBarPlacement::placementX()
{
    QFETCH(int, dx);
    QFETCH(int, mode);
    QFETCH(int, x);
    QFETCH(int, xAfterResize);
    ActionBarWidget *bar = makeBar(1025, true);
    QVERIFY(bar);
    PositionController *controller = bar->positionController();
    QCOMPARE(int(controller->mode()), int(Centered));
    // The bar starts centred: (1025 − 272) / 2 = 376.
    QCOMPARE(bar->x(), 376);

    dragHandle(bar, {dx});
    QCOMPARE(int(controller->mode()), mode);
    QCOMPARE(bar->x(), x);
    QCOMPARE(bar->y(), 0);

    // After the resize, updatePosition reapplies the mode. Left stays at 0, right and centred
    // follow the new width, and a free bar keeps its x.
    mWindow->resize(1225, 400);
    QTRY_COMPARE(mWindow->width(), 1225);
    bar->updatePosition();
    QCOMPARE(bar->x(), xAfterResize);
}

void TestActionBarPlacement::dragByHandle_data()
{
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<QList<int>>("moves");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("x");
    // 240-pixel bar. In a 1025-pixel window: centred 392, right 785.
    QTest::newRow("free") << 1025 << QList<int>{-50, -50} << int(Free) << 292;
    QTest::newRow("back to the centre") << 1025 << QList<int>{-100, 85} << int(Centered) << 392;
    QTest::newRow("right") << 1025 << QList<int>{200, 180} << int(Right) << 785;
    QTest::newRow("left") << 1025 << QList<int>{-200, -180} << int(Left) << 0;
    // Snapped left, the bar stays there until the pointer has moved more than
    // 20 pixels from where the handle was taken.
    QTest::newRow("stays left until pulled away") << 1025 << QList<int>{-380, 5} << int(Left) << 0;
    // The pointer is now 345 pixels left of where it took the handle. The bar follows that full
    // offset, 392 − 345 = 47, rather than moving on from its snapped position at 0.
    QTest::newRow("pulled away from the left") << 1025 << QList<int>{-380, 35} << int(Free) << 47;
    // In a 300-pixel window right is 60 and centred 30: the places overlap.
    QTest::newRow("left wins") << 300 << QList<int>{-15} << int(Left) << 0;
    QTest::newRow("right wins over centre") << 300 << QList<int>{15} << int(Right) << 60;
}

void TestActionBarPlacement::dragByHandle()
{
    QFETCH(int, windowWidth);
    QFETCH(QList<int>, moves);
    QFETCH(int, mode);
    QFETCH(int, x);
    ActionBarWidget *bar = makeBar(windowWidth, false);
    QVERIFY(bar);
    dragHandle(bar, moves);
    QCOMPARE(int(bar->positionController()->mode()), mode);
    QCOMPARE(bar->x(), x);
    QCOMPARE(bar->y(), 0);
}

// The pointer, in window coordinates, takes the handle by its dots and moves
// sideways by each step; the bar moves (and snaps) under it.
void TestActionBarPlacement::dragHandle(ActionBarWidget *bar, const QList<int> &moves)
{
    // The middle of the 16×32 handle, where its dots are.
    QPoint pointer = bar->form().leftSide->mapTo(mWindow.get(), QPoint(8, 16));
    QTest::mousePress(mWindow.get(), Qt::LeftButton, {}, pointer);
    // The press alone must start the drag, before any move.
    QVERIFY(bar->positionController()->isDragging());
    for (int dx : moves) {
        pointer.rx() += dx;
        QTest::mouseMove(mWindow.get(), pointer);
    }
    QTest::mouseRelease(mWindow.get(), Qt::LeftButton, {}, pointer);
    QVERIFY(!bar->positionController()->isDragging());
}

void TestActionBarPlacement::pressOnButtonMovesNothing()
{
    ActionBarWidget *bar = makeBar(1025, false);
    QVERIFY(bar);
    const int x = bar->x();
    // Presses on buttons must not start a drag. The 150-pixel move then checks that the bar keeps
    // both its x and its centred mode.
    for (QWidget *target : {static_cast<QWidget *>(bar->form().pinButton),
                            static_cast<QWidget *>(bar->form().helpButton)}) {
        QPoint pointer = target->mapTo(mWindow.get(), QPoint(16, 16));
        QTest::mousePress(mWindow.get(), Qt::LeftButton, {}, pointer);
        QVERIFY(!bar->positionController()->isDragging());
        pointer.rx() -= 150;
        QTest::mouseMove(mWindow.get(), pointer);
        QTest::mouseRelease(mWindow.get(), Qt::LeftButton, {}, pointer);
        QCOMPARE(bar->x(), x);
        QCOMPARE(int(bar->positionController()->mode()), int(Centered));
    }
}

void TestActionBarPlacement::foldHidesOnlyWhatIsShown()
{
    ActionBarWidget *bar = makeBar(1025, false);
    QVERIFY(bar);
    const ActionBarForm &form = bar->form();
    fold(bar);
    for (QToolButton *button : {form.actionsButton, form.viewButton, form.multiScreenButton, form.volumeButton,
                                form.optionsButton, form.helpButton})
        QVERIFY2(button->isHidden(), qPrintable(button->objectName()));
    for (QWidget *kept : {static_cast<QWidget *>(form.leftSide), static_cast<QWidget *>(form.fullScreenButton),
                          static_cast<QWidget *>(form.pinButton), static_cast<QWidget *>(form.collapseButton)})
        QVERIFY(kept->isVisible());

    // Unfolding does not show what was hidden before the fold.
    fold(bar);
    QVERIFY(!bar->isFolded());
    QVERIFY(form.volumeButton->isHidden());
    QVERIFY(form.multiScreenButton->isHidden());
    // The buttons that were visible before the fold come back.
    for (QToolButton *button : {form.actionsButton, form.viewButton, form.optionsButton, form.helpButton})
        QVERIFY(button->isVisible());
}

void TestActionBarPlacement::foldedButtonsStayFolded()
{
    ActionBarWidget *bar = makeBar(1025, false);
    QVERIFY(bar);
    const ActionBarForm &form = bar->form();
    fold(bar);
    QTRY_COMPARE(bar->width(), 112);

    // More displays, an audio-capable session, a usable link: all wait for
    // the bar to unfold.
    bar->displayMultiScreenButton(true);
    bar->slotEnableAudioAction();
    bar->setMainButtonsEnabled(false);
    bar->setMainButtonsEnabled(true);
    // Requests made while folded leave the buttons hidden. qWait(0) runs queued events, so a
    // deferred width change would show up before the check.
    QVERIFY(form.multiScreenButton->isHidden());
    QVERIFY(form.optionsButton->isHidden());
    QTest::qWait(0);
    QCOMPARE(bar->width(), 112);

    fold(bar);
    // The multi-screen request is applied on unfold, giving 16 + 8 × 32 = 272. The volume button
    // stays hidden.
    QVERIFY(form.multiScreenButton->isVisible());
    QVERIFY(form.volumeButton->isHidden());
    QTRY_COMPARE(bar->width(), 272);
}

void TestActionBarPlacement::foldButtonWaitsForTheFold()
{
    ActionBarWidget *bar = makeBar(1025, false);
    QVERIFY(bar);
    QToolButton *collapse = bar->form().collapseButton;
    collapse->click();
    // The second click lands while the button is disabled, so the bar ends folded instead of
    // toggling back.
    collapse->click(); // disabled: ignored
    QVERIFY(bar->isFolded());
    QTRY_VERIFY(collapse->isEnabled());
    QVERIFY(bar->isFolded());
    QTRY_COMPARE(bar->width(), 112);
    // While folded, the button shows the expand icon; once unfolded, it shows the collapse icon
    // again.
    const QImage expand = QIcon(QStringLiteral(":/viewer/action_bar/icon-expand-panel.png")).pixmap(32).toImage();
    QCOMPARE(collapse->icon().pixmap(32).toImage(), expand);
    fold(bar);
    const QImage unfold = QIcon(QStringLiteral(":/viewer/action_bar/icon-collapse-panel.png")).pixmap(32).toImage();
    QCOMPARE(collapse->icon().pixmap(32).toImage(), unfold);
}

void TestActionBarPlacement::destroyedMidFoldAndMidSlide()
{
    ActionBarWidget *bar = makeBar(1025, false);
    QVERIFY(bar);
    // A one-second slide makes sure the bar is deleted while the animation is still running.
    bar->positionController()->setSlideDuration(1000);
    bar->form().collapseButton->click();
    bar->positionController()->animateCollapse(false);
    QVERIFY(bar->positionController()->isSliding());
    // The QPointer clears itself when the Transformer is destroyed, which proves that deleting the
    // bar takes the Transformer with it.
    QPointer<Transformer> transformer = bar->findChild<Transformer *>();
    QVERIFY(transformer);
    delete bar;
    QVERIFY(!transformer);
    // Lets pending timers and animation ticks run after the deletion.
    QTest::qWait(50);

    // A new bar starts unfolded, in view and still.
    auto *next = new ActionBarWidget(mWindow.get());
    next->show();
    QVERIFY(!next->isFolded());
    QVERIFY(!next->positionController()->isSliding());
    QVERIFY(!next->positionController()->isSlidUp());
    // A fold on the new bar runs to completion and hides the help button.
    next->form().collapseButton->click();
    QTRY_VERIFY(next->form().collapseButton->isEnabled());
    QVERIFY(next->form().helpButton->isHidden());
}

OSPRAY_TEST_MAIN(TestActionBarPlacement)
#include "tst_actionbarplacement.moc"
