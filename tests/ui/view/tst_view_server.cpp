// The view and its input against rfb-test-server (libvncserver): pointer and
// wheel as the server receives them, keys, the clipboard both ways, the
// view's image against the server's framebuffer, and refreshing under a
// fast stream of updates.
#include "ServerProcess.h"
#include "TestMain.h"
#include "ViewSession.h"
#include "ViewTestSupport.h"

#include "ui/view/KeySequenceBuilder.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace testsupport;
using namespace viewtest;
using SkvViewer::FitToOrigin;
using SkvViewer::Scale;

namespace {

// Each call returns every matching line the server has logged since it started, not only new ones,
// so tests that wait more than once count from the start and cut the earlier lines off with mid().
QStringList eventLines(TestServerProcess &server, const QString &prefix)
{
    QStringList out;
    for (const QString &line : server.lines()) {
        if (line.startsWith(prefix))
            out << line;
    }
    return out;
}

// Waits until the server has logged `count` lines starting with prefix; returns them.
QStringList waitForEvents(TestServerProcess &server, const QString &prefix, int count, int timeoutMs = 10000)
{
    // Declared outside the lambda so the last poll's result is still here after a timeout and is
    // returned instead of an empty list.
    QStringList lines;
    // Short, the list fails every caller's comparison, which shows what did arrive.
    if (!QTest::qWaitFor([&] { return (lines = eventLines(server, prefix)).size() >= count; }, timeoutMs))
        qWarning("the server logged %d of %d %s lines", int(lines.size()), count, qPrintable(prefix));
    return lines;
}

// Builds the event by hand and delivers it synchronously with sendEvent, so positions outside the
// widget, such as (-40, 100) or (100, 70000) in dragsAreClamped, reach the view exactly as given.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// angleDelta is in eighths of a degree, so 120 is one full wheel notch; the event carries no pixel
// delta and no scroll phase.
void sendWheel(QWidget *w, const QPoint &pos, const QPoint &angleDelta)
{
    QWheelEvent event(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), angleDelta, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

// Waits until the view shows the server's framebuffer, within a channel tolerance.
bool waitForSameImage(ViewSession &s, TestServerProcess &server, const QString &dir, int tolerance, QString *why)
{
    // The server's framebuffer is dumped once, before waiting, so the view is compared with a
    // fixed snapshot and the server must not change during the wait.
    const QImage expected = server.dumpImage(dir);
    // Stays -1 in the failure text if no comparison ran; a negative result from
    // maxChannelDifference never counts as a match.
    int difference = -1;
    const auto same = [&] {
        difference = maxChannelDifference(expected, s.view->image());
        return difference >= 0 && difference <= tolerance;
    };
    // An engine failure ends the wait at once, and the second hasFailed check makes that early end
    // return false with the failure text instead of true.
    if (QTest::qWaitFor([&] { return s.engine.hasFailed() || same(); }, 15000) && !s.engine.hasFailed())
        return true;
    *why = QStringLiteral("view %1x%2, server %3x%4, difference %5, failure '%6'")
               .arg(s.view->image().width())
               .arg(s.view->image().height())
               .arg(expected.width())
               .arg(expected.height())
               .arg(difference)
               .arg(s.engine.failureText());
    return false;
}

} // namespace

// Each test starts its own server process and view session, so no server state or logged events
// carry over between tests; only mDir is shared.
class TestViewServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clickLandsOnTheRemotePixel_data();
    void clickLandsOnTheRemotePixel();
    void dragsAreClamped();
    void wheelNotches();
    void fixedSequencesInOrder();
    void tabReachesTheRemote();
    void modifiersReleasedOnFocusLoss();
    void clipboardBothWays();
    void imageEqualsServer();
    void imageIn256Colours();
    void keepsRefreshingWhileScrolling();

private:
    bool startSession(TestServerProcess &server, std::unique_ptr<ViewSession> &session);
    // Temporary directory where the server writes its framebuffer dumps for waitForSameImage; it
    // is removed when the test object is destroyed.
    QTemporaryDir mDir;
};

void TestViewServer::initTestCase()
{
    // Turns off debug output from the default logging category.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    QVERIFY(mDir.isValid());
}

