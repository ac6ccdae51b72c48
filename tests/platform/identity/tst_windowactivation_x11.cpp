// Bringing another program's window to the top on a private Xvfb: two
// windows of platform-x11peer, with no window manager and with an EWMH one
// (platform-x11peer wm, which refuses every restacking but its own), called
// directly and sent by the controller to the real viewer. Another X client
// (X11Probe) reads the stacking order.
#include "X11Probe.h"
#include "XvfbDisplay.h"

#include "platform/identity/WindowActivation.h"
#include "platform/identity/X11WindowActivation.h"

#include <QProcess>

using platform::WindowActivation;
using platform::X11WindowActivation;
using testsupport::X11Probe;

namespace {

// A helper program that prints lines as things happen and runs until its
// standard input closes.
class Peer
{
public:
    // Stopping closes the helper's standard input, so a Peer going out of scope never leaves its
    // helper running on the display.
    ~Peer() { stop(); }

    // Returns the first output line holding readyText, or an empty string when the program did not
    // start within five seconds or ended or timed out before printing it. Standard error goes
    // straight to the test's own, so only standard output is collected.
    QString start(const QString &program, const QStringList &arguments, const QString &readyText)
    {
        mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProcess.start(program, arguments);
        if (!mProcess.waitForStarted(5000))
            return QString();
        return waitForLine(readyText);
    }
    // The first whole line that holds the text (empty when none came).
    QString waitForLine(const QString &text, int timeoutMs = 15000)
    {
        // Each poll appends new output to mOutput and rescans all of it, so a line seen earlier
        // matches again; the piece after the last newline is skipped because it may still be
        // incomplete. Polling also stops once the program has ended.
        QString found;
        const bool ended = QTest::qWaitFor([&] {
            mOutput += QString::fromUtf8(mProcess.readAllStandardOutput());
            const QStringList lines = mOutput.split(QLatin1Char('\n'));
            for (int i = 0; i + 1 < lines.size(); ++i) {
                const QString &line = lines.at(i);
                if (line.contains(text)) {
                    found = line;
                    return true;
                }
            }
            return mProcess.state() == QProcess::NotRunning;
        }, timeoutMs);
        Q_UNUSED(ended)
        return found;
    }
    void send(const QString &line)
    {
        // Each message goes out as one line ending in a newline, and the call waits up to five
        // seconds for it to be written.
        mProcess.write(line.toUtf8() + '\n');
        mProcess.waitForBytesWritten(5000);
    }
    QString output()
    {
        mOutput += QString::fromUtf8(mProcess.readAllStandardOutput());
        return mOutput;
    }
    bool stop()
    {
        // A Peer that was never started is also NotRunning, so stop reports success for it; the
        // unused manager passes this way when no window manager was asked for.
        if (mProcess.state() == QProcess::NotRunning)
            return true;
        // Closing the write channel ends the helper's standard input, which is its signal to quit;
        // false means it had to be killed after twenty seconds.
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(20000)) {
            mProcess.kill();
            mProcess.waitForFinished();
            return false;
        }
        return true;
    }
    QProcess &process() { return mProcess; }

private:
    QProcess mProcess;
    QString mOutput;
};

QString binary(const char *name)
{
    return testsupport::TestEnvironment::binDir() + QLatin1Char('/') + QLatin1String(name);
}

QString testBinary(const char *name)
{
    // Product programs sit in binDir itself, while test helpers come from the tests directory
    // beside it.
    return testsupport::TestEnvironment::binDir() + QStringLiteral("/../tests/") + QLatin1String(name);
}

} // namespace

class TestWindowActivationX11 : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void anotherProgramsWindowComesToTop_data();
    void anotherProgramsWindowComesToTop();
    void unknownWindowsFailQuietly_data();
    void unknownWindowsFailQuietly();

