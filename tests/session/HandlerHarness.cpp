#include "HandlerHarness.h"

#include "rfb/RfbFrameBufferImage.h"
#include "session/RfbHandler.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QElapsedTimer>

using SkvViewer::ConnectionState;
using SkvViewer::RfbHandler;

HandlerHarness::HandlerHarness(const Options &options, QObject *parent)
    : QObject(parent)
    , mOptions(options)
{
    mThread = std::make_unique<QThread>();
    mThread->setObjectName(QStringLiteral("rfb_handler_thread"));
    mHandler = std::make_unique<RfbHandler>(&mFrameBuffer);
    // Still on this thread: a direct call.
    mHandler->slotOrvoUserNameChanged(mOrvoUser);
    mHandler->moveToThread(mThread.get());
    connect(mThread.get(), &QThread::started, mHandler.get(), &RfbHandler::slotStartHandler);
    connect(mThread.get(), &QThread::finished, mHandler.get(), &RfbHandler::slotFinishHandler);
    connect(mHandler.get(), &RfbHandler::signalHandlerStarted, this, &HandlerHarness::slotRfbHandlerStarted,
            Qt::QueuedConnection);
    connect(mHandler.get(), &RfbHandler::signalHandlerStoped, this, &HandlerHarness::slotRfbHandlerStoped,
            Qt::QueuedConnection);
    mSessionTimer.setInterval(mOptions.sessionTimerInterval);
    mClock.start();
}

HandlerHarness::~HandlerHarness()
{
    mClosing = true;
    // As the window closes: nothing of the handler reaches it any more.
    disconnect(mHandler.get(), nullptr, this, nullptr);
    disconnectHandler();
    if (!stopSession()) {
        // Never deleted while it runs.
        qWarning("HandlerHarness: rfb_handler_thread did not end; handler and thread are left alone");
        (void)mHandler.release();
        (void)mThread.release();
        return;
    }
    mHandler.reset();
    mThread.reset();
}

QImage HandlerHarness::image() const
{
    return SkvViewer::RfbFrameBufferImage::toImage(mFrameBuffer);
}

void HandlerHarness::setConnectionData(const QString &link, const QString &token, const QString &turn,
                                       const settings::XmppOptions &options)
{
    mLink = link;
    mToken = token;
    mTurn = turn;
    mXmppOptions = options;
}

void HandlerHarness::setOrvoUser(const QString &name)
{
    mOrvoUser = name;
    emit signalOrvoUserChanged(name);
}

void HandlerHarness::connectSession()
{
    if (mClosing)
        return;
    mThread->start();
}

bool HandlerHarness::stopSession()
{
    QElapsedTimer clock;
    clock.start();
    mSessionTimer.stop();
    streaming = false;
    if (!mThread->isRunning()) {
        mLastStopMs = 0;
        return true;
    }
    mThread->quit();
    // The handler may be inside a blocking-queued call to us: keep answering.
    while (!mThread->wait(QDeadlineTimer(5))) {
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (clock.elapsed() > mOptions.stopTimeout) {
            mLastStopMs = clock.elapsed();
            qWarning("rfb_handler_thread still running after %lld ms", mLastStopMs);
            return false;
        }
    }
    mLastStopMs = clock.elapsed();
    return true;
}