// Starts a 640 x 400 server with the text scene and replaces session with a new one. It returns
// false if the server does not start or no first frame arrives, which the callers' QVERIFY turns
// into a test failure.
bool TestViewServer::startSession(TestServerProcess &server, std::unique_ptr<ViewSession> &session)
{
    if (!server.start({QStringLiteral("--size"), QStringLiteral("640x400"), QStringLiteral("--scene"),
                       QStringLiteral("text")}))
        return false;
    session = std::make_unique<ViewSession>(server.port());
    return session->waitForFrame();
}

void TestViewServer::clickLandsOnTheRemotePixel_data()
{
    QTest::addColumn<bool>("scaled");
    QTest::addColumn<QPoint>("click");
    QTest::addColumn<QPoint>("remote");
    // 640 x 400 in a 320 x 300 area scales to 320 x 200.
    QTest::newRow("original") << false << QPoint(123, 45) << QPoint(123, 45);
    QTest::newRow("original, last pixel") << false << QPoint(639, 399) << QPoint(639, 399);
    // The scale factor is 2 both ways, so (160, 100) maps to (320, 200). The last view pixel (319,
    // 199) doubles to (638, 398), so from the scaled view the remote pixel 639 is never reached.
    QTest::newRow("scaled") << true << QPoint(160, 100) << QPoint(320, 200);
    QTest::newRow("scaled, last pixel") << true << QPoint(319, 199) << QPoint(638, 398);
}

void TestViewServer::clickLandsOnTheRemotePixel()
{
    QFETCH(bool, scaled);
    QFETCH(QPoint, click);
    QFETCH(QPoint, remote);
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    // In a 320 x 300 area the width limits the scale to 320 / 640 = 0.5, giving 320 x 200, which
    // fits the height of 300; the original mode keeps 640 x 400.
    s->fit(scaled ? Scale : FitToOrigin, QSize(320, 300));
    QCOMPARE(s->view->displayRect().size(), scaled ? QSize(320, 200) : QSize(640, 400));
    QTest::mouseClick(s->view, Qt::LeftButton, Qt::NoModifier, click);
    // A click gives one press line with mask=1 (left button) and one release line with mask=0,
    // both at the remote position.
    const QStringList lines = waitForEvents(server, QStringLiteral("pointer"), 2);
    QCOMPARE(lines, (QStringList{QStringLiteral("pointer mask=1 x=%1 y=%2").arg(remote.x()).arg(remote.y()),
                                 QStringLiteral("pointer mask=0 x=%1 y=%2").arg(remote.x()).arg(remote.y())}));
}