private:
    // Starts the window manager (when asked) and the two windows; false with a
    // failed check.
    bool startPeers(bool windowManager, Peer &manager, Peer &windows, quint64 &lower, quint64 &upper);
};

void TestWindowActivationX11::initTestCase()
{
    // Without a private Xvfb display every test in this class is skipped, with the reason
    // XvfbDisplay gives.
    if (!testsupport::XvfbDisplay::current())
        QSKIP(qPrintable(testsupport::XvfbDisplay::skipReason()));
}

bool TestWindowActivationX11::startPeers(bool windowManager, Peer &manager, Peer &windows, quint64 &lower,
                                         quint64 &upper)
{
    // The manager must be up before the windows are mapped, so that their map requests go through
    // it.
    if (windowManager && manager.start(testBinary("platform-x11peer"), {QStringLiteral("wm")}, QStringLiteral("ready"))
                             != QLatin1String("ready"))
        return false;
    // The ready line is "windows <lower> <upper>", so splitting it on spaces gives exactly three
    // parts; the empty string from a failed start splits into one part and fails the size check.
    const QStringList ids =
        windows.start(testBinary("platform-x11peer"), {QStringLiteral("windows")}, QStringLiteral("windows "))
            .split(QLatin1Char(' '));
    if (ids.size() != 3)
        return false;
    // toULongLong yields 0 for text that is not a number, which the final check rejects.
    lower = ids.at(1).toULongLong();
    upper = ids.at(2).toULongLong();
    return lower != 0 && upper != 0;
}

void TestWindowActivationX11::anotherProgramsWindowComesToTop_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::addColumn<bool>("throughViewer");
    QTest::newRow("no window manager, direct") << false << false;
    QTest::newRow("EWMH window manager, direct") << true << false;
    QTest::newRow("no window manager, controller to viewer") << false << true;
    QTest::newRow("EWMH window manager, controller to viewer") << true << true;
}

void TestWindowActivationX11::anotherProgramsWindowComesToTop()
{
    QFETCH(bool, windowManager);
    QFETCH(bool, throughViewer);
    Peer manager;
    Peer windows;
    quint64 lower = 0;
    quint64 upper = 0;
    QVERIFY(startPeers(windowManager, manager, windows, lower, upper));
    X11Probe probe;
    QVERIFY(probe.isOpen());
    // The upper window was mapped second, so it starts on top; this pins the starting order before
    // any activation.
    QCOMPARE(probe.topmostViewable(), upper);

    Peer controller;
    QProcess viewer;
    if (throughViewer) {
        // The first request goes to controller-sim on its command line; the test then waits until
        // the controller logs the viewer's AUTH line before looking at the stack.
        QVERIFY(!controller.start(binary("controller-sim"), {QStringLiteral("BRING_WINDOW_TO_TOP:%1").arg(lower)},
                                  QStringLiteral("listening on"))
                     .isEmpty());
        viewer.setProcessChannelMode(QProcess::ForwardedChannels);
        viewer.start(binary("ospray"), {QStringLiteral("session-x11")});
        QVERIFY(viewer.waitForStarted());
        QVERIFY(!controller.waitForLine(QStringLiteral("<<< AUTH:session-x11"), 30000).isEmpty());
    } else {
        QVERIFY(WindowActivation::bringToTop(lower));
    }
    // The raise happens in other processes and on the X server, so the stack is polled for up to
    // ten seconds instead of read once.
    QTRY_COMPARE_WITH_TIMEOUT(probe.topmostViewable(), lower, 10000);
    // Focus is checked only without a window manager, since the wm helper raises a window on
    // activation but never sets focus.
    if (!windowManager)
        QCOMPARE(probe.inputFocus(), lower);

    if (throughViewer)
        controller.send(QStringLiteral("BRING_WINDOW_TO_TOP:%1").arg(upper));
    else
        QVERIFY(X11WindowActivation::activate(upper));
    QTRY_COMPARE_WITH_TIMEOUT(probe.topmostViewable(), upper, 10000);

    if (windowManager) {
        // The manager was asked, as a pager asks.
        QVERIFY2(!manager.waitForLine(QStringLiteral("activate %1 source 2").arg(upper)).isEmpty(),
                 qPrintable(manager.output()));
        // The earlier activation of the lower window must have gone through the manager too; the
        // trailing newline makes the match a whole id rather than a prefix of a longer one.
        QVERIFY(manager.output().contains(QStringLiteral("activate %1 source 2\n").arg(lower)));
    }
    if (throughViewer) {
        // Ids that name no window change nothing, and the viewer goes on.
        for (const char *payload : {"0", "not a number", "536870911", "99999999999"})
            controller.send(QStringLiteral("BRING_WINDOW_TO_TOP:") + QLatin1String(payload));
        // Raising the lower window after the bad ids shows the viewer still handles requests.
        controller.send(QStringLiteral("BRING_WINDOW_TO_TOP:%1").arg(lower));
        QTRY_COMPARE_WITH_TIMEOUT(probe.topmostViewable(), lower, 10000);
        // After CLOSE the viewer must exit normally with code 0, and the controller, once stopped,
        // must have logged the viewer's ABOUT_TO_CLOSE message.
        controller.send(QStringLiteral("CLOSE:"));
        QVERIFY(viewer.waitForFinished(30000));
        QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(viewer.exitCode(), 0);
        QVERIFY(controller.stop());
        QVERIFY2(controller.output().contains(QLatin1String("<<< ABOUT_TO_CLOSE:1")), qPrintable(controller.output()));
    }
    QVERIFY(windows.stop());
    QVERIFY(manager.stop());
}

