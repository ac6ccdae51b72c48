// The viewer window with its real handler thread: what it shows (checked by
// its pixels) and what it repaints, the reconnection rules, the close path,
// the link intake, the curtain and recording answers and the frames a
// recording takes.
#include "TestMain.h"

#include "LogCapture.h"
#include "WindowTestSupport.h"

#include "rfb/RfbEngine.h"
#include "session/RfbHandler.h"
#include "settings/Configuration.h"
#include "settings/ViewersSettings.h"
#include "telemetry/TelvoLogger.h"
#include "ui/recorder/ScreenRecorder.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/view/SkvViewWidget.h"
#include "ui/window/SkvViewerWindow.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QMutex>
#include <QPaintEvent>
#include <QSemaphore>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <memory>

using SkvViewer::ConnectionState;
using namespace windowtest;

namespace {

// A span of time, measured from its start, that a check waits out to see
// that nothing shows within it.
class Span
{
public:
    explicit Span(int ms)
        : mOver(&mTimer, &QTimer::timeout)
    {
        mTimer.setSingleShot(true);
        mTimer.setTimerType(Qt::PreciseTimer);
        mTimer.start(ms);
    }

    // True once the span is over.
    bool waitOut() { return mOver.count() == 1 || mOver.wait(5000); }

private:
    QTimer mTimer;
    QSignalSpy mOver;
};

// Where the widgets of one window were painted, in the window's coordinates.
class PaintLog : public QObject
{
public:
    explicit PaintLog(QWidget *window) : mWindow(window) {}
    QSet<QObject *> widgets;
    QRegion painted;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(object);
        if (event->type() == QEvent::Paint && widget && widget->window() == mWindow) {
            widgets.insert(widget);
            painted += static_cast<QPaintEvent *>(event)->region().translated(widget->mapTo(mWindow, QPoint(0, 0)));
        }
        return false;
    }

private:
    QWidget *mWindow;
};

// An encoder that notes the first pixel of each frame it is given.
struct SeenFrames
{
    QMutex mutex;
    QList<QRgb> pixels;
    bool contains(QRgb pixel)
    {
        QMutexLocker locker(&mutex);
        return pixels.contains(pixel);
    }
};

class FrameSink : public ScreenRecorder::ImplBase
{
public:
    explicit FrameSink(std::shared_ptr<SeenFrames> seen) : mSeen(std::move(seen)) {}
    int init() override { return 0; }
    int finalize() override { return 0; }
    int setup(int, int) override { return 0; }
    int processFrame(const QImage &image) override
    {
        QMutexLocker locker(&mSeen->mutex);
        mSeen->pixels << image.pixel(0, 0);
        return 0;
    }

private:
    std::shared_ptr<SeenFrames> mSeen;
};

// Fills the whole framebuffer with one 32-bit colour and marks it changed.
void fillFrameBuffer(RfbFrameBuffer &fb, quint32 colour)
{
    {
        QMutexLocker locker(&fb.lock);
        std::fill_n(reinterpret_cast<quint32 *>(fb.pixels), qint64(fb.width) * fb.height, colour);
    }
    fb.markDirty(0, 0, fb.width, fb.height);
}

} // namespace

class TestViewerWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void statusLabelShowsItsStateColour_data();
    void statusLabelShowsItsStateColour();
    void outsideTextShowsAsPlainText();
    void statesAndTexts();
    void sessionTickRepaintsOnlyTheDuration();

    void errorReconnectsAfterItsDelay();
    void laterErrorRestartsTheDelay();
    void connectionCancelsPendingReconnect();
    void closingCancelsReconnect();
    void connectionErrorStopsWithoutReconnect();
    void stopServesBlockingCallOfTheHandler();
    void restartFollowsASlowStop();

    void closeTwiceReportsOnce();
    void stuckHandlerDoesNotKeepProcessAlive();
    void destroyedOpenWithHandlerCallsPending();
    void closeLeavesNothingOfTheRunConnected();
    void endedWindowHearsNothingMoreOfTheHandler_data();
    void endedWindowHearsNothingMoreOfTheHandler();
    void destroyedOpenServesABlockingCallOfTheHandler();
    void closeStopsTheSessionTimer();
    void closeDropsAWaitingCurtainRequest();
    void stopCancelsAWaitingCurtainRequest();

    void reconnectionConnectsTheRunOnce();
    void pauseReachesTheEngine();
    void laterUserNameReachesTheRunningHandler();

    void linkIntake();
    void invalidLink();
    void specialKeysSavedOnClose();

    void curtainAnswers_data();
    void curtainAnswers();
    void curtainWithoutAnswer();
    void recordingFailureBox();
    void finishedRecordingShownInFolder();
    void recordingTakesTheViewsFrames();

private:
    std::unique_ptr<SkvViewerWindow> makeWindow(bool show = true);
    QMessageBox *waitForMessageBox(SkvViewerWindow *window);

    std::unique_ptr<SkvViewerWindow> mWindow;
};

void TestViewerWindow::initTestCase()
{
    // Closing the last window must not end the loops the test waits in.
    qApp->setQuitOnLastWindowClosed(false);
    telemetry::telvo::TelvoLogger::instance().setOptions(QJsonObject{{QStringLiteral("enabled"), true}});
    telemetry::telvo::TelvoLogger::instance().setInitialized(true);
}

void TestViewerWindow::init()
{
}

void TestViewerWindow::cleanup()
{
    mWindow.reset();
}

