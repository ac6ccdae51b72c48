#include "ui/session/ViewerSession.h"

#include "rfb/RfbEngine.h"
#include "session/RfbHandler.h"
#include "ui/view/SkvViewWidget.h"
#include "ui/window/SkvViewerWindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

using SkvViewer::RfbEngine;
using SkvViewer::RfbHandler;

namespace {
constexpr int kThreadPollMs = 10;
}

ViewerSession::ViewerSession(SkvViewerWindow *window, SkvViewWidget *view, QTimer *sessionTimer)
    : QObject(nullptr)
    , mWindow(window)
    , mView(view)
    , mSessionTimer(sessionTimer)
{
    mReconnectTimer.setSingleShot(true);
    connect(&mReconnectTimer, &QTimer::timeout, window, &SkvViewerWindow::slotReConnect);
    mRestartTimer.setSingleShot(true);
    mRestartTimer.setInterval(kReconnectRestartMs);
    connect(&mRestartTimer, &QTimer::timeout, window, &SkvViewerWindow::slotActionConnect);
}

ViewerSession::~ViewerSession()
{
    beginClose();
    disconnectFromWindow();
    if (mThread) {
        if (mThread->isRunning() && !stop()) {
            // Deleting a running thread (or the handler on it) would take the
            // process down; both are handed to the thread, which lets them go
            // once it ends.
            qWarning("rfb_handler_thread did not end; it is left running");
            QThread *thread = mThread;
            std::shared_ptr<RfbHandler> handler = std::move(mHandler);
            connect(thread, &QThread::finished, thread, [handler]() mutable { handler.reset(); }, Qt::DirectConnection);
            connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        } else {
            mHandler.reset();
            delete mThread;
        }
        mThread = nullptr;
    }
    mHandler.reset();
}

void ViewerSession::create(const QString &orvoUser)
{
    if (!mThread) {
        mThread = new QThread();
        mThread->setObjectName(QStringLiteral("rfb_handler_thread"));
        qDebug("RfbThread created");
    }
    if (mHandler)
        return;
    mHandler = std::make_shared<RfbHandler>(mView->sharedFrameBuffer());
    mHandler->slotOrvoUserNameChanged(orvoUser);
    mHandler->moveToThread(mThread);
    RfbHandler *handler = mHandler.get();
    connect(mThread, &QThread::started, handler, &RfbHandler::slotStartHandler);
    connect(mThread, &QThread::finished, handler, &RfbHandler::slotFinishHandler);
    connect(handler, &RfbHandler::signalHandlerStarted, mWindow, &SkvViewerWindow::slotRfbHandlerStarted,
            Qt::QueuedConnection);
    connect(handler, &RfbHandler::signalHandlerStoped, mWindow, &SkvViewerWindow::slotRfbHandlerStoped,
            Qt::QueuedConnection);
    // After the handler's own finish: its stopped notice comes first.
    connect(mThread, &QThread::finished, this, &ViewerSession::onThreadFinished, Qt::QueuedConnection);
}

bool ViewerSession::start()
{
    if (mThreadStopPending && mThread->isRunning()) {
        // The last stop gave up waiting for the thread, which still ends:
        // starting it now would do nothing, so the start follows its end.
        qDebug("RfbThread still stopping: it starts again once it has ended");
        mStartWhenStopped = true;
        return false;
    }
    mThread->start(QThread::InheritPriority);
    return true;
}

void ViewerSession::onThreadFinished()
{
    mThreadStopPending = false;
    if (!mStartWhenStopped)
        return;
    mStartWhenStopped = false;
    mWindow->slotActionConnect();
}

bool ViewerSession::attach(const QString &orvoUser)
{
    if (!mHandler) {
        qWarning("mRfbHandler is nullptr");
        return false;
    }
    // A start notice that arrives while the thread is being stopped (or the
    // window closes) belongs to a run that is ending: connecting now would
    // leave a sign-in queued for the next run.
    if (mStopping || mClosing) {
        qDebug("RfbHandler start ignored: the thread is stopping");
        return false;
    }
    RfbHandler *handler = mHandler.get();
    mConnections += connectHandler(mWindow, mView, mSessionTimer, handler);
    QMetaObject::invokeMethod(handler, [handler, orvoUser] { handler->slotOrvoUserNameChanged(orvoUser); },
                              Qt::QueuedConnection);
    return true;
}

