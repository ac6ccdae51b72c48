#include "ui/session/ViewerSession.h"

#include "session/RfbHandler.h"
#include "signalling/XmppClient.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

using SkvViewer::RfbHandler;

namespace {
constexpr int kThreadPollMs = 10;
}

ViewerSession::ViewerSession(QObject *window, std::shared_ptr<RfbFrameBuffer> frameBuffer, Wiring &wiring)
    : QObject(nullptr)
    , mWindow(window)
    , mFrameBuffer(std::move(frameBuffer))
    , mWiring(wiring)
{
    mReconnectTimer.setSingleShot(true);
    connect(&mReconnectTimer, &QTimer::timeout, this, &ViewerSession::reconnectDue);
    mRestartTimer.setSingleShot(true);
    mRestartTimer.setInterval(kReconnectRestartMs);
    connect(&mRestartTimer, &QTimer::timeout, this, &ViewerSession::restartDue);
}

ViewerSession::~ViewerSession()
{
    beginClose();
    if (mThread) {
        // Not waited for again when a stop has given up on it already.
        if (mThread->isRunning() && !mThreadStopPending) {
            mThread->quit();
            mThread->wait(mThreadStopWaitMs);
        }
        if (mThread->isRunning()) {
            // Deleting a running thread (or the handler on it) would take the
            // process down; both are handed to the thread, which lets them go
            // once it ends. The handler keeps its share of the framebuffer
            // record until then.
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
        // The handler runs the XMPP session here, which reads whatever any
        // account sends ours, nested as deep as a server lets it.
        mThread->setStackSize(XmppClient::kThreadStackSize);
        qDebug("RfbThread created");
    }
    if (mHandler)
        return;
    mHandler = std::make_shared<RfbHandler>(mFrameBuffer);
    mHandler->slotOrvoUserNameChanged(orvoUser);
    mHandler->moveToThread(mThread);
    RfbHandler *handler = mHandler.get();
    connect(mThread, &QThread::started, handler, &RfbHandler::slotStartHandler);
    connect(mThread, &QThread::finished, handler, &RfbHandler::slotFinishHandler);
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
    emit restartDue();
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
    mWiring.connectRun(handler);
    QMetaObject::invokeMethod(handler, [handler, orvoUser] { handler->slotOrvoUserNameChanged(orvoUser); },
                              Qt::QueuedConnection);
    return true;
}

void ViewerSession::detach()
{
    if (!mHandler) {
        qWarning("mRfbHandler is nullptr");
        return;
    }
    mWiring.disconnectRun();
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

void ViewerSession::beginClose()
{
    mClosing = true;
    cancelReconnect();
    mWiring.disconnectAll(mHandler.get());
}

bool ViewerSession::close()
{
    beginClose();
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