std::unique_ptr<SkvViewerWindow> TestViewerWindow::makeWindow(bool show)
{
    auto window = std::make_unique<SkvViewerWindow>();
    window->setThreadStopWaitMs(3000);
    window->setReconnectRestartMs(50);
    // A link of the right form to an XMPP server that is not there: the
    // handler keeps trying quietly while the test drives the states.
    window->setConnectionData(silentLink(), deadXmppOptions());
    if (show) {
        // Shown, it starts the handler, which then asks to sign in.
        window->show();
        if (!QTest::qWaitFor([&] { return window->connectionStatus() == 1; }, 10000))
            QTest::qFail("the shown window's handler never asked to sign in", __FILE__, __LINE__);
    }
    return window;
}

QMessageBox *TestViewerWindow::waitForMessageBox(SkvViewerWindow *window)
{
    QMessageBox *box = nullptr;
    const bool shown = QTest::qWaitFor([&] {
        box = window->findChild<QMessageBox *>();
        return box && box->isVisible();
    }, 5000);
    return shown ? box : nullptr;
}

void TestViewerWindow::statusLabelShowsItsStateColour_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QString>("text");
    QTest::newRow("connecting") << int(ConnectionState::Connecting) << qRgb(255, 99, 0) << "Connecting";
    QTest::newRow("connected") << int(ConnectionState::Connected_P2P) << qRgb(33, 132, 0) << "Connected";
    QTest::newRow("disconnected") << int(ConnectionState::Error_Auth) << qRgb(255, 33, 33) << "Disconnected";
}

void TestViewerWindow::statusLabelShowsItsStateColour()
{
    QFETCH(int, state);
    QFETCH(QRgb, colour);
    mWindow = makeWindow();
    mWindow->slotConnectionStateChanged(ConnectionState(state));
    QLabel *status = mWindow->statusBarLabels().status;
    QTEST(status->text(), "text");
    const QImage image = grabOf(status);
    QVERIFY2(countPixels(image, colour) > 0, "the label's colour is not drawn");
    for (QRgb other : {qRgb(255, 99, 0), qRgb(33, 132, 0), qRgb(255, 33, 33)}) {
        if (other != colour)
            QCOMPARE(countPixels(image, other), 0);
    }
}