void TestViewServer::dragsAreClamped()
{
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    s->fit(Scale, QSize(320, 300));
    // Traced at scale 2: the press at (10, 10) gives (20, 20). The move to (-40, 100) clamps x to
    // 0 and doubles y to 200. The move to (400, 100) clamps x to 639. The move to (100, 70000)
    // clamps y to 399. The release at (5000, 5000) gives (639, 399) with mask 0.
    sendMouse(s->view, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(s->view, QEvent::MouseMove, QPoint(-40, 100), Qt::NoButton, Qt::LeftButton);
    sendMouse(s->view, QEvent::MouseMove, QPoint(100, -1), Qt::NoButton, Qt::LeftButton);
    sendMouse(s->view, QEvent::MouseMove, QPoint(400, 100), Qt::NoButton, Qt::LeftButton);
    sendMouse(s->view, QEvent::MouseMove, QPoint(100, 70000), Qt::NoButton, Qt::LeftButton);
    sendMouse(s->view, QEvent::MouseButtonRelease, QPoint(5000, 5000), Qt::LeftButton, Qt::NoButton);
    const QStringList lines = waitForEvents(server, QStringLiteral("pointer"), 6);
    QCOMPARE(lines, (QStringList{QStringLiteral("pointer mask=1 x=20 y=20"), QStringLiteral("pointer mask=1 x=0 y=200"),
                                 QStringLiteral("pointer mask=1 x=200 y=0"),
                                 QStringLiteral("pointer mask=1 x=639 y=200"),
                                 QStringLiteral("pointer mask=1 x=200 y=399"),
                                 QStringLiteral("pointer mask=0 x=639 y=399")}));
}

void TestViewServer::wheelNotches()
{
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    // One notch up is one press and release of mask 8. The zero delta sends nothing. Four touchpad
    // steps of -30 add up to -120, exactly one notch down with mask 16. The final -20 is less than
    // a notch and sends nothing.
    sendWheel(s->view, QPoint(30, 40), QPoint(0, 120));
    sendWheel(s->view, QPoint(30, 40), QPoint(0, 0));
    for (int i = 0; i < 4; ++i)
        sendWheel(s->view, QPoint(30, 40), QPoint(0, -30)); // a touchpad's small steps
    sendWheel(s->view, QPoint(30, 40), QPoint(0, -20));
    // Its two lines come after any wheel lines, so waiting for six lines would expose an extra
    // wheel event from the leftover -20.
    QTest::mouseClick(s->view, Qt::RightButton, Qt::NoModifier, QPoint(7, 8)); // marks the end
    const QStringList lines = waitForEvents(server, QStringLiteral("pointer"), 6);
    QCOMPARE(lines, (QStringList{QStringLiteral("pointer mask=8 x=30 y=40"), QStringLiteral("pointer mask=0 x=30 y=40"),
                                 QStringLiteral("pointer mask=16 x=30 y=40"),
                                 QStringLiteral("pointer mask=0 x=30 y=40"),
                                 QStringLiteral("pointer mask=4 x=7 y=8"), QStringLiteral("pointer mask=0 x=7 y=8")}));
}

void TestViewServer::fixedSequencesInOrder()
{
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    // The window sends them through its own signal, also while not connected.
    using B = SkvViewer::KeySequenceBuilder;
    // The messages go straight into the engine's slot, bypassing the view's key handling. Each
    // chord presses its keys in order and releases them in reverse, so the three chords give 6 + 4
    // + 4 = 14 key lines.
    for (const QVector<quint32> &chord : {QVector<quint32>{B::kControlL, B::kAltL, B::kDelete},
                                          QVector<quint32>{B::kControlL, B::kEscape},
                                          QVector<quint32>{B::kSuperL, B::kLetterL}}) {
        for (const QByteArray &message : B::messages(B::chordStrokes(chord)))
            s->engine.slotSendMessageToVncServer(message);
    }
    const QStringList lines = waitForEvents(server, QStringLiteral("key"), 14);
    QCOMPARE(lines, (QStringList{"key down=1 sym=0xffe3", "key down=1 sym=0xffe9", "key down=1 sym=0xffff",
                                 "key down=0 sym=0xffff", "key down=0 sym=0xffe9", "key down=0 sym=0xffe3",
                                 "key down=1 sym=0xffe3", "key down=1 sym=0xff1b", "key down=0 sym=0xff1b",
                                 "key down=0 sym=0xffe3", "key down=1 sym=0xffeb", "key down=1 sym=0x4c",
                                 "key down=0 sym=0x4c", "key down=0 sym=0xffeb"}));
}

void TestViewServer::tabReachesTheRemote()
{
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    // The line edit gives Tab a local widget to move focus to; installKeyPath routes the window's
    // keys to the view.
    auto *edit = new QLineEdit(&s->window);
    s->window.layout()->addWidget(edit);
    s->view->installKeyPath(&s->window);
    s->window.show();
    s->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s->window));
    s->view->setFocus();
    QTRY_VERIFY(s->view->hasFocus());
    // Tab and Shift+Tab must go to the remote side and leave the focus on the view. Backtab
    // arrives as Shift down, Tab down and up, then Shift up, six lines in all.
    QTest::keyClick(&s->window, Qt::Key_Tab);
    QTest::keyClick(&s->window, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(s->view->hasFocus());
    QCOMPARE(waitForEvents(server, QStringLiteral("key"), 6),
             (QStringList{"key down=1 sym=0xff09", "key down=0 sym=0xff09", "key down=1 sym=0xffe1",
                          "key down=1 sym=0xff09", "key down=0 sym=0xff09", "key down=0 sym=0xffe1"}));
    // Keys typed anywhere in the window are the remote side's, not the line edit's.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_X);
    // mid(6) skips the six Tab lines, which eventLines returns again.
    QCOMPARE(waitForEvents(server, QStringLiteral("key"), 8).mid(6),
             (QStringList{"key down=1 sym=0x58", "key down=0 sym=0x58"}));
    // Stays empty only if the X never reached the line edit locally.
    QVERIFY(edit->text().isEmpty());
}