void TestWindowActivationX11::unknownWindowsFailQuietly_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("zero") << 0;
    QTest::newRow("a window that has gone") << 1;
    QTest::newRow("free id") << 2;
    QTest::newRow("beyond the X id range") << 3;
    QTest::newRow("beyond 32 bits") << 4;
}

void TestWindowActivationX11::unknownWindowsFailQuietly()
{
    QFETCH(int, kind);
    Peer manager;
    Peer windows;
    quint64 lower = 0;
    quint64 upper = 0;
    // Every kind starts from the same two windows with upper on top, so the final checks can tell
    // whether anything moved.
    QVERIFY(startPeers(false, manager, windows, lower, upper));
    quintptr id = 0;
    switch (kind) {
    case 1: {
        // The other program's window, after that program ended.
        Peer gone;
        quint64 goneLower = 0;
        quint64 goneUpper = 0;
        // Reusing startPeers without a manager gives a second pair of real windows; once their
        // program stops, goneUpper once named a window but names none now.
        QVERIFY(startPeers(false, manager, gone, goneLower, goneUpper));
        QVERIFY(gone.stop());
        id = quintptr(goneUpper);
        break;
    }
    case 2:
        // An id 0x1000 past a live window's id, expected to be unused.
        id = quintptr(upper + 0x1000);
        break;
    case 3:
        // One past the largest id X11WindowActivation accepts.
        id = quintptr(X11WindowActivation::kMaxWindowId) + 1;
        break;
    case 4:
        // Xlib would cut this to the lower window's id.
        id = quintptr(lower) | (quintptr(1) << 40);
        break;
    default:
        break;
    }
    X11Probe probe;
    // The stack is read after any extra helper has ended, so the comparison sees only what
    // bringToTop itself did.
    const QList<quint64> before = probe.viewableStack();
    // Every kind must fail, leave the viewable stacking order exactly as it was and keep upper on
    // top.
    QVERIFY(!WindowActivation::bringToTop(id));
    QCOMPARE(probe.viewableStack(), before);
    QCOMPARE(probe.topmostViewable(), upper);
}

OSPRAY_X11_TEST_MAIN(TestWindowActivationX11)
#include "tst_windowactivation_x11.moc"