QList<QMetaObject::Connection> ViewerSession::connectHandler(SkvViewerWindow *window, SkvViewWidget *view,
                                                             QTimer *sessionTimer, RfbHandler *handler)
{
    using W = SkvViewerWindow;
    using H = RfbHandler;
    using E = RfbEngine;
    RfbEngine *engine = handler->engine();
    const auto unique = Qt::UniqueConnection;
    const auto blocking = Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection);
    const auto queued = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    QList<QMetaObject::Connection> made;
    const auto add = [&made](const QMetaObject::Connection &connection) {
        if (connection)
            made.append(connection);
    };
    // The handler sets the session up, its engine speaks the protocol; both
    // live on the handler's thread: every connection with the window or the
    // view is queued, and only the two blocking ones make it wait for the window.
    add(QObject::connect(engine, &E::signalSendRfbInitData, view, &SkvViewWidget::slotUpdateRfbData, unique));
    add(QObject::connect(engine, &E::signalUpdateRfbData, view, &SkvViewWidget::slotUpdateRfbData, unique));
    add(QObject::connect(engine, &E::signalSendRfbInitData, window, &W::slotRfbInitData, unique));
    add(QObject::connect(engine, &E::signalUpdateRfbData, window, &W::slotUpdateRfbData, blocking));
    add(QObject::connect(engine, &E::signalPauseDisplaying, window, &W::slotPauseDisplaying, blocking));
    add(QObject::connect(handler, &H::signalConnectionError, window, &W::slotConnectionError));
    add(QObject::connect(handler, &H::signalConnectionStateChanged, window, &W::slotConnectionStateChanged, unique));
    add(QObject::connect(engine, &E::signalReConnect, window, &W::slotReConnect, unique));
    add(QObject::connect(handler, &H::signalCloseAll, window, &W::slotClose, unique));
    add(QObject::connect(window, &W::signalSendMessage, handler, &H::slotSendMessageToVncServer, unique));
    add(QObject::connect(view, &SkvViewWidget::sendMessage, handler, &H::slotSendMessageToVncServer, unique));
    add(QObject::connect(sessionTimer, &QTimer::timeout, engine, &E::slotCheckServerTimeout, unique));
    // A finished update wakes the view's resting refresh: called on the
    // handler's thread, it only posts to the view, and only when it rests.
    add(QObject::connect(engine, &E::signalUpdateCompleted, view, [view] { view->wakeRefresh(); },
                         Qt::DirectConnection));
    add(QObject::connect(window, &W::signalConnectToServer, handler, &H::slotConnectToServer, unique));
    add(QObject::connect(window, &W::signalPauseStreaming, engine, &E::slotPauseStreaming, unique));
    add(QObject::connect(window, &W::signalUpdateEncoderOptions, handler, &H::slotUpdateEncoderOptions, unique));
    add(QObject::connect(window, &W::signalUpdatePixelFormat, handler, &H::slotUpdatePixelFormat, unique));
    add(QObject::connect(window, &W::signalOrvoUserChanged, handler, &H::slotOrvoUserNameChanged, unique));
    add(QObject::connect(window, &W::signalActivateCurtainMode, handler, &H::slotCurtainModeActivate, unique));
    add(QObject::connect(engine, &E::signalSetClipboardText, window, &W::slotSetClipboardText, unique));
    add(QObject::connect(engine, &E::signalViewPortStateChanged, window, &W::slotDisplaySwitchMonitorButton, unique));
    add(QObject::connect(engine, &E::signalViewPortStateChanged, window, &W::signalViewPortStateChanged, unique));
    add(QObject::connect(handler, &H::signalCurtainModeActivated, window, &W::slotCurtainModeChanged, unique));
    add(QObject::connect(window, &W::signalSetViewPortToDisplay, engine, &E::slotSetViewPortToDisplay, queued));
    add(QObject::connect(window, &W::signalDisableHostInput, engine, &E::slotDisableHostInput, queued));
    return made;
}

void ViewerSession::detach()
{
    if (!mHandler) {
        qWarning("mRfbHandler is nullptr");
        return;
    }
    for (const QMetaObject::Connection &connection : qAsConst(mConnections))
        disconnect(connection);
    mConnections.clear();
}

void ViewerSession::deliverWindowCalls()
{
    QCoreApplication::sendPostedEvents(mWindow, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool ViewerSession::stop()
{
    if (!mThread || !mThread->isRunning())
        return false;
    mStopping = true;
    mThread->quit();
    QElapsedTimer waited;
    waited.start();
    // The handler may be inside a blocking call into the window (a pause of
    // the display, a refit); serving the window's queued calls while waiting
    // lets it finish instead of both sides waiting for each other.
    bool ended = false;
    for (;;) {
        deliverWindowCalls();
        if (mThread->wait(kThreadPollMs)) {
            ended = true;
            break;
        }
        if (waited.elapsed() >= mThreadStopWaitMs) {
            qWarning("rfb_handler_thread still running after %d ms", mThreadStopWaitMs);
            mThreadStopPending = true;
            break;
        }
    }
    if (ended)
        deliverWindowCalls();
    mStopping = false;
    return ended;
}

void ViewerSession::disconnectFromWindow()
{
    if (!mHandler)
        return;
    disconnect(mHandler.get(), nullptr, mWindow, nullptr);
    disconnect(mHandler->engine(), nullptr, mWindow, nullptr);
}

void ViewerSession::beginClose()
{
    mClosing = true;
    cancelReconnect();
}

bool ViewerSession::close()
{
    beginClose();
    if (mHandler) {
        disconnectFromWindow();
        mConnections.clear();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return stop();
}

void ViewerSession::scheduleReconnect(int delayMs)
{
    if (mClosing || !mReconnectOnErrorStates)
        return;
    // One pending reconnection: a later error starts the delay again.
    mReconnectTimer.start(qMax(0, int(delayMs * mReconnectDelayScale)));
}

void ViewerSession::cancelReconnect()
{
    mReconnectTimer.stop();
    mRestartTimer.stop();
    mStartWhenStopped = false;
}

bool ViewerSession::beginReconnect()
{
    mReconnectTimer.stop();
    if (mClosing)
        return false;
    ++mReconnections;
    return true;
}

void ViewerSession::restartLater()
{
    if (!mClosing)
        mRestartTimer.start();
}

bool ViewerSession::isReconnectPending() const
{
    return mReconnectTimer.isActive() || mRestartTimer.isActive() || mStartWhenStopped;
}
