/*
 * Checks TaskbarProgressView against the ints of the local Status enum. applyStatus replays the
 * calls a window makes for each status, and each test then reads the TaskbarProgress values or the
 * colour of one pixel of the window icon. init gives each test function a fresh temporary
 * directory, and place copies fixture GIFs into it under the names the view looks up, so the
 * directory's contents decide which animation, if any, the view finds. onFrameUpdate steps one
 * frame by hand, while an hour-long frame interval keeps the view's timer from stepping on its
 * own.
 */
#include "TestMain.h"

#include "platform/taskbar/TaskbarProgress.h"
#include "ui/taskbar/TaskbarProgressView.h"

#include <QDir>
#include <QFile>
#include <QMovie>
#include <QTemporaryDir>
#include <QWindow>

using common::TaskbarProgressView;
using platform::taskbar::TaskbarProgress;
using DisplayState = TaskbarProgress::DisplayState;

namespace {

// Plain ints, passed to applyStatus as the window's status values; any other int falls through the
// switch and changes nothing.
enum Status { Disconnected = 0, Connecting = 1, Connected = 2 };

// What the window does on each status update.
void applyStatus(TaskbarProgressView &view, int status)
{
    switch (status) {
    case Disconnected:
        // Disconnected enters the busy state and then stops it, so once attached the tests expect
        // an Error bar at 100 of 100.
        view.setBusy();
        view.stop();
        view.show();
        break;
    case Connecting:
        view.setBusy();
        view.resume();
        view.show();
        break;
    case Connected:
        // Connected only hides; the busy and stop calls are not repeated.
        view.hide();
        break;
    }
}

QString fixture(const char *name)
{
    // Fixtures are read from the source tree, not from the build tree.
    return testsupport::TestEnvironment::sourceDir() + QStringLiteral("/tests/ui/taskbar/fixtures/") + QLatin1String(name);
}

QRgb iconColour(const QWindow &window)
{
    const QIcon icon = window.icon();
    // A window without an icon reads as 0, which the tests take to mean that no icon was set.
    if (icon.isNull())
        return 0;
    // Reads pixel (1,1) of a 4×4 rendering and masks off the alpha byte, so an opaque red frame
    // compares equal to kRed.
    return icon.pixmap(QSize(4, 4)).toImage().pixel(1, 1) & 0xFFFFFF;
}

// The RGB values the fixture frames are compared against: three_frames.gif is expected to cycle
// red, green, blue, and one_frame_yellow.gif to show yellow.
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kGreen = 0x00FF00;
constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kYellow = 0xFFFF00;

} // namespace

class TestTaskbarProgressView : public QObject
{
    Q_OBJECT

private:
    // init recreates this before every test function; replacing the pointer destroys the previous
    // QTemporaryDir, which by default removes its files.
    std::unique_ptr<QTemporaryDir> mDir;

    void place(const char *fixtureName, const QString &as)
    {
        // QFile::copy refuses to overwrite an existing file, so the old copy goes first; the tests
        // that swap a file partway through rely on this.
        QFile::remove(mDir->filePath(as));
        QVERIFY(QFile::copy(fixture(fixtureName), mDir->filePath(as)));
    }

private slots:
    void init() { mDir = std::make_unique<QTemporaryDir>(); }

    void buttonIndicatorFollowsStatus_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        // When false, the statuses are replayed before attach, which checks that the state is kept
        // and then applied when the window arrives.
        QTest::addColumn<bool>("attachFirst");
        QTest::addColumn<DisplayState>("display");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");