void TestViewerWindow::outsideTextShowsAsPlainText()
{
    mWindow = makeWindow();
    const QString markup = QStringLiteral("<font color=\"#00ff00\">GREEN GREEN</font>");
    // The same text as rich text does draw green: the check below can see it.
    QLabel control;
    control.setTextFormat(Qt::RichText);
    control.setText(markup);
    control.resize(control.sizeHint());
    QVERIFY(countPixels(grabOf(&control), qRgb(0, 255, 0)) > 0);

    mWindow->slotRemoteHostNameChanged(markup);
    QLabel *device = mWindow->statusBarLabels().deviceName;
    QCOMPARE(device->text(), markup);
    QCOMPARE(countPixels(grabOf(device), qRgb(0, 255, 0)), 0);
    QCOMPARE(mWindow->windowTitle(), markup + QStringLiteral(" - Talvex Farolink"));

    mWindow->slotConnectionStateChanged(ConnectionState::UserState, markup);
    QLabel *statusText = mWindow->form().statusText;
    QCOMPARE(statusText->text(), markup);
    QVERIFY(statusText->isVisible());
    QCOMPARE(countPixels(grabOf(statusText), qRgb(0, 255, 0)), 0);

    mWindow->slotConnectionError(markup);
    QCOMPARE(statusText->text(), markup);
    QCOMPARE(countPixels(grabOf(statusText), qRgb(0, 255, 0)), 0);
    for (QLabel *label : mWindow->statusBar()->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
}

void TestViewerWindow::statesAndTexts()
{
    mWindow = makeWindow(false);
    SkvViewerWindow &window = *mWindow;
    QCOMPARE(window.lastMessage(), QStringLiteral("Initializing"));
    QCOMPARE(window.lastState(), ConnectionState::Idle);
    QSignalSpy type(&window, &SkvViewerWindow::signalConnectionTypeChanged);
    QSignalSpy events(&window, &SkvViewerWindow::signalSendStatInformation);

    window.setPolicy(2);
    window.slotConnectionStateChanged(ConnectionState::Checking);
    QCOMPARE(window.lastMessage(), QStringLiteral("Waiting for approval..."));
    window.slotConnectionStateChanged(ConnectionState::Checking, QStringLiteral("from the handler"));
    QCOMPARE(window.lastMessage(), QStringLiteral("from the handler"));

    common::TaskbarProgressView &taskbar = window.taskbarProgress();
    window.slotConnectionStateChanged(ConnectionState::Connecting);
    QVERIFY(taskbar.isVisible() && taskbar.isBusy() && !taskbar.isStopped());

    window.slotConnectionStateChanged(ConnectionState::Connected_P2P);
    QVERIFY(!taskbar.isVisible());
    window.slotConnectionStateChanged(ConnectionState::Connected_P2P);
    QCOMPARE(type.count(), 2);
    QCOMPARE(type.at(1).at(0).value<ViewerConnectionType>(), PeerToPeerConnection);
    QCOMPARE(window.connectionStatus(), 2);
    QCOMPARE(window.statusBarLabels().connectionType->text(), QStringLiteral("P2P"));
    QCOMPARE(events.count(), 3);
    QCOMPARE(events.at(0).at(0).toJsonObject().value(QStringLiteral("eventName")).toString(), QStringLiteral("Connecting"));
    QCOMPARE(events.at(1).at(0).toJsonObject().value(QStringLiteral("eventName")).toString(), QStringLiteral("ConnectedPeer"));

    // UserState shows its text and keeps the rest.
    window.slotConnectionStateChanged(ConnectionState::UserState);
    QCOMPARE(window.lastMessage(), QString());
    QCOMPARE(window.lastState(), ConnectionState::Connected_P2P);
    QCOMPARE(window.connectionType(), 3);
    // Response_Error and unknown values change nothing.
    window.slotConnectionStateChanged(ConnectionState::Response_Error, QStringLiteral("x"));
    window.slotConnectionStateChanged(ConnectionState(40), QStringLiteral("x"));
    QCOMPARE(window.lastMessage(), QString());
    QCOMPARE(window.lastState(), ConnectionState::Connected_P2P);

    window.slotConnectionStateChanged(ConnectionState::Error_Busy);
    QCOMPARE(window.connectionStatus(), 0);
    QCOMPARE(window.connectionType(), 0);
    QCOMPARE(window.statusBarLabels().connectionType->text(), QStringLiteral("None"));
    QCOMPARE(window.statusBarLabels().status->text(), QStringLiteral("Disconnected"));
    QVERIFY(window.isReconnectPending());
    QCOMPARE(type.count(), 2);
    QVERIFY(taskbar.isVisible() && taskbar.isBusy() && taskbar.isStopped());
}

void TestViewerWindow::sessionTickRepaintsOnlyTheDuration()
{
    mWindow = makeWindow();
    SkvViewerWindow *window = mWindow.get();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // The first framebuffer description starts the session and its timer.
    SkvViewer::RfbServerSettings settings;
    settings.pixelFormat = defaultPixelFormat;
    settings.width = 320;
    settings.height = 200;
    window->slotRfbInitData(settings);
    // The label shows whole seconds at each tick of a coarse timer: a tick
    // may show the same second again, or skip one. What is checked is the
    // repaint of a tick that changes the text, whichever second it shows.
    QLabel *duration = window->statusBarLabels().duration;
    const QString initial = duration->text();
    QTRY_VERIFY_WITH_TIMEOUT(duration->text() != initial, 10000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    const QString before = duration->text();

    PaintLog log(window);
    qApp->installEventFilter(&log);
    QTRY_VERIFY_WITH_TIMEOUT(duration->text() != before, 10000);
    const QString after = duration->text();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&log);

    // The label alone: nothing under it, not the window.
    QCOMPARE(log.widgets, QSet<QObject *>{duration});
    const QRect labelArea(duration->mapTo(window, QPoint(0, 0)), duration->size());
    QVERIFY2(labelArea.contains(log.painted.boundingRect()),
             qPrintable(QStringLiteral("painted %1,%2 %3x%4 outside the label at %5,%6 %7x%8")
                            .arg(log.painted.boundingRect().x()).arg(log.painted.boundingRect().y())
                            .arg(log.painted.boundingRect().width()).arg(log.painted.boundingRect().height())
                            .arg(labelArea.x()).arg(labelArea.y()).arg(labelArea.width()).arg(labelArea.height())));
    // What the user sees there is a later second than before.
    const QTime shownBefore = QTime::fromString(before, QStringLiteral("HH:mm:ss"));
    const QTime shownAfter = QTime::fromString(after, QStringLiteral("HH:mm:ss"));
    QVERIFY2(shownBefore.isValid() && shownAfter.isValid() && shownAfter > shownBefore,
             qPrintable(before + QStringLiteral(" then ") + after));
    // It looks as the bar's other values do.
    QLabel styled(after, duration->parentWidget());
    styled.setTextFormat(Qt::PlainText);
    styled.setStyleSheet(QLatin1String(StatusBarLabels::kValueStyle));
    styled.setAlignment(duration->alignment());
    styled.resize(duration->size());
    QCOMPARE(duration->grab().toImage().convertToFormat(QImage::Format_RGB32),
             styled.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

void TestViewerWindow::errorReconnectsAfterItsDelay()
{
    mWindow = makeWindow();
    QThread *thread = mWindow->rfbThread();
    QSignalSpy finished(thread, &QThread::finished);
    QSignalSpy started(thread, &QThread::started);
    QElapsedTimer clock;
    clock.start();
    mWindow->slotConnectionStateChanged(ConnectionState::Error);
    QVERIFY(mWindow->isReconnectPending());
    QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 15000);
    // The delay runs on a coarse timer, which Qt lets fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 95, qPrintable(QStringLiteral("stopped %1 ms after the error").arg(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(started.count() == 1, 15000);
    QVERIFY(thread->isRunning());
    // The restarted handler signs in again with the same session.
    QTRY_COMPARE(mWindow->connectionStatus(), 1);
}

void TestViewerWindow::laterErrorRestartsTheDelay()
{
    mWindow = makeWindow();
    mWindow->setReconnectDelayScale(0.05); // 5000 ms -> 250 ms, 100 ms -> 5 ms
    QThread *thread = mWindow->rfbThread();
    QSignalSpy finished(thread, &QThread::finished);
    mWindow->slotConnectionStateChanged(ConnectionState::Error);
    mWindow->slotConnectionStateChanged(ConnectionState::Error_Skv);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(finished.wait(5000));
    // 5 ms against 250 ms; the coarse timer may fire up to 5 % early.
    QVERIFY2(clock.elapsed() >= 200, "the earlier, shorter delay still ran");
    QCOMPARE(finished.count(), 1);
}

void TestViewerWindow::connectionCancelsPendingReconnect()
{
    mWindow = makeWindow();
    QThread *thread = mWindow->rfbThread();
    QSignalSpy finished(thread, &QThread::finished);
    mWindow->slotConnectionStateChanged(ConnectionState::Error);
    mWindow->slotConnectionStateChanged(ConnectionState::Connected_Relay);
    QVERIFY(!mWindow->isReconnectPending());
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    QVERIFY(thread->isRunning());
}

void TestViewerWindow::closingCancelsReconnect()
{
    mWindow = makeWindow();
    mWindow->setReconnectRestartMs(200);
    QThread *thread = mWindow->rfbThread();
    QSignalSpy finished(thread, &QThread::finished);
    QSignalSpy started(thread, &QThread::started);
    // Stopped, waiting for the restart.
    mWindow->slotConnectionStateChanged(ConnectionState::Error);
    QVERIFY(finished.wait(5000));
    QVERIFY(mWindow->isReconnectPending());
    mWindow->close();
    QVERIFY(!mWindow->isReconnectPending());
    // Nothing may start the handler again once the window closes.
    mWindow->slotActionConnect();
    mWindow->slotReConnect();
    mWindow->slotConnectionStateChanged(ConnectionState::Error);
    QVERIFY(!mWindow->isReconnectPending());
    QCoreApplication::processEvents();
    QCOMPARE(started.count(), 0);
    QVERIFY(!thread->isRunning());
}

void TestViewerWindow::connectionErrorStopsWithoutReconnect()
{
    mWindow = makeWindow();
    QThread *thread = mWindow->rfbThread();
    mWindow->slotConnectionStateChanged(ConnectionState::Error_Skv);
    QVERIFY(mWindow->isReconnectPending());
    mWindow->slotConnectionError(QStringLiteral("kvr url is not valid"));
    QVERIFY(!mWindow->isReconnectPending());
    QVERIFY(!thread->isRunning());
    QCOMPARE(mWindow->lastMessage(), QStringLiteral("kvr url is not valid"));
    QCOMPARE(mWindow->connectionStatus(), 0);
}

// The handler blocks in a call into the window (a display pause) just as the
// window stops its thread: the stop serves the call and the thread ends.
void TestViewerWindow::stopServesBlockingCallOfTheHandler()
{
    mWindow = makeWindow();
    SkvViewer::RfbHandler *handler = mWindow->rfbHandler();
    QThread *thread = mWindow->rfbThread();
    QSemaphore emitting;
    QMetaObject::invokeMethod(handler, [handler, &emitting] {
        emitting.release();
        emit handler->engine()->signalPauseDisplaying(true);
    }, Qt::QueuedConnection);
    QVERIFY(emitting.tryAcquire(1, 5000));
    QElapsedTimer clock;
    clock.start();
    mWindow->slotActionStop();
    QVERIFY(!thread->isRunning());
    QVERIFY2(clock.elapsed() < 2500, "the stop waited out its bound");
}

// The handler's thread ends only after the stop has stopped waiting for it:
// the restart due meanwhile is not lost, it follows the thread's end.
void TestViewerWindow::restartFollowsASlowStop()
{
    mWindow = makeWindow();
    mWindow->setThreadStopWaitMs(100);
    SkvViewer::RfbHandler *handler = mWindow->rfbHandler();
    QThread *thread = mWindow->rfbThread();
    auto release = std::make_shared<QSemaphore>();
    QSemaphore busy;
    QMetaObject::invokeMethod(handler, [release, &busy] {
        busy.release();
        release->acquire();
    }, Qt::QueuedConnection);
    QVERIFY(busy.tryAcquire(1, 5000));

    testsupport::LogCapture log;
    QSignalSpy started(thread, &QThread::started);
    mWindow->slotReConnect();
    QVERIFY(thread->isRunning());
    QVERIFY(mWindow->isReconnectPending());
    // The restart comes while the thread still runs.
    QVERIFY(QTest::qWaitFor([&] { return log.contains(QStringLiteral("RfbThread starting")); }, 5000));
    QVERIFY(thread->isRunning());
    QCOMPARE(started.count(), 0);

    release->release();
    QVERIFY(started.wait(5000));
    QTRY_COMPARE_WITH_TIMEOUT(mWindow->connectionStatus(), 1, 5000);
    QVERIFY(!mWindow->isReconnectPending());
    QVERIFY(thread->isRunning());
}

void TestViewerWindow::closeTwiceReportsOnce()
{
    mWindow = makeWindow();
    QSignalSpy aboutToClose(mWindow.get(), &SkvViewerWindow::signalAboutToClose);
    QSignalSpy records(&telemetry::telvo::TelvoLogger::instance(), &telemetry::internal::LogProvider::sendEvent);
    mWindow->close();
    QVERIFY(!mWindow->rfbThread()->isRunning());
    mWindow->close();
    QCOMPARE(aboutToClose.count(), 1);
    QCOMPARE(aboutToClose.at(0).at(0).value<IPCCommands::ViewerTerminationReason>(), IPCCommands::ClosedByViewer);
    int sessionEnds = 0;
    for (const QList<QVariant> &record : qAsConst(records)) {
        const QJsonObject event = record.at(1).toJsonObject();
        if (event.value(QStringLiteral("eventName")).toString() == QLatin1String("SessionEnd")) {
            ++sessionEnds;
            QCOMPARE(event.value(QStringLiteral("sessionId")).toString(), mWindow->sessionId());
            QVERIFY(!event.contains(QStringLiteral("eventData"))); // no picture yet: 0 s
        }
    }
    QCOMPARE(sessionEnds, 1);
}

void TestViewerWindow::stuckHandlerDoesNotKeepProcessAlive()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/window_stuck_child"), {QStringLiteral("300")});
    QVERIFY(child.waitForFinished(20000));
    const QByteArray output = child.readAll();
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
    QVERIFY2(output.contains("RfbThread stoped:  false"), output.constData());
    QVERIFY2(output.contains("ABOUT_TO_CLOSE 1"), output.constData());
}

// The main loop ends with the window open (an exit requested from the
// handler's thread) and its cleanup destroys the window without closing it,
// while calls the handler posted to the window wait: a start notice and an
// error state. The window stops its session first, while it is whole.
void TestViewerWindow::destroyedOpenWithHandlerCallsPending()
{
    mWindow = makeWindow();
    SkvViewer::RfbHandler *handler = mWindow->rfbHandler();
    QSignalSpy finished(mWindow->rfbThread(), &QThread::finished);
    QSemaphore posted;
    QMetaObject::invokeMethod(handler, [handler, &posted] {
        emit handler->signalHandlerStarted();
        emit handler->signalConnectionStateChanged(ConnectionState::Error);
        posted.release();
    }, Qt::QueuedConnection);
    QVERIFY(posted.tryAcquire(1, 5000));
    mWindow.reset();
    // Stopped in the destructor within its bound, not left running.
    QCOMPARE(finished.count(), 1);
}

// Once closed, nothing the engine still says reaches the view: neither a
// framebuffer description nor the direct wake of its resting refresh.
void TestViewerWindow::closeLeavesNothingOfTheRunConnected()
{
    mWindow = makeWindow(); // the handler has started: the run's connections exist
    SkvViewer::RfbEngine *engine = mWindow->rfbHandler()->engine();
    SkvViewWidget *view = mWindow->view();
    mWindow->close();
    QVERIFY(!mWindow->rfbThread()->isRunning());

    SkvViewer::RfbServerSettings settings;
    settings.pixelFormat = defaultPixelFormat;
    settings.width = 320;
    settings.height = 200;
    emit engine->signalSendRfbInitData(settings);
    emit engine->signalUpdateRfbData(settings);
    // A tick that finds nothing new lets the refresh rest.
    view->slotRefreshBuffer();
    QVERIFY(!view->isRefreshRunning());
    emit engine->signalUpdateCompleted(1);
    QCoreApplication::processEvents();
    QCOMPARE(view->remoteWidth(), -1);
    QCOMPARE(view->remoteHeight(), -1);
    QVERIFY(!view->isRefreshRunning());
}

// Closed, or destroyed while open, the window hears nothing more of its
// handler: not the stopped notice of the run that ends with it, nor (closed)
// a later start notice.
void TestViewerWindow::endedWindowHearsNothingMoreOfTheHandler_data()
{
    QTest::addColumn<bool>("destroyedOpen");
    QTest::newRow("closed") << false;
    QTest::newRow("destroyed open") << true;
}

void TestViewerWindow::endedWindowHearsNothingMoreOfTheHandler()
{
    QFETCH(bool, destroyedOpen);
    mWindow = makeWindow();
    SkvViewer::RfbHandler *handler = mWindow->rfbHandler();
    QSignalSpy finished(mWindow->rfbThread(), &QThread::finished);
    testsupport::LogCapture log;
    if (destroyedOpen) {
        mWindow.reset();
    } else {
        mWindow->close();
        emit handler->signalHandlerStarted();
        emit handler->signalHandlerStoped();
        QCoreApplication::processEvents();
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(log.count(QStringLiteral("SkvViewerWindow::slotRfbHandlerStoped")), 0);
    QCOMPARE(log.count(QStringLiteral("RfbHandler started")), 0);
}

// The handler waits in a blocking call into the window (a display pause) as
// the window is destroyed open: the stop serves the call while the window is
// whole, and the thread ends at once.
void TestViewerWindow::destroyedOpenServesABlockingCallOfTheHandler()
{
    mWindow = makeWindow();
    SkvViewerWindow *window = mWindow.get();
    QSignalSpy finished(mWindow->rfbThread(), &QThread::finished);
    QSemaphore calling;
    // The call the engine's display pause makes, made whether or not the
    // close has removed the run's connections yet; the thread cannot end
    // before it returns.
    QMetaObject::invokeMethod(mWindow->rfbHandler(), [window, &calling] {
        calling.release();
        QMetaObject::invokeMethod(window, "slotPauseDisplaying", Qt::BlockingQueuedConnection, Q_ARG(bool, true));
    }, Qt::QueuedConnection);
    QVERIFY(calling.tryAcquire(1, 5000));
    QElapsedTimer clock;
    clock.start();
    mWindow.reset();
    QCOMPARE(finished.count(), 1);
    QVERIFY2(clock.elapsed() < 2500, "the stop waited out its bound");
}

// Closed, the window's session timer stops: nothing shows a duration again.
void TestViewerWindow::closeStopsTheSessionTimer()
{
    mWindow = makeWindow();
    mWindow->setSessionTimerInterval(20);
    // The first framebuffer description starts the session and its timer.
    SkvViewer::RfbServerSettings settings;
    settings.pixelFormat = defaultPixelFormat;
    settings.width = 320;
    settings.height = 200;
    mWindow->slotRfbInitData(settings);
    QLabel *duration = mWindow->statusBarLabels().duration;
    duration->clear();
    QTRY_VERIFY_WITH_TIMEOUT(!duration->text().isEmpty(), 5000);
    mWindow->close();
    duration->clear();
    // Ends after many ticks of a timer still running.
    Span span(300);
    QVERIFY(span.waitOut());
    QCOMPARE(duration->text(), QString());
}

// A curtain request still waiting when the window closes is dropped: no box
// of its missing answer follows on the closed window.
void TestViewerWindow::closeDropsAWaitingCurtainRequest()
{
    mWindow = makeWindow(false);
    mWindow->setCurtainAnswerWaitMs(100);
    mWindow->setConnectionData(linkWith(QStringLiteral("features=") + QString::number(0x2000)), deadXmppOptions());
    QAction *curtain = mWindow->actionBar()->actionsMenu()->curtainModeAction();
    curtain->trigger();
    QVERIFY(!curtain->isEnabled());
    // Ends well after the request's wait would have.
    Span span(300);
    mWindow->close();
    QVERIFY(span.waitOut());
    QCoreApplication::processEvents();
    QVERIFY(!mWindow->findChild<QMessageBox *>());
}

// A curtain request still waiting when the session stops gets no answer:
// its items go back at once, and no "not available" box follows once the
// connection is made again.
void TestViewerWindow::stopCancelsAWaitingCurtainRequest()
{
    mWindow = makeWindow(false);
    mWindow->setCurtainAnswerWaitMs(200);
    mWindow->setConnectionData(linkWith(QStringLiteral("features=") + QString::number(0x2000)), deadXmppOptions());
    mWindow->show();
    QTRY_COMPARE_WITH_TIMEOUT(mWindow->connectionStatus(), 1, 10000);
    QAction *curtain = mWindow->actionBar()->actionsMenu()->curtainModeAction();
    curtain->trigger();
    QVERIFY(!curtain->isEnabled());
    // Ends well after the request's wait would have: what that wait shows is
    // shown by then.
    Span span(400);

    mWindow->slotActionStop();
    QSignalSpy started(mWindow->rfbThread(), &QThread::started);
    mWindow->slotActionConnect();
    QVERIFY(started.count() == 1 || started.wait(5000));
    QVERIFY(span.waitOut());
    QCoreApplication::processEvents();
    QVERIFY(!mWindow->findChild<QMessageBox *>());
    QVERIFY(curtain->isEnabled());
    QVERIFY(!curtain->isChecked());
}

// A reconnection removes the connections of the run that ended before the
// next run makes them again: what the handler says once reaches the window once.
void TestViewerWindow::reconnectionConnectsTheRunOnce()
{
    mWindow = makeWindow();
    QSignalSpy started(mWindow->rfbThread(), &QThread::started);
    mWindow->slotReConnect();
    QVERIFY(started.wait(5000));
    // The restarted handler asks to sign in: its run is connected.
    QTRY_COMPARE_WITH_TIMEOUT(mWindow->connectionStatus(), 1, 10000);

    testsupport::LogCapture log;
    SkvViewer::RfbHandler *handler = mWindow->rfbHandler();
    auto delivered = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(handler, [handler, delivered] {
        emit handler->signalConnectionError(QStringLiteral("said once"));
        // Posted after every delivery of the error.
        QMetaObject::invokeMethod(qApp, [delivered] { *delivered = true; }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(*delivered, 5000);
    QCOMPARE(log.count(QStringLiteral("slotConnectionError: said once")), 1);
}

// The window's pause goes to the engine, on the handler's thread.
void TestViewerWindow::pauseReachesTheEngine()
{
    mWindow = makeWindow();
    SkvViewer::RfbEngine *engine = mWindow->rfbHandler()->engine();
    QObject receiver;
    int pauses = 0;
    connect(engine, &SkvViewer::RfbEngine::signalPauseStreaming, &receiver, [&pauses] { ++pauses; },
            Qt::QueuedConnection);
    mWindow->slotActionPause();
    QTRY_COMPARE_WITH_TIMEOUT(pauses, 1, 5000);
}

// A user name handed on while the handler runs (a later START) reaches it;
// the name stored at its start was the one before.
void TestViewerWindow::laterUserNameReachesTheRunningHandler()
{
    mWindow = makeWindow();
    mWindow->setOrvoUser(QStringLiteral("second operator"));
    emit mWindow->signalOrvoUserChanged(QStringLiteral("second operator"));
    SkvViewer::RfbHandler *handler = mWindow->rfbHandler();
    QString name;
    // Run after the handed-on name, on the handler's thread.
    QVERIFY(QMetaObject::invokeMethod(handler, [handler, &name] { name = handler->orvoUserName(); },
                                      Qt::BlockingQueuedConnection));
    QCOMPARE(name, QStringLiteral("second operator"));
}

void TestViewerWindow::linkIntake()
{
    mWindow = makeWindow(false);
    SkvViewerWindow &window = *mWindow;
    ActionsMenu *menu = window.actionBar()->actionsMenu();
    QVERIFY(menu->ctrlAltDelAction());
    window.setConnectionData(linkWith(QStringLiteral("os_type=4&features=") + QString::number(0x2000)), deadXmppOptions());
    QVERIFY(!menu->ctrlAltDelAction());
    QCOMPARE(window.view()->remoteOsType(), 4);
    QVERIFY(menu->curtainModeAction()->isEnabled());
    QVERIFY(!menu->userInputBlockAction()->isEnabled());
    QVERIFY(window.actionBar()->form().actionsButton->isEnabled());

    QThread *thread = window.rfbThread();
    SkvViewer::RfbHandler *handler = window.rfbHandler();
    window.setConnectionData(linkWith(QStringLiteral("features=") + QString::number(0x4000)), deadXmppOptions());
    QVERIFY(menu->userInputBlockAction()->isEnabled());
    QVERIFY(menu->ctrlAltDelAction());
    QCOMPARE(window.view()->remoteOsType(), 3);
    QCOMPARE(window.rfbThread(), thread);
    QCOMPARE(window.rfbHandler(), handler);
    QCOMPARE(thread->objectName(), QStringLiteral("rfb_handler_thread"));
}

void TestViewerWindow::invalidLink()
{
    mWindow = std::make_unique<SkvViewerWindow>();
    KvrLink link;
    link.link = QStringLiteral("kvr://x");
    link.valid = link.parse(link.link);
    QVERIFY(!link.valid);
    mWindow->setConnectionData(link, deadXmppOptions());
    QVERIFY(mWindow->form().statusText->text().startsWith(
        QStringLiteral("Current version of Talvex Farolink doesn't support the format of TakeOver link provided.")));
    QVERIFY(!mWindow->actionBar()->form().actionsButton->isEnabled());
    // Shown, it still connects; the handler's own check ends it.
    QSignalSpy started(mWindow->rfbThread(), &QThread::started);
    mWindow->show();
    QVERIFY(started.count() == 1 || started.wait());
}

void TestViewerWindow::specialKeysSavedOnClose()
{
    mWindow = makeWindow(false);
    QAction *keys = mWindow->actionBar()->actionsMenu()->specialKeysAction();
    QVERIFY(keys->isEnabled());
    QVERIFY(keys->isChecked()); // the default
    keys->setChecked(false);
    QSignalSpy changed(&settings::Configuration::instance(), &settings::Configuration::sig_onConfigChanged);
    mWindow->close();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toULongLong(), qulonglong(0x20000));
    settings::ViewersSettings stored;
    settings::Configuration::loadUserSettingsNode(stored);
    QVERIFY(!stored.specialKeysChecked);
    // A new window starts from the stored choice; closing it unchanged saves nothing.
    mWindow = makeWindow(false);
    QVERIFY(!mWindow->actionBar()->actionsMenu()->specialKeysAction()->isChecked());
    mWindow->close();
    QCOMPARE(changed.count(), 1);
}

void TestViewerWindow::curtainAnswers_data()
{
    QTest::addColumn<bool>("activate");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("blockedBefore"); // Block User Input checked before the request
    QTest::addColumn<bool>("checked");       // Curtain Mode after the answer
    QTest::addColumn<bool>("blocked");       // Block User Input after the answer
    QTest::addColumn<QString>("message");
    const QString later = QStringLiteral("Curtain mode is currently not available. Please try again later");
    const QString failed = QStringLiteral("An error occurred while activating the curtain mode");
    QTest::newRow("activated") << true << 0 << false << true << true << "";
    QTest::newRow("deactivated") << false << 0 << true << false << false << "";
    QTest::newRow("deactivated, input was blocked alone") << false << 0 << false << false << false << "";
    QTest::newRow("in progress") << true << 1 << false << false << false << later;
    QTest::newRow("denied") << true << -2 << false << false << false
                            << "Curtain mode is not available due to security policies";
    QTest::newRow("not supported") << true << -3 << false << false << false
                                   << "Curtain mode is not supported by the device";
    QTest::newRow("failed") << true << -1 << false << false << false << failed;
    QTest::newRow("deactivation failed") << false << 7 << true << true << true << failed;
    // A refusal leaves both items as they were: the device still blocks the input.
    QTest::newRow("refused while input blocked") << true << -2 << true << false << true
                                                 << "Curtain mode is not available due to security policies";
    QTest::newRow("in progress while input blocked") << true << 1 << true << false << true << later;
    QTest::newRow("deactivation failed, input free") << false << 7 << false << true << false << failed;
}

void TestViewerWindow::curtainAnswers()
{
    QFETCH(bool, activate);
    QFETCH(int, result);
    QFETCH(bool, blockedBefore);
    QFETCH(bool, checked);
    QFETCH(bool, blocked);
    QFETCH(QString, message);
    mWindow = makeWindow(false);
    mWindow->setConnectionData(linkWith(QStringLiteral("features=") + QString::number(0x6000)), deadXmppOptions());
    ActionsMenu *menu = mWindow->actionBar()->actionsMenu();
    QAction *curtain = menu->curtainModeAction();
    QAction *blockInput = menu->userInputBlockAction();
    QSignalSpy asked(mWindow.get(), &SkvViewerWindow::signalActivateCurtainMode);

    // A deactivation starts from an active curtain; the input is blocked as the operator chose.
    curtain->setChecked(!activate);
    if (blockedBefore)
        blockInput->trigger();
    QCOMPARE(blockInput->isChecked(), blockedBefore);
    QSignalSpy block(mWindow.get(), &SkvViewerWindow::signalDisableHostInput);
    curtain->trigger();
    QCOMPARE(asked.count(), 1);
    QCOMPARE(asked.at(0).at(0).toBool(), activate);
    QVERIFY(!curtain->isEnabled());

    // The handler's answer.
    QVERIFY(QMetaObject::invokeMethod(mWindow.get(), "slotCurtainModeChanged", Q_ARG(bool, activate), Q_ARG(int, result)));
    QCOMPARE(block.count(), result == 0 ? 1 : 0);
    if (result == 0)
        QCOMPARE(block.at(0).at(0).toBool(), activate);
    QVERIFY(curtain->isEnabled());
    QCOMPARE(curtain->isChecked(), checked);
    QVERIFY(blockInput->isEnabled());
    QCOMPARE(blockInput->isChecked(), blocked);
    if (message.isEmpty()) {
        QVERIFY(!mWindow->findChild<QMessageBox *>());
    } else {
        QMessageBox *box = waitForMessageBox(mWindow.get());
        QVERIFY(box);
        QCOMPARE(box->text(), message);
        QCOMPARE(box->windowTitle(), QStringLiteral("Talvex Farolink"));
    }
}

void TestViewerWindow::curtainWithoutAnswer()
{
    mWindow = makeWindow(false);
    mWindow->setCurtainAnswerWaitMs(200);
    mWindow->setConnectionData(linkWith(QStringLiteral("features=") + QString::number(0x2000)), deadXmppOptions());
    ActionsMenu *menu = mWindow->actionBar()->actionsMenu();
    QAction *curtain = menu->curtainModeAction();
    QAction *blockInput = menu->userInputBlockAction();
    QVERIFY(curtain->isEnabled());
    QVERIFY(!blockInput->isEnabled());
    curtain->trigger();
    QVERIFY(curtain->isChecked());
    QVERIFY(!curtain->isEnabled());
    // No handler runs (the window was never shown): no answer comes.
    QMessageBox *box = waitForMessageBox(mWindow.get());
    QVERIFY(box);
    QCOMPARE(box->text(), QStringLiteral("Curtain mode is currently not available. Please try again later"));
    QVERIFY(curtain->isEnabled());
    QVERIFY(!curtain->isChecked());
    QVERIFY(!blockInput->isEnabled());
    QVERIFY(!blockInput->isChecked());
}

void TestViewerWindow::recordingFailureBox()
{
    mWindow = makeWindow(false);
    ScreenRecorder *recorder = mWindow->recorder();
    recorder->setImplFactory([](ScreenRecorder *) { return std::make_unique<FailingEncoder>(int(0x80070005)); });
    QSignalSpy state(recorder, &ScreenRecorder::recordingStateChanged);
    mWindow->actionBar()->actionsMenu()->recordScreenAction()->trigger();
    QTRY_COMPARE(state.count(), 2);
    QMessageBox *box = waitForMessageBox(mWindow.get());
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QStringLiteral("Screen Recording"));
    QCOMPARE(box->text(), QStringLiteral("Recording failed: Access is denied. (0x80070005)"));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QVERIFY(!mWindow->actionBar()->actionsMenu()->recordScreenAction()->isChecked());
}

void TestViewerWindow::finishedRecordingShownInFolder()
{
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    mWindow = makeWindow(false);
    ScreenRecorder *recorder = mWindow->recorder();
    recorder->setImplFactory([](ScreenRecorder *) { return std::make_unique<FailingEncoder>(0); });
    recorder->onExternalFrame(QImage(64, 48, QImage::Format_RGB32));
    mWindow->actionBar()->actionsMenu()->recordScreenAction()->trigger();
    QTRY_VERIFY(recorder->isRecording());
    QVERIFY(mWindow->actionBar()->actionsMenu()->recordScreenAction()->isChecked());
    mWindow->actionBar()->actionsMenu()->recordScreenAction()->trigger();
    QTRY_COMPARE(sink.opened.count(), 1);
    QCOMPARE(sink.opened.at(0), QUrl::fromLocalFile(QFileInfo(recorder->path()).absolutePath()));
    QVERIFY(!mWindow->findChild<QMessageBox *>());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestViewerWindow::recordingTakesTheViewsFrames()
{
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
    mWindow = makeWindow(false);
    SkvViewWidget *view = mWindow->view();
    ScreenRecorder *recorder = mWindow->recorder();
    auto seen = std::make_shared<SeenFrames>();
    recorder->setImplFactory([seen](ScreenRecorder *) { return std::make_unique<FrameSink>(seen); });
    RfbFrameBuffer &fb = *view->frameBuffer();
    QVERIFY(fb.reinit(64, 48, defaultPixelFormat));

    // Without a recording nobody but the view holds its frame: one image.
    fillFrameBuffer(fb, 0x112233);
    view->slotRefreshBuffer();
    QCoreApplication::processEvents();
    QVERIFY(recorder->canvas().isNull());
    QCOMPARE(view->imageCount(), 1);

    // A recording starts from the frame the view shows and takes the next ones.
    QAction *record = mWindow->actionBar()->actionsMenu()->recordScreenAction();
    record->trigger();
    QTRY_VERIFY(seen->contains(0xFF112233));
    fillFrameBuffer(fb, 0x445566);
    view->slotRefreshBuffer();
    QTRY_VERIFY(seen->contains(0xFF445566));

    // Afterwards its canvas goes, and the view is back to one image.
    record->trigger();
    QTRY_COMPARE(sink.opened.count(), 1);
    QTRY_VERIFY(recorder->canvas().isNull());
    fillFrameBuffer(fb, 0x778899);
    view->slotRefreshBuffer();
    QCoreApplication::processEvents();
    QCOMPARE(view->imageCount(), 1);
    QCOMPARE(view->image().pixel(0, 0), 0xFF778899u);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

OSPRAY_TEST_MAIN(TestViewerWindow)
#include "tst_viewerwindow.moc"
