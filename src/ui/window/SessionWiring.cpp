#include "ui/window/SessionWiring.h"

#include "rfb/RfbEngine.h"
#include "session/RfbHandler.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/view/SkvViewWidget.h"
#include "ui/window/SkvViewerWindow.h"

using SkvViewer::RfbEngine;
using SkvViewer::RfbHandler;

SessionWiring::SessionWiring(SkvViewerWindow *window)
    : mWindow(window)
{
}

void SessionWiring::connectLasting(RfbHandler *handler, ActionBarWidget *bar)
{
    using W = SkvViewerWindow;
    // The handler's start and stop notices, for every run; queued, as all
    // that comes from its thread.
    QObject::connect(handler, &RfbHandler::signalHandlerStarted, mWindow, &W::slotRfbHandlerStarted,
                     Qt::QueuedConnection);
    QObject::connect(handler, &RfbHandler::signalHandlerStoped, mWindow, &W::slotRfbHandlerStoped,
                     Qt::QueuedConnection);
    RfbEngine *engine = handler->engine();
    QObject::connect(bar, &ActionBarWidget::sigSwitchScreen, engine, &RfbEngine::slotSwitchToNextDisplay,
                     Qt::QueuedConnection);
    QObject::connect(bar, &ActionBarWidget::signalSetViewPortToDisplay, engine, &RfbEngine::slotSetViewPortToDisplay,
                     Qt::QueuedConnection);
}

void SessionWiring::connectRun(RfbHandler *handler)
{
    using W = SkvViewerWindow;
    using H = RfbHandler;
    using E = RfbEngine;
    W *window = mWindow;
    SkvViewWidget *view = window->view();
    E *engine = handler->engine();
    const auto unique = Qt::UniqueConnection;
    const auto blocking = Qt::ConnectionType(Qt::BlockingQueuedConnection | Qt::UniqueConnection);
    const auto queued = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    const auto add = [this](const QMetaObject::Connection &connection) {
        if (connection)
            mRun.append(connection);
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
    // Direct: the engine's thread wakes for the check only when a time-out may be due.
    add(QObject::connect(&window->mSessionTimer, &QTimer::timeout, engine, &E::slotCheckServerTimeout,
                         Qt::ConnectionType(Qt::DirectConnection | Qt::UniqueConnection)));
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
}

void SessionWiring::disconnectRun()
{
    for (const QMetaObject::Connection &connection : qAsConst(mRun))
        QObject::disconnect(connection);
    mRun.clear();
}

void SessionWiring::disconnectAll(RfbHandler *handler)
{
    // The run's connections (the view's and the direct ones among them) and
    // whatever else of the handler or its engine reaches the window.
    disconnectRun();
    if (handler) {
        QObject::disconnect(handler, nullptr, mWindow, nullptr);
        QObject::disconnect(handler->engine(), nullptr, mWindow, nullptr);
    }
}