        QTest::newRow("connecting") << QList<int>{Connecting} << true << DisplayState::Indeterminate << 0 << 0;
        // A disconnected view shows a full bar, with maximum and value both 100 in the Error
        // state.
        QTest::newRow("disconnected: full stopped bar") << QList<int>{Disconnected} << true << DisplayState::Error << 100 << 100;
        QTest::newRow("connected: hidden") << QList<int>{Connecting, Connected} << true << DisplayState::NoProgress << 0 << 0;
        QTest::newRow("connected, then disconnected") << QList<int>{Connecting, Connected, Disconnected} << true
                                                      << DisplayState::Error << 100 << 100;
        QTest::newRow("disconnected, then connecting") << QList<int>{Disconnected, Connecting} << true
                                                       << DisplayState::Indeterminate << 0 << 0;
        // The second setBusy does nothing, so stop draws the full bar itself.
        QTest::newRow("connecting twice, then disconnected") << QList<int>{Connecting, Connecting, Disconnected} << true
                                                             << DisplayState::Error << 100 << 100;
        QTest::newRow("disconnected, connected, connecting") << QList<int>{Disconnected, Connected, Connecting} << true
                                                             << DisplayState::Indeterminate << 0 << 0;
        // Before attach only the state changes; attach applies it.
        QTest::newRow("connecting before attach") << QList<int>{Connecting} << false << DisplayState::Indeterminate << 0 << 0;
        QTest::newRow("connected before attach") << QList<int>{Connecting, Connected} << false << DisplayState::NoProgress << 0 << 0;
        // Unlike the attached disconnected row, the Error state arrives here with the range still
        // at 0 and 0.
        QTest::newRow("disconnected before attach") << QList<int>{Disconnected} << false << DisplayState::Error << 0 << 0;
    }
    void buttonIndicatorFollowsStatus()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, attachFirst);
        QFETCH(DisplayState, display);
        QFETCH(int, maximum);
        QFETCH(int, value);

        // The launcher entry shows the button's indicator in both modes.
        for (const int mode : {int(TaskbarProgressView::TaskbarButtonMode), int(TaskbarProgressView::WindowIconMode)}) {
            QWindow window;
            // A fresh window and view for each mode, so nothing carries over between the two
            // passes.
            TaskbarProgressView view(mode);
            // This test places no GIFs, so the view finds no animation in this directory.
            view.setAnimationDirectory(mDir->path());
            QCOMPARE(view.mode(), mode);
            if (attachFirst)
                view.attach(&window);
            for (int status : statuses)
                applyStatus(view, status);
            if (!attachFirst)
                view.attach(&window);

            TaskbarProgress *progress = view.progress();
            QVERIFY(progress);
            QCOMPARE(progress->displayState(), display);
            // Every row expects a minimum of 0.
            QCOMPARE(progress->minimum(), 0);
            QCOMPARE(progress->maximum(), maximum);
            QCOMPARE(progress->value(), value);
            // In button mode the window icon must be left alone: it is either unset or the
            // application's own icon, compared by cache key.
            if (mode == TaskbarProgressView::TaskbarButtonMode) {
                QVERIFY(!view.isAnimating());
                QVERIFY(window.icon().isNull() || window.icon().cacheKey() == QGuiApplication::windowIcon().cacheKey());
            }
        }
    }

    void iconAnimatesWhileConnecting()
    {
        // The normal busy animation is the three-frame red, green, blue fixture.
        place("three_frames.gif", QStringLiteral("progress_indeterminate_normal.gif"));
        QWindow window;
        TaskbarProgressView view(TaskbarProgressView::WindowIconMode);
        view.setAnimationDirectory(mDir->path());
        view.attach(&window);
        applyStatus(view, Connecting);
        QVERIFY(view.isAnimating());

        view.onFrameUpdate();
        QCOMPARE(iconColour(window), kRed);
        // The animated frame counts as not static, even though its colour matches the static icon.
        QVERIFY(!view.isStaticIconShown());
        view.onFrameUpdate();
        QCOMPARE(iconColour(window), kGreen);
        view.onFrameUpdate();
        QCOMPARE(iconColour(window), kBlue);
        view.onFrameUpdate();
        // After the third frame the animation wraps back to red.
        QCOMPARE(iconColour(window), kRed);
        // The frame timer drives it on its own too.
        QTRY_COMPARE(iconColour(window), kGreen);

        // Connected: the animation stops and the static icon (the first
        // frame of the first animation loaded) comes back.
        applyStatus(view, Connected);
        QVERIFY(!view.isAnimating());
        QVERIFY(view.isStaticIconShown());
        QCOMPARE(iconColour(window), kRed);
    }

    // The window starts disconnected, so the stopped animation may load
    // first; a session still shows the normal busy animation's first frame
    // as its static icon, not the stopped one.
    void staticIconIsTheNormalBusyFrame()
    {
        place("three_frames.gif", QStringLiteral("progress_indeterminate_normal.gif"));
        place("one_frame_yellow.gif", QStringLiteral("progress_indeterminate_stopped.gif"));
        QWindow window;
        TaskbarProgressView view(TaskbarProgressView::WindowIconMode);
        view.setAnimationDirectory(mDir->path());
        view.attach(&window);
        applyStatus(view, Disconnected);
        // Disconnected shows the one-frame stopped animation.
        view.onFrameUpdate();
        QCOMPARE(iconColour(window), kYellow);
        applyStatus(view, Connecting);
        view.onFrameUpdate();
        view.onFrameUpdate();
        // Two manual steps after Connecting reach green, the second frame of the normal animation.
        QCOMPARE(iconColour(window), kGreen);
        applyStatus(view, Connected);
        QVERIFY(view.isStaticIconShown());
        // The static icon is red, the first frame of the normal animation, although the yellow
        // animation was loaded first.
        QCOMPARE(iconColour(window), kRed);
    }

    // The window has its icon from attach on: the static icon at rest, also
    // when the session is up before the animation's first frame was due (a
    // quick connection, or a busy window).
    void iconBeforeTheFirstFrame_data()
    {
        QTest::addColumn<QList<int>>("beforeAttach");
        QTest::addColumn<QList<int>>("afterAttach");
        QTest::newRow("nothing yet") << QList<int>{} << QList<int>{};
        QTest::newRow("connected") << QList<int>{} << QList<int>{Connecting, Connected};
        QTest::newRow("started disconnected, then connected") << QList<int>{Disconnected}
                                                              << QList<int>{Connecting, Connected};
        QTest::newRow("connected before attach") << QList<int>{Connecting, Connected} << QList<int>{};
    }
    void iconBeforeTheFirstFrame()
    {
        QFETCH(QList<int>, beforeAttach);
        QFETCH(QList<int>, afterAttach);
        place("three_frames.gif", QStringLiteral("progress_indeterminate_normal.gif"));
        place("one_frame_yellow.gif", QStringLiteral("progress_indeterminate_stopped.gif"));
        QWindow window;
        TaskbarProgressView view(TaskbarProgressView::WindowIconMode);
        view.setAnimationDirectory(mDir->path());
        // With an hour between frames, no timer-driven frame can appear, so any icon seen comes
        // from attach or from a status change.
        view.setFrameIntervalMs(3600 * 1000);
        for (int status : beforeAttach)
            applyStatus(view, status);
        view.attach(&window);
        for (int status : afterAttach)
            applyStatus(view, status);
        // Every row expects the red static icon, including the row with attach alone.
        QCOMPARE(iconColour(window), kRed);
        QVERIFY(view.isStaticIconShown());
    }

    void stoppedFallsBackToStateAnimation()
    {
        // Of the names tried for the stopped state, only the last exists in the directory.
        place("one_frame_yellow.gif", QStringLiteral("progress_state_stopped.gif"));
        QWindow window;
        TaskbarProgressView view(TaskbarProgressView::WindowIconMode);
        view.setAnimationDirectory(mDir->path());
        view.attach(&window);
        applyStatus(view, Disconnected);
        // The names the view tried for the stopped state, in lookup order.
        QCOMPARE(view.animationNames(),
                 (QStringList{QStringLiteral("progress_indeterminate_stopped.gif"), QStringLiteral("progress_stopped.gif"),
                              QStringLiteral("progress_state_stopped.gif")}));
        view.onFrameUpdate();
        QCOMPARE(iconColour(window), kYellow);
    }

    void noAnimationsChangeNothing()
    {
        // No fixtures are placed, so every lookup finds nothing.
        QWindow window;
        TaskbarProgressView view(TaskbarProgressView::WindowIconMode);
        view.setAnimationDirectory(mDir->path());
        view.attach(&window);
        applyStatus(view, Connecting);
        view.onFrameUpdate();
        applyStatus(view, Disconnected);
        view.onFrameUpdate();
        applyStatus(view, Connected);
        // The icon was never set, so iconColour reports 0.
        QCOMPARE(iconColour(window), QRgb(0));
        // The static-icon flag is still expected to be set, even with no image behind it.
        QVERIFY(view.isStaticIconShown());
    }

    // A file that is not a valid animation is remembered as such and not
    // read again, even when it is replaced.
    void brokenAnimationIsCachedEmpty()
    {
        // The preferred name holds an invalid file; the test expects the view to fall back to
        // progress_normal.gif.
        place("broken.gif", QStringLiteral("progress_indeterminate_normal.gif"));
        place("three_frames.gif", QStringLiteral("progress_normal.gif"));
        QWindow window;
        TaskbarProgressView view(TaskbarProgressView::WindowIconMode);
        view.setAnimationDirectory(mDir->path());
        view.attach(&window);
        applyStatus(view, Connecting);
        view.onFrameUpdate();
        QCOMPARE(iconColour(window), kRed); // the fallback progress_normal.gif

        // Replacing the broken file with a valid one does not change what the view shows.
        place("one_frame_yellow.gif", QStringLiteral("progress_indeterminate_normal.gif"));
        view.onFrameUpdate();
        QCOMPARE(iconColour(window), kGreen); // still the fallback
    }

    // No window icons to show without X11 (the X11 window: tst_taskbarwindow_x11).
    void defaultModeWithoutX11()
    {
        // The default mode depends on the platform, so this check holds only when the run uses the
        // offscreen platform.
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("offscreen"));
        QCOMPARE(TaskbarProgressView::defaultMode(), int(TaskbarProgressView::TaskbarButtonMode));
    }

    // The program's own files only: the animations beside the executable,
    // never those of the working directory, whatever it holds.
    void neverReadsTheWorkingDirectory()
    {
        // setAnimationDirectory is not called here, because the default directory list is what is
        // under test.
        TaskbarProgressView view(TaskbarProgressView::WindowIconMode);
        const QString own = QCoreApplication::applicationDirPath();
        QCOMPARE(view.animationDirectories(), QStringList{own});
        // Nothing ships beside a test program: whatever shows came from elsewhere.
        QVERIFY(QDir(own).entryList({QStringLiteral("progress_*.gif")}).isEmpty());

        place("three_frames.gif", QStringLiteral("progress_indeterminate_normal.gif"));
        place("one_frame_yellow.gif", QStringLiteral("progress_normal.gif"));
        const QString before = QDir::currentPath();
        // Makes the temporary directory, which holds valid fixtures under the looked-up names, the
        // working directory.
        QVERIFY(QDir::setCurrent(mDir->path()));
        QWindow window;
        view.attach(&window);
        applyStatus(view, Connecting);
        view.onFrameUpdate();
        // The restore comes before the verification, because a failing QVERIFY returns at once and
        // would leave the process in the temporary directory.
        QDir::setCurrent(before);
        // Nothing was found beside the executable, so the icon stays unset.
        QVERIFY(window.icon().isNull());
    }

    // The animations shipped beside the viewer are valid.
    void shippedAnimationsLoad_data()
    {
        QTest::addColumn<QString>("name");
        // Every name the view may look up must be present in the build's binary directory.
        for (const char *name : {"progress_indeterminate_normal.gif", "progress_indeterminate_paused.gif",
                                 "progress_indeterminate_stopped.gif", "progress_normal.gif", "progress_paused.gif",
                                 "progress_stopped.gif", "progress_state_paused.gif", "progress_state_stopped.gif"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void shippedAnimationsLoad()
    {
        QFETCH(QString, name);
        QMovie movie(QDir(testsupport::TestEnvironment::binDir()).filePath(name));
        // CacheAll lets jumpToFrame reach any frame, not only the next one in sequence.
        movie.setCacheMode(QMovie::CacheAll);
        QVERIFY2(movie.isValid(), qPrintable(movie.fileName()));
        // Each animation needs at least two frames so that it visibly changes, and every frame
        // must be 32×32.
        QVERIFY(movie.frameCount() >= 2);
        for (int frame = 0; frame < movie.frameCount(); ++frame) {
            QVERIFY(movie.jumpToFrame(frame));
            QCOMPARE(movie.currentPixmap().size(), QSize(32, 32));
        }
    }
};

OSPRAY_TEST_MAIN(TestTaskbarProgressView)

#include "tst_taskbarprogressview.moc"