void TestViewServer::modifiersReleasedOnFocusLoss()
{
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    s->view->installKeyPath(&s->window);
    s->window.show();
    s->window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s->window));
    s->view->setFocus();
    // Neither key is released by the test; only the loss of focus below releases them.
    QTest::keyPress(&s->window, Qt::Key_Shift);
    QTest::keyPress(&s->window, Qt::Key_Alt);
    QCOMPARE(waitForEvents(server, QStringLiteral("key"), 2),
             (QStringList{"key down=1 sym=0xffe1", "key down=1 sym=0xffe9"}));
    // Activating another window takes the focus from the view, which must send releases for the
    // held modifiers, Alt first, then Shift.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QCOMPARE(waitForEvents(server, QStringLiteral("key"), 4).mid(2),
             (QStringList{"key down=0 sym=0xffe9", "key down=0 sym=0xffe1"}));
}

void TestViewServer::clipboardBothWays()
{
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    // In UTF-8 the text is g, r, ü (2 bytes), ß (2 bytes), a space and ✓ (3 bytes), giving len=10.
    s->clipboard.copyFromOtherProgram(QStringLiteral("gr\u00FC\u00DF \u2713"));
    QCOMPARE(waitForEvents(server, QStringLiteral("cuttext"), 1),
             QStringList{QStringLiteral("cuttext len=10 hex=6772c3bcc39f20e29c93")});
    // 70000 ASCII characters are 70000 bytes, cut to 65536 before sending, so the second line
    // reports len=65536.
    s->clipboard.copyFromOtherProgram(QString(70000, QLatin1Char('a')));
    QVERIFY(waitForEvents(server, QStringLiteral("cuttext"), 2).value(1).startsWith(
        QStringLiteral("cuttext len=65536 hex=6161")));

    // The server's text replaces ours and is not sent back.
    QVERIFY(server.command(QStringLiteral("cuttext vom Server \u00FC")));
    QTRY_COMPARE(s->clipboard.text(), QStringLiteral("vom Server \u00FC"));
    // If the server's text had been echoed back, the third cuttext line would be that text and not
    // this marker.
    s->clipboard.copyFromOtherProgram(QStringLiteral("marker"));
    const QStringList lines = waitForEvents(server, QStringLiteral("cuttext"), 3);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(2), QStringLiteral("cuttext len=6 hex=6d61726b6572"));
}

