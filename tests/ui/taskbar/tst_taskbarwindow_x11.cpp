// The viewer window's taskbar indicator as a desktop sees it, on a private
// Xvfb: the window's _NET_WM_ICON, read by another X client, runs through the
// frames of the shipped animation while the window connects or is
// disconnected, and is the static icon once connected. The animations are
// the viewer's own, beside it in build/bin.
#include "WindowTestSupport.h"
#include "X11Probe.h"
#include "XvfbDisplay.h"

#include "ui/window/SkvViewerWindow.h"

#include <QDir>
#include <QMovie>
#include <QSet>

using SkvViewer::ConnectionState;

namespace {

// As the desktop receives it: 32-bit ARGB, fully transparent pixels without colour.
QImage asIcon(const QImage &frame)
{
    QImage image = frame.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                line[x] = 0;
        }
    }
    return image;
}

QList<QImage> framesOf(const QString &name)
{
    QList<QImage> frames;
    QMovie movie(QDir(testsupport::TestEnvironment::binDir()).filePath(name));
    movie.setCacheMode(QMovie::CacheAll);
    for (int frame = 0; frame < movie.frameCount(); ++frame) {
        movie.jumpToFrame(frame);
        frames << asIcon(movie.currentImage());
    }
    return frames;
}

} // namespace

class TestTaskbarWindowX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void iconShowsTheConnection_data();
    void iconShowsTheConnection();
    void connectedBeforeTheFirstFrame();

private:
    // The animation frames that the window's icon shows, in the order shown,
    // as indexes into frames (icons that are none of them are left out),
    // stops at `distinct` different frames or after the time-out.
    QList<int> watchIcon(quint64 window, const QList<QImage> &frames, int distinct);

    testsupport::X11Probe mProbe;
};

void TestTaskbarWindowX11::initTestCase()
{
    if (!testsupport::XvfbDisplay::current())
        QSKIP(qPrintable(testsupport::XvfbDisplay::skipReason()));
    QVERIFY(mProbe.isOpen());
    qApp->setQuitOnLastWindowClosed(false);
}

QList<int> TestTaskbarWindowX11::watchIcon(quint64 window, const QList<QImage> &frames, int distinct)
{
    QList<int> seen;
    QSet<int> different;
    const bool enough = QTest::qWaitFor([&] {
        const int index = frames.indexOf(mProbe.windowIcon(window));
        if (index >= 0 && (seen.isEmpty() || seen.last() != index)) {
            seen << index;
            different << index;
        }
        return different.size() >= distinct;
    }, 10000);
    Q_UNUSED(enough)
    return seen;
}

void TestTaskbarWindowX11::iconShowsTheConnection_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("animation");
    QTest::newRow("connecting") << int(ConnectionState::Connecting) << QStringLiteral("progress_indeterminate_normal.gif");
    QTest::newRow("disconnected") << int(ConnectionState::Error_Deny)
                                  << QStringLiteral("progress_indeterminate_stopped.gif");
}

void TestTaskbarWindowX11::iconShowsTheConnection()
{
    QFETCH(int, state);
    QFETCH(QString, animation);
    const QList<QImage> connecting = framesOf(QStringLiteral("progress_indeterminate_normal.gif"));
    const QList<QImage> frames = framesOf(animation);
    QVERIFY(connecting.size() >= 3 && frames.size() >= 3);

    SkvViewerWindow window;
    // The viewer's animations ship beside it (build/bin), not beside the test.
    window.taskbarProgress().setAnimationDirectory(testsupport::TestEnvironment::binDir());
    window.setThreadStopWaitMs(3000);
    // A link of the right form to an XMPP server that is not there: the
    // handler reports Connecting and keeps trying quietly.
    window.setConnectionData(windowtest::silentLink(), windowtest::deadXmppOptions());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.taskbarProgress().mode(), int(common::TaskbarProgressView::WindowIconMode));
    QVERIFY(QTest::qWaitFor([&] { return window.connectionStatus() == 1; }, 10000));
    const quint64 id = window.winId();

    // The window's own timer animates the icon.
    QVERIFY(watchIcon(id, connecting, 2).size() >= 2);

    window.slotConnectionStateChanged(ConnectionState(state));
    QVERIFY(watchIcon(id, frames, 2).size() >= 2);

    // Frame by frame: with the timer held back, each step puts the next frame
    // on the display. Sampling the running animation instead would depend on
    // when the probe looks and when the window's requests reach the server.
    common::TaskbarProgressView &progress = window.taskbarProgress();
    progress.setFrameIntervalMs(3600 * 1000);
    const auto stepAndRead = [&] {
        progress.onFrameUpdate();
        QGuiApplication::sync(); // the server has applied the new icon
        return frames.indexOf(mProbe.windowIcon(id));
    };
    const int first = stepAndRead();
    QVERIFY(first >= 0);
    for (int step = 1; step <= frames.size(); ++step)
        QCOMPARE(stepAndRead(), (first + step) % frames.size());
    progress.setFrameIntervalMs(common::TaskbarProgressView::kFrameIntervalMs);

    // Connected: the static icon, the connecting animation's first frame
    // (also when the window started disconnected, as it does).
    window.slotConnectionStateChanged(ConnectionState::Connected_P2P);
    QTRY_COMPARE(mProbe.windowIcon(id), connecting.first());
    // It stays: several frame intervals pass without a change.
    QTest::qWait(5 * common::TaskbarProgressView::kFrameIntervalMs);
    QCOMPARE(mProbe.windowIcon(id), connecting.first());
    QVERIFY(!window.taskbarProgress().isAnimating());
    window.close();
}

// The session is up before the animation's first frame was due (a quick
// connection, or a window busy with its first paint): the desktop still
// reads the static icon on the window.
void TestTaskbarWindowX11::connectedBeforeTheFirstFrame()
{
    const QList<QImage> connecting = framesOf(QStringLiteral("progress_indeterminate_normal.gif"));
    QVERIFY(!connecting.isEmpty());
    SkvViewerWindow window;
    common::TaskbarProgressView &progress = window.taskbarProgress();
    progress.setAnimationDirectory(testsupport::TestEnvironment::binDir());
    // No frame falls due while the test runs.
    progress.setFrameIntervalMs(3600 * 1000);
    window.setThreadStopWaitMs(3000);
    window.setConnectionData(windowtest::silentLink(), windowtest::deadXmppOptions());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.slotConnectionStateChanged(ConnectionState::Connected_P2P);
    QTRY_COMPARE(mProbe.windowIcon(window.winId()), connecting.first());
    window.close();
}

OSPRAY_X11_TEST_MAIN(TestTaskbarWindowX11)
#include "tst_taskbarwindow_x11.moc"
