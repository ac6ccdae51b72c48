// The viewer window's taskbar indicator as a desktop sees it, on a private
// Xvfb: the window's _NET_WM_ICON, read by another X client, runs through the
// frames of the shipped animation while the window connects or is
// disconnected, and is the static icon once connected. The window finds the
// animations in its current directory (build/bin, where the build puts them).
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

private:
    // The animation frames that the window's icon shows, in the order shown,
    // as indexes into frames (icons that are none of them are left out);
    // stops at `distinct` different frames or after the time-out.
    QList<int> watchIcon(quint64 window, const QList<QImage> &frames, int distinct);

    testsupport::X11Probe mProbe;
};

void TestTaskbarWindowX11::initTestCase()
{
    if (!testsupport::XvfbDisplay::current())
        QSKIP(qPrintable(testsupport::XvfbDisplay::skipReason()));
    QVERIFY(mProbe.isOpen());
    QVERIFY(QDir::setCurrent(testsupport::TestEnvironment::binDir()));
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
    window.setThreadStopWaitMs(3000);
    // A link of the right form to an XMPP server that is not there: the
    // handler reports Connecting and keeps trying quietly.
    window.setConnectionData(windowtest::silentLink(), windowtest::deadXmppOptions());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.taskbarProgress().mode(), int(common::TaskbarProgressView::WindowIconMode));
    QVERIFY(QTest::qWaitFor([&] { return window.connectionStatus() == 1; }, 10000));
    const quint64 id = window.winId();

    QVERIFY(!watchIcon(id, connecting, 1).isEmpty());

    window.slotConnectionStateChanged(ConnectionState(state));
    const QList<int> seen = watchIcon(id, frames, 4);
    QVERIFY2(QSet<int>(seen.begin(), seen.end()).size() >= 4,
             qPrintable(QStringLiteral("%1 frames seen").arg(seen.size())));
    // Frame by frame: each new icon is the next frame (or one a little later
    // when the probe was slow).
    for (int i = 1; i < seen.size(); ++i) {
        const int step = (seen.at(i) - seen.at(i - 1) + frames.size()) % frames.size();
        QVERIFY2(step >= 1 && step <= frames.size() / 2,
                 qPrintable(QStringLiteral("frame %1 after %2").arg(seen.at(i)).arg(seen.at(i - 1))));
    }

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

OSPRAY_X11_TEST_MAIN(TestTaskbarWindowX11)
#include "tst_taskbarwindow_x11.moc"