void TestViewServer::imageEqualsServer()
{
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    QString why;
    QVERIFY2(waitForSameImage(*s, server, mDir.path(), 0, &why), qPrintable(why));
    // Each change (a drawing, a scroll, a resize) must end with the view matching the server
    // exactly, tolerance 0.
    QVERIFY(server.command(QStringLiteral("draw 5")));
    QVERIFY2(waitForSameImage(*s, server, mDir.path(), 0, &why), qPrintable(why));
    QVERIFY(server.command(QStringLiteral("scroll 37")));
    QVERIFY2(waitForSameImage(*s, server, mDir.path(), 0, &why), qPrintable(why));
    QVERIFY(server.command(QStringLiteral("resize 500 330")));
    QVERIFY2(waitForSameImage(*s, server, mDir.path(), 0, &why), qPrintable(why));
    // After a remote resize the view's remote width and fit target follow the new size, and the
    // display is not left paused.
    QCOMPARE(s->view->remoteWidth(), 500);
    QCOMPARE(s->view->fitTarget(), QSize(500, 330));
    QVERIFY(!s->view->isDisplayPaused());

    // A static screen: the refresh rests (no ticks, no wake-ups), nothing is
    // copied and no frame goes out. (The server may still repeat an area it
    // sent, which wakes the refresh for a tick that finds nothing new.)
    bool quiet = false;
    // The loop measures again whenever an update completes during the quiet window, and it gives
    // up after 15 seconds.
    QDeadlineTimer deadline(15000);
    while (!quiet && !deadline.hasExpired()) {
        QTRY_VERIFY_WITH_TIMEOUT(!s->view->isRefreshRunning(), 5000);
        // A wake that is on its way already belongs to an earlier update.
        QCoreApplication::sendPostedEvents(s->view, QEvent::MetaCall);
        if (s->view->isRefreshRunning())
            continue;
        const quint64 updates = s->engine.completedUpdates();
        const quint64 ticks = s->view->refreshTicks();
        const quint64 copied = s->view->copiedPixels();
        const quint64 frames = s->view->framesEmitted();
        // Ten tick intervals in which nothing may happen.
        QTest::qWait(10 * SkvViewWidget::kRefreshInterval);
        // A repeated area from the server counts as an update and wakes the refresh, so this
        // window does not prove quiet and is measured again.
        if (s->engine.completedUpdates() != updates)
            continue;
        QVERIFY(!s->view->isRefreshRunning());
        QCOMPARE(s->view->refreshTicks(), ticks);
        QCOMPARE(s->view->copiedPixels(), copied);
        QCOMPARE(s->view->framesEmitted(), frames);
        quiet = true;
    }
    // False only if no quiet stretch of ten intervals occurred within 15 seconds.
    QVERIFY(quiet);
    // The next change wakes it.
    QVERIFY(server.command(QStringLiteral("draw 6")));
    QVERIFY2(waitForSameImage(*s, server, mDir.path(), 0, &why), qPrintable(why));
}

void TestViewServer::imageIn256Colours()
{
    TestServerProcess server;
    QVERIFY(server.start({QStringLiteral("--size"), QStringLiteral("640x400"), QStringLiteral("--scene"),
                          QStringLiteral("mixed")}));
    // Built directly instead of through startSession, because the encoding options must be set
    // before the first frame, and this test uses the mixed scene.
    ViewSession s(server.port());
    SkvViewer::RfbEncodingOptions options;
    options.use256Colors = true;
    s.engine.setEncodingOptions(options); // before ServerInit arrives
    QVERIFY(s.waitForFrame());
    QCOMPARE(s.view->frameBuffer()->pixelFormat, pixelFormat256);
    QCOMPARE(s.view->imageFormat(), QImage::Format_Indexed8);
    // One step of the 3-3-2 palette at most (blue has four levels).
    QString why;
    // Blue's four levels from 0 to 255 are 85 apart, so 85 is the largest difference that one
    // palette step can cause.
    QVERIFY2(waitForSameImage(s, server, mDir.path(), 85, &why), qPrintable(why));
    QVERIFY(server.command(QStringLiteral("draw 9")));
    QVERIFY2(waitForSameImage(s, server, mDir.path(), 85, &why), qPrintable(why));
}

void TestViewServer::keepsRefreshingWhileScrolling()
{
    TestServerProcess server;
    std::unique_ptr<ViewSession> s;
    QVERIFY(startSession(server, s));
    // Every update request resumes the display; updates come every 10 ms.
    QTimer scroller;
    scroller.setInterval(10);
    connect(&scroller, &QTimer::timeout, &scroller, [&server] { server.post(QStringLiteral("scroll 3")); });
    scroller.start();
    const quint64 updates = s->engine.completedUpdates();
    const quint64 frames = s->view->framesEmitted();
    // At least 20 completed updates and 10 emitted frames within 20 seconds show that the display
    // keeps refreshing under the constant stream of updates.
    QTRY_VERIFY_WITH_TIMEOUT(s->engine.completedUpdates() >= updates + 20 && s->view->framesEmitted() >= frames + 10,
                             20000);
    scroller.stop();
    QString why;
    // Once the stream stops, the view must settle on exactly the server's final image.
    QVERIFY2(waitForSameImage(*s, server, mDir.path(), 0, &why), qPrintable(why));
}

OSPRAY_TEST_MAIN(TestViewServer)
#include "tst_view_server.moc"
