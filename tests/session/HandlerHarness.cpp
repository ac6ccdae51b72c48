#include "HandlerHarness.h"

#include "rfb/RfbEngine.h"
#include "rfb/RfbFrameBufferImage.h"
#include "session/RfbHandler.h"
#include "settings/KvrLink.h"
#include "ui/view/SkvViewWidget.h"
#include "ui/window/SkvViewerWindow.h"

#include <QThread>

using SkvViewer::ConnectionState;
using SkvViewer::RfbHandler;

HandlerHarness::HandlerHarness(const Options &options, QObject *parent)
    : QObject(parent)
    , mWindow(std::make_unique<SkvViewerWindow>())
{
    mClock.start();
    SkvViewerWindow *window = mWindow.get();
    window->setSessionTimerInterval(options.sessionTimerInterval);
    window->setReconnectRestartMs(options.reconnectDelay);
    window->setReconnectOnErrorStates(options.reactToStates);
    window->setThreadStopWaitMs(options.stopTimeout);

    // Observers only, made after the window's own connections: what arrives
    // queued here has reached the window first where both listen.
    RfbHandler *h = window->rfbHandler();
    connect(h, &RfbHandler::signalHandlerStarted, this, [this] {
        ++starts;
        emit handlerStarted();
    });
    connect(h, &RfbHandler::signalHandlerStoped, this, [this] {
        ++stops;
        emit handlerStopped();
    });
    connect(h, &RfbHandler::signalConnectionStateChanged, this,
            [this](ConnectionState state, const QString &message) {
                states << qMakePair(state, message);
                stateTimes << mClock.elapsed();
                emit stateReported(state, message);
            });
    connect(h, &RfbHandler::signalConnectionError, this, [this](const QString &text) { connectionErrors << text; });
    connect(h, &RfbHandler::signalCloseAll, this, [this] { ++closeAll; });
    connect(h, &RfbHandler::signalCurtainModeActivated, this,
            [this](bool activate, int result) { curtainAnswers << qMakePair(activate, result); });
    SkvViewer::RfbEngine *engine = h->engine();
    connect(engine, &SkvViewer::RfbEngine::signalSetClipboardText, this,
            [this](const QString &text) { clipboardTexts << text; });
    // Counted on the handler's thread as it makes them: it may be waiting in
    // one of them while a test stops the window without running its loop.
    connect(engine, &SkvViewer::RfbEngine::signalPauseDisplaying, this,
            [this](bool stop) { ++(stop ? mPauses : mResumes); }, Qt::DirectConnection);
    connect(engine, &SkvViewer::RfbEngine::signalUpdateRfbData, this, [this] { ++mUpdateData; },
            Qt::DirectConnection);
    // The window streams from each framebuffer description it took.
    connect(window, &SkvViewerWindow::signalSendConnectionState, this, [this](bool connected) {
        if (connected)
            ++initData;
    });
    connect(this, &HandlerHarness::signalActivateCurtainMode, window, &SkvViewerWindow::signalActivateCurtainMode);
}

HandlerHarness::~HandlerHarness()
{
    // The window's own teardown: it stops the thread within its bound and
    // never deletes a thread (or a handler) that still runs.
    disconnect(mWindow->rfbHandler(), nullptr, this, nullptr);
    disconnect(mWindow->rfbHandler()->engine(), nullptr, this, nullptr);
    mWindow.reset();
}

RfbHandler *HandlerHarness::handler() const
{
    return mWindow->rfbHandler();
}

QThread *HandlerHarness::thread() const
{
    return mWindow->rfbThread();
}

RfbFrameBuffer &HandlerHarness::frameBuffer()
{
    return *mWindow->view()->frameBuffer();
}

QImage HandlerHarness::image()
{
    return SkvViewer::RfbFrameBufferImage::toImage(frameBuffer());
}

void HandlerHarness::setConnectionData(const QString &link, const QString &token, const QString &turn,
                                       const settings::XmppOptions &options)
{
    // The fields the window takes from a parsed link; the handler checks the
    // link's form itself.
    KvrLink parsed;
    parsed.link = link;
    parsed.scheme = link.section(QStringLiteral("://"), 0, 0);
    parsed.authority = link.section(QStringLiteral("://"), 1).section(QLatin1Char('?'), 0, 0);
    parsed.token = token;
    parsed.turnParams = turn;
    parsed.os_type = QStringLiteral("3");
    parsed.valid = true;
    mWindow->setConnectionData(parsed, options);
}

void HandlerHarness::setOrvoUser(const QString &name)
{
    mWindow->setOrvoUser(name);
    emit mWindow->signalOrvoUserChanged(name);
}

void HandlerHarness::connectSession()
{
    if (!mShown) {
        mShown = true;
        mWindow->show();
    } else {
        mWindow->slotActionConnect();
    }
}

bool HandlerHarness::stopSession()
{
    QElapsedTimer clock;
    clock.start();
    mWindow->slotActionStop();
    mLastStopMs = clock.elapsed();
    return !mWindow->rfbThread()->isRunning();
}

void HandlerHarness::slotReConnect()
{
    QElapsedTimer clock;
    clock.start();
    mWindow->slotReConnect();
    mLastStopMs = clock.elapsed();
}

int HandlerHarness::reconnects() const
{
    return mWindow->reconnections();
}

bool HandlerHarness::streaming() const
{
    return mWindow->isStreaming();
}