void HandlerHarness::connectHandler()
{
    RfbHandler *h = mHandler.get();
    const auto unique = Qt::UniqueConnection;
    const auto blocking = Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection);
    const auto queued = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    mConnections << connect(h, &RfbHandler::signalSendRfbInitData, this, &HandlerHarness::slotRfbInitData, unique)
                 << connect(h, &RfbHandler::signalUpdateRfbData, this, &HandlerHarness::slotUpdateRfbData, blocking)
                 << connect(h, &RfbHandler::signalPauseDisplaying, this, &HandlerHarness::slotPauseDisplaying, blocking)
                 << connect(h, &RfbHandler::signalConnectionError, this, &HandlerHarness::slotConnectionError)
                 << connect(h, &RfbHandler::signalConnectionStateChanged, this,
                            &HandlerHarness::slotConnectionStateChanged, unique)
                 << connect(h, &RfbHandler::signalReConnect, this, &HandlerHarness::slotReConnect, unique)
                 << connect(h, &RfbHandler::signalCloseAll, this, &HandlerHarness::slotClose, unique)
                 << connect(this, &HandlerHarness::signalSendMessage, h, &RfbHandler::slotSendMessageToVncServer, unique)
                 << connect(&mSessionTimer, &QTimer::timeout, h, &RfbHandler::slotCheckServerTimeout, unique)
                 << connect(this, &HandlerHarness::signalConnectToServer, h, &RfbHandler::slotConnectToServer, unique)
                 << connect(this, &HandlerHarness::signalPauseStreaming, h, &RfbHandler::slotPauseStreaming, unique)
                 << connect(this, &HandlerHarness::signalUpdateEncoderOptions, h, &RfbHandler::slotUpdateEncoderOptions,
                            unique)
                 << connect(this, &HandlerHarness::signalUpdatePixelFormat, h, &RfbHandler::slotUpdatePixelFormat, unique)
                 << connect(this, &HandlerHarness::signalOrvoUserChanged, h, &RfbHandler::slotOrvoUserNameChanged, unique)
                 << connect(this, &HandlerHarness::signalActivateCurtainMode, h, &RfbHandler::slotCurtainModeActivate,
                            unique)
                 << connect(h, &RfbHandler::signalSetClipboardText, this, &HandlerHarness::slotSetClipboardText, unique)
                 << connect(h, &RfbHandler::signalViewPortStateChanged, this, &HandlerHarness::slotViewPortStateChanged,
                            unique)
                 << connect(h, &RfbHandler::signalCurtainModeActivated, this, &HandlerHarness::slotCurtainModeChanged,
                            unique)
                 << connect(this, &HandlerHarness::signalSetViewPortToDisplay, h, &RfbHandler::slotSetViewPortToDisplay,
                            queued)
                 << connect(this, &HandlerHarness::signalDisableHostInput, h, &RfbHandler::slotDisableHostInput, queued);
}

void HandlerHarness::disconnectHandler()
{
    for (const QMetaObject::Connection &connection : qAsConst(mConnections))
        disconnect(connection);
    mConnections.clear();
}

void HandlerHarness::slotRfbHandlerStarted()
{
    ++starts;
    if (!mHandler || mClosing || !mThread->isRunning())
        return;
    connectHandler();
    const QString name = mOrvoUser;
    RfbHandler *h = mHandler.get();
    QMetaObject::invokeMethod(h, [h, name] { h->slotOrvoUserNameChanged(name); }, Qt::QueuedConnection);
    emit signalConnectToServer(mLink, mToken, mTurn, mXmppOptions);
    emit handlerStarted();
}

void HandlerHarness::slotRfbHandlerStoped()
{
    ++stops;
    disconnectHandler();
    emit handlerStopped();
}

void HandlerHarness::slotRfbInitData(const SkvViewer::RfbServerSettings &)
{
    ++initData;
    streaming = true;
    mSessionTimer.start();
}

void HandlerHarness::slotUpdateRfbData(const SkvViewer::RfbServerSettings &)
{
    ++updateData;
}

void HandlerHarness::slotPauseDisplaying(bool stop)
{
    if (stop)
        ++pauses;
    else
        ++resumes;
}

void HandlerHarness::slotConnectionError(const QString &text)
{
    connectionErrors << text;
    stopSession();
}

void HandlerHarness::slotConnectionStateChanged(ConnectionState state, const QString &message)
{
    states << qMakePair(state, message);
    stateTimes << mClock.elapsed();
    emit stateReported(state, message);
    if (!mOptions.reactToStates)
        return;
    switch (state) {
    case ConnectionState::Error:
    case ConnectionState::Error_UnexpectedResponse:
        QTimer::singleShot(mOptions.shortErrorDelay, this, &HandlerHarness::slotReConnect);
        break;
    case ConnectionState::Error_Skv:
    case ConnectionState::Error_Busy:
    case ConnectionState::Error_XmppAgentServiceUnavailable:
        QTimer::singleShot(mOptions.longErrorDelay, this, &HandlerHarness::slotReConnect);
        break;
    default:
        break;
    }
}

void HandlerHarness::slotReConnect()
{
    if (mClosing)
        return;
    ++reconnects;
    emit reconnectBegun();
    stopSession();
    QTimer::singleShot(mOptions.reconnectDelay, this, &HandlerHarness::connectSession);
}

void HandlerHarness::slotClose()
{
    ++closeAll;
}

void HandlerHarness::slotSetClipboardText(const QString &text)
{
    clipboardTexts << text;
}

void HandlerHarness::slotCurtainModeChanged(bool activate, int result)
{
    curtainAnswers << qMakePair(activate, result);
}

void HandlerHarness::slotViewPortStateChanged()
{
    // The window reads the view port as the multi-screen menu would.
    if (mHandler)
        (void)mHandler->viewPortState();
}
