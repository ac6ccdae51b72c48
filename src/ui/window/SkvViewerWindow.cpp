/*
 * Runs the viewer's main window. It owns the session with its handler thread, the curtain flow,
 * the closing logic and the screen recorder. It turns the handler's connection states, framebuffer
 * descriptions and errors into the status bar, the taskbar progress and the size of the view. The
 * first show emits signalWindowLoaded, which starts the handler's thread; the handler's started
 * notice then attaches the session and sends signalConnectToServer with the link data from
 * setConnectionData. Errors, reconnects and the new-version notice go through slotActionStop, and
 * the session ends once through SessionClosing, from closeEvent or from the destructor.
 */
#include "SkvViewerWindow.h"

#include "logging/FailureLogger.h"
#include "rfb/RfbEngine.h"
#include "rfb/RfbMessages.h"
#include "session/RfbHandler.h"
#include "settings/CEnvironment.h"
#include "settings/Configuration.h"
#include "settings/ProductIdentity.h"
#include "settings/ViewersSettings.h"
#include "telemetry/AuditLogger.h"
#include "telemetry/VantorLogger.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/actionbar/PositionController.h"
#include "ui/recorder/ScreenRecorder.h"
#include "ui/session/ViewerSession.h"
#include "ui/view/FullScreenToggle.h"
#include "ui/view/KeySequenceBuilder.h"
#include "ui/view/SkvFitController.h"
#include "ui/view/SkvViewWidget.h"
#include "ui/window/ConnectionStateTable.h"
#include "ui/window/CurtainFlow.h"
#include "ui/window/DeviceNameText.h"
#include "ui/window/SessionClosing.h"
#include "ui/window/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QWindow>

using SkvViewer::ConnectionState;
using SkvViewer::RfbHandler;

namespace {

constexpr char kLoadingMovie[] = ":/viewer/resources/loading.gif";

QString productName()
{
    return QLatin1String(ProductIdentity::kDisplayName);
}

} // namespace

// The session-information URL and API key come from the environment singleton.
SkvViewerWindow::SkvViewerWindow()
    : SkvViewerWindow(CEnvironment::instance().pluginsLogUrl(), CEnvironment::instance().apiKey())
{
}

SkvViewerWindow::SkvViewerWindow(const QString &sessionInformationUrl, const QString &apiKey)
    : QMainWindow(nullptr, Qt::Window)
    , mTaskbarProgress(common::TaskbarProgressView::defaultMode())
    , mHttpClient(sessionInformationUrl, apiKey)
    , mDeviceName(tr("None"))
{
    // These types cross from the handler's thread in queued signals, and Qt must have them
    // registered before such a signal is delivered.
    SkvViewer::RfbServerSettings::registerMetaType();
    qRegisterMetaType<ConnectionState>("SkvViewer::ConnectionState");
    qRegisterMetaType<settings::XmppOptions>("settings::XmppOptions");
    qRegisterMetaType<ViewerConnectionType>("ViewerConnectionType");
    qRegisterMetaType<IPCCommands::ViewerTerminationReason>("IPCCommands::ViewerTerminationReason");
    qRegisterMetaType<SkvViewer::SkvViewerFitType>("SkvViewer::SkvViewerFitType");

    // setupUi creates the view, the scroll area, the labels and the status bar that every later
    // step uses.
    mForm.setupUi(this);
    SkvViewWidget *view = mForm.skvWidget;

    mRecorder = new ScreenRecorder();

    setWindowTitle(productName());
    setWindowFlags(Qt::Window);

    // The view's designed maximum is kept so that slotActionStop can restore it once the remote
    // size has pinned both minimum and maximum.
    mInitialMaxViewSize = mForm.skvWidget->maximumSize();

    mActionBar = new ActionBarWidget(this);
    // The special-keys capture reads the bar's item; every key of the window
    // goes through the view's key path.
    view->setSpecialKeysAction(specialKeysAction());
    view->installKeyPath(this);
    // The curtain flow drives the bar's items, so it is made after the bar.
    mCurtain = new CurtainFlow(mActionBar, this);

    // Made once: the window's own wiring.
    connect(view, &SkvViewWidget::signalTriggerFullScreen, this, &SkvViewerWindow::slotActionFullScreen, Qt::QueuedConnection);
    connect(view, &SkvViewWidget::signalExitFullScreen, this, &SkvViewerWindow::slotActionFullScreen, Qt::QueuedConnection);
    connect(view, &SkvViewWidget::signalFitTypeChanged, this, &SkvViewerWindow::slotFitTypeChanged);
    connect(view, &SkvViewWidget::signalRfbSettingsChanged, this, &SkvViewerWindow::slotRfbSettingsChanged);
    connect(view, &SkvViewWidget::sigClientFrame, this, &SkvViewerWindow::slotFrameReceived);
    // A self-connection on the window's thread, so it is direct: each emit of signalUpdateStatus
    // redraws the status at once.
    connect(this, &SkvViewerWindow::signalUpdateStatus, this, &SkvViewerWindow::slotUpdateStatus);
    connect(this, &SkvViewerWindow::signalStopCommunication, this, &SkvViewerWindow::slotActionStop);
    // The first show starts the first run (see showEvent).
    connect(this, &SkvViewerWindow::signalWindowLoaded, this, &SkvViewerWindow::slotActionConnect);
    connect(this, &SkvViewerWindow::signalWindowSizeChanged, this, &SkvViewerWindow::slotWindowSizeChanged);
    connect(this, &SkvViewerWindow::signalSendConnectionState, view, &SkvViewWidget::slotConnectionState);
    connect(&mSessionTimer, &QTimer::timeout, this, &SkvViewerWindow::slotUpdateSessionTime);
    // The HTTP client posts each session-information event to the URL given to the constructor.
    connect(this, &SkvViewerWindow::signalSendStatInformation, &mHttpClient, &HttpClient::slotSendEventRequest);
    // The clipboard bridge follows the application clipboard's changes
    // itself (when there is one); its messages go out as the window's.
    connect(&mClipboardBridge, &SkvViewer::ClipboardBridge::sendMessage, this, &SkvViewerWindow::signalSendMessage);
    connect(&mClipboardBridge, &SkvViewer::ClipboardBridge::clipboardKeysAvailable, this, [this](bool available) {
        if (QAction *action = mActionBar->actionsMenu()->clipboardAsKeysAction())
            action->setEnabled(available);
    });

    // The session is handed the view's shared framebuffer record and the wiring, which makes and
    // drops the handler's connections for each run.
    mRfbSession = std::make_unique<ViewerSession>(this, view->sharedFrameBuffer(), mWiring);
    connect(mRfbSession.get(), &ViewerSession::reconnectDue, this, &SkvViewerWindow::slotReConnect);
    connect(mRfbSession.get(), &ViewerSession::restartDue, this, &SkvViewerWindow::slotActionConnect);
    // SessionClosing keeps references to the session, the curtain flow and the session timer, so
    // it is made after all three.
    mClosing = std::make_unique<SessionClosing>(*mRfbSession, *mCurtain, mSessionTimer);
    // One tick a second drives both the duration shown in the status bar and, through the run's
    // wiring, the engine's server time-out check.
    mSessionTimer.setInterval(1000);
    connect(mCurtain, &CurtainFlow::disableHostInput, this, &SkvViewerWindow::signalDisableHostInput);
    // The refusal box does not block, so the window keeps handling states while it is open.
    connect(mCurtain, &CurtainFlow::refused, this, [this](const QString &message) {
        showMessageBox(QMessageBox::Information, productName(), message);
    });
    // Only a negative result from the shell is logged as a failure.
    connect(&mShellFolder, &platform::shell::ShellFolder::finished, this, [](const QString &, int result) {
        if (result < 0)
            logging::logFailure("SHOpenFolderAndSelectItems", result);
    });

    // The focus chain is window, then scroll area, then view, so the keyboard lands on the view.
    setFocusProxy(mForm.scrollArea);
    mForm.scrollArea->setFocusProxy(mForm.skvWidget);

    mStatusBar.setupUi(mForm.statusBar);
    mForm.statusBar->addPermanentWidget(mForm.buttonStatus);
    // The status button sits permanently in the status bar but starts hidden.
    mForm.buttonStatus->hide();

    // A fresh id for each window, also set on the telemetry logger so that its records carry it.
    mSession.sessionId = SessionInformation::makeSessionId();
    telemetry::vantor::VantorLogger::instance().setValues(QJsonObject{{QStringLiteral("sessionId"), mSession.sessionId}});

    // Idle with a user message sets the last message to "Initializing"; Idle's row sends the
    // "Initializing" session event.
    slotConnectionStateChanged(ConnectionState::Idle, tr("Initializing"));

    createRfbHandler();
    // The handler's start and stop notices and the bar's display commands are connected once here,
    // not for each run.
    mWiring.connectLasting(rfbHandler(), mActionBar);

    // Shows the multi-screen button only when the engine reports more than one display.
    slotDisplaySwitchMonitorButton();

    connectActionBar();

    // The special-keys item starts enabled and as the user left it in the saved user settings;
    // closeEvent writes it back.
    settings::ViewersSettings viewers;
    settings::Configuration::loadUserSettingsNode(viewers);
    if (QAction *action = specialKeysAction()) {
        action->setEnabled(true);
        action->setChecked(viewers.specialKeysChecked);
    }
}

SkvViewerWindow::~SkvViewerWindow()
{
    // A window destroyed without being closed (the main loop ended with it
    // open) stops its session here, first: the stop delivers the calls the
    // handler has posted to the window, and they find every member whole.
    mClosing->closeDestroyed();
    // The loading movie is created on the first connect and owned here, so it is stopped before it
    // is deleted.
    if (mLoadingMovie) {
        mLoadingMovie->stop();
        delete mLoadingMovie;
        mLoadingMovie = nullptr;
    }
    // A thread the stop gave up on keeps the handler, and the handler its
    // share of the view's framebuffer record, until it ends.
    mRfbSession.reset();
    // The recorder has no parent and is deleted by hand, after the session is gone.
    delete mRecorder;
    mRecorder = nullptr;
}

// ---------------------------------------------------------------------------
// Link intake

void SkvViewerWindow::setConnectionData(const KvrLink &link, const settings::XmppOptions &options)
{
    // The whole link is kept, and its text, token and TURN parameters are what slotStartConnection
    // sends to the handler.
    mLink = link;
    mLinkText = link.toString();
    mToken = link.token;
    mTurnParams = link.turnParams;
    // os_type "4" gives remote type 4 and hides Ctrl+Alt+Del; any other value gives type 3.
    const bool windowsFour = link.os_type == QLatin1String("4");
    mForm.skvWidget->setRemoteOsType(windowsFour ? 4 : 3);
    mXmppOptions = options;

    // An invalid link shows the update text, disables the main buttons and returns before a
    // handler is made.
    if (!link.valid) {
        mForm.loadingLabel->hide();
        mForm.statusText->setText(tr("Current version of %1 doesn't support the format of TakeOver link provided.\n"
                                     "Please update %1 or contact your administrator.")
                                      .arg(productName()));
        mActionBar->setMainButtonsEnabled(false);
        mForm.buttonStatus->hide();
        return;
    }

    // The first label of the user name gives the agent id and the first host label gives the
    // subdomain; value(0) yields an empty string when there are none.
    mSession.agentId = link.userNameLabels().value(0);
    mSession.subdomain = link.hostLabels().value(0);
    telemetry::vantor::VantorLogger::instance().setValues(QJsonObject{{QStringLiteral("agentId"), mSession.agentId}});

    mActionBar->setMainButtonsEnabled(true);
    mActionBar->setCtrlAltDelAvailable(!windowsFour);
    // Curtain mode and blocking the remote user's input, as the link allows.
    mActionBar->setLinkCapabilities(hasCurtainModeFeature(link.features), hasBlockInputFeature(link.features));
    // The handler is made again with the link's data in place.
    createRfbHandler();
}

// ---------------------------------------------------------------------------
// The handler and its thread

void SkvViewerWindow::createRfbHandler()
{
    mRfbSession->create(mOrvoUser);
}

void SkvViewerWindow::connectActionBar()
{
    ActionBarWidget *bar = mActionBar;
    connect(bar, &ActionBarWidget::sigShowAboutDialog, this, &SkvViewerWindow::signalShowAboutDialog);
    connect(bar, &ActionBarWidget::sigFullScreen, this, &SkvViewerWindow::slotActionFullScreen, Qt::QueuedConnection);
    connect(bar, &ActionBarWidget::sigScale, this, &SkvViewerWindow::slotActionScale);
    connect(bar, &ActionBarWidget::sigFitToOrign, this, &SkvViewerWindow::slotActionFitToOrigin);
    connect(bar, &ActionBarWidget::sigSendKeys, this, &SkvViewerWindow::slotActionSendKeys);
    connect(bar, &ActionBarWidget::sigClipboardAsKeys, this, &SkvViewerWindow::slotActionSendClipboardAsKeys);
    // sigSpecialKeys needs no receiver: the view reads the item's state when a key comes.
    connect(bar, &ActionBarWidget::sigCurtainMode, this, &SkvViewerWindow::slotCurtainMode);
    connect(bar, &ActionBarWidget::sigUserInputBlockMode, this, &SkvViewerWindow::slotInputUserBlockMode);
    connect(bar, &ActionBarWidget::sigRecordScreen, this, &SkvViewerWindow::slotRecordScreen);
    connect(bar, &ActionBarWidget::sigOptionFinished, this, &SkvViewerWindow::slotOptionScreenFinished);
    connect(this, &SkvViewerWindow::signalViewPortStateChanged, bar, &ActionBarWidget::slotViewPortStateChanged);
    connect(mRecorder, &ScreenRecorder::recordingStateChanged, this, &SkvViewerWindow::slotRecordingStateChanged);
}

void SkvViewerWindow::slotRfbHandlerStarted()
{
    qDebug("RfbHandler started");
    // When the session does not accept the started handler, no connection request goes out.
    if (!mRfbSession->attach(mOrvoUser))
        return;
    slotStartConnection();
}

void SkvViewerWindow::slotRfbHandlerStoped()
{
    qDebug("SkvViewerWindow::slotRfbHandlerStoped");
    // The stop notice hands the handler's connections to the session's detach.
    disconnectRfbHandler();
}

void SkvViewerWindow::disconnectRfbHandler()
{
    mRfbSession->detach();
}

ViewPortState SkvViewerWindow::readViewPortState() const
{
    ViewPortState state;
    // With no handler, the default-constructed state is returned.
    if (!rfbHandler())
        return state;
    const SkvViewer::RfbViewPortState read = rfbHandler()->engine()->displayList().viewPortState();
    state.viewMode = read.viewMode;
    state.currentDisplay = read.currentDisplay;
    state.displayCount = read.displayCount;
    return state;
}

// ---------------------------------------------------------------------------
// Connecting, stopping, reconnecting

void SkvViewerWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show attaches the taskbar progress to the native window and starts the
    // connection; every show repositions the action bar.
    if (!mShownOnce) {
        mTaskbarProgress.attach(windowHandle());
        mShownOnce = true;
        emit signalWindowLoaded();
        raise();
    }
    mActionBar->positionController()->update();
}

void SkvViewerWindow::slotActionConnect()
{
    // No new run once closing has begun, such as a restartDue that arrives after close.
    if (mClosing->isClosing())
        return;
    qDebug("RfbThread starting");
    // When start() refuses, the loading animation is not shown.
    if (!mRfbSession->start())
        return;
    // The movie is made once and reused by later runs.
    if (!mLoadingMovie)
        mLoadingMovie = new QMovie(QLatin1String(kLoadingMovie));
    mForm.loadingLabel->setMovie(mLoadingMovie);
    mLoadingMovie->start();
    mForm.statusText->show();
}

void SkvViewerWindow::slotStartConnection()
{
    // The status reads Connecting before the connect request goes to the handler's thread.
    mConnectionStatus = ConnectionStateTable::Connecting;
    emit signalUpdateStatus();
    emit signalConnectToServer(mLinkText, mToken, mTurnParams, mXmppOptions);
}

void SkvViewerWindow::slotActionStop()
{
    // A stop already under way is not repeated, so both the error path and the reconnect path can
    // call this.
    if (mRfbSession->isStopping())
        return;
    qDebug("RfbThread stopping...");
    mRfbSession->stop();
    // After the stop, a waiting curtain request puts both items back as they were and will not
    // report that no answer came.
    mCurtain->sessionStopped();

    mSessionTimer.stop();
    if (mRecorder)
        mRecorder->stop();

    // Unpins the view, whose minimum and maximum slotRfbInitData set to the remote resolution.
    mRemoteSize = QSize(0, 0);
    mForm.skvWidget->setMinimumSize(0, 0);
    mForm.skvWidget->setMaximumSize(mInitialMaxViewSize);

    emit signalSendConnectionState(false);
    mStreaming = false;

    // Device name, status and type are all reset before a single redraw.
    mDeviceName = tr("None");
    mConnectionStatus = ConnectionStateTable::Disconnected;
    mConnectionType = NoConnection;
    emit signalUpdateStatus();

    stopLoadingMovie();
}

void SkvViewerWindow::stopLoadingMovie()
{
    if (mLoadingMovie)
        mLoadingMovie->stop();
    mForm.loadingLabel->setMovie(nullptr);
}

void SkvViewerWindow::slotReConnect()
{
    qDebug("slotReConnect");
    // Skipped while closing or when the session does not begin a reconnect; otherwise the run
    // stops now and restartLater() follows, with restartDue connected to slotActionConnect.
    if (mClosing->isClosing() || !mRfbSession->beginReconnect())
        return;
    slotActionStop();
    mRfbSession->restartLater();
}

void SkvViewerWindow::slotConnectionError(const QString &text)
{
    qDebug("slotConnectionError: %s", text.toUtf8().constData());
    // The pending reconnect is cancelled first, and the error text is set after the stop, because
    // the stop's status redraw shows the old last message.
    mRfbSession->cancelReconnect();
    slotActionStop();
    mForm.statusText->setText(text);
    mForm.statusText->show();
    mLastMessage = text;
    emit signalUpdateStatus();
}

void SkvViewerWindow::slotClose()
{
    // Marks the close as the remote side's, so closeEvent reports ClosedByRemote.
    mClosedByRemote = true;
    close();
}

// ---------------------------------------------------------------------------
// Framebuffer descriptions

void SkvViewerWindow::slotRfbInitData(const SkvViewer::RfbServerSettings &data)
{
    stopLoadingMovie();
    mForm.statusText->clear();
    mForm.statusText->hide();
    // The view is pinned to the remote resolution: for 1920x1080, both minimum and maximum are
    // 1920x1080.
    mRemoteSize = QSize(data.width, data.height);
    mForm.skvWidget->setMinimumSize(mRemoteSize);
    mForm.skvWidget->setMaximumSize(mRemoteSize);
    emit signalUpdateStatus();
    emit signalSendConnectionState(true);
    mStreaming = true;
    // Only the window's first picture starts the session clock, so a reconnect keeps counting the
    // same session length.
    if (mInitDataCount++ == 0)
        mSessionClock.start();
    // The timer restarts on every run, since slotActionStop stopped it.
    mSessionTimer.start();
    applyInitialWindowGeometry(data);
    refreshFitSize();
}

void SkvViewerWindow::slotUpdateRfbData(const SkvViewer::RfbServerSettings &data)
{
    const QSize size(data.width, data.height);
    // An unchanged size returns at once; the engine waits on this slot through a blocking
    // connection.
    if (size == mRemoteSize)
        return;
    mRemoteSize = size;
    refreshFitSize();
}

void SkvViewerWindow::slotPauseDisplaying(bool stop)
{
    // The engine also waits on this slot through a blocking connection.
    mForm.skvWidget->setDisplayPaused(stop);
}

void SkvViewerWindow::applyInitialWindowGeometry(const SkvViewer::RfbServerSettings &settings)
{
    const QSize remote(settings.width, settings.height);
    // The screen the window is on, not the primary one.
    QScreen *screen = this->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    WindowPlacement::Window window;
    window.frame = frameGeometry().size();
    window.geometry = geometry().size();
    // A hidden status bar counts as zero height.
    window.statusBarHeight = statusBar()->isVisible() ? statusBar()->height() : 0;
    window.maximizedOrFullScreen = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    const WindowPlacement::Area area = WindowPlacement::availableArea(available, window);
    const WindowPlacement::Plan plan = WindowPlacement::plan(remote, area, window);
    // A plan that does not apply changes nothing, not even the fit type.
    if (!plan.apply)
        return;
    // After the resize, the frame size is read again, because the resize has changed it and the
    // position depends on it.
    if (plan.resize) {
        resize(plan.clientSize);
        move(WindowPlacement::position(available, frameGeometry().size(), plan.alignment));
    }
    mForm.skvWidget->setFitType(SkvViewer::SkvViewerFitType(plan.fitType), remote.width(), remote.height());
}

// ---------------------------------------------------------------------------
// Connection states and the status bar

void SkvViewerWindow::slotConnectionStateChanged(ConnectionState state, const QString &userMessage)
{
    // stateName is empty outside 0 to 13; the state is logged and given to telemetry before the
    // row is checked.
    const QString name = ConnectionStateTable::stateName(state);
    qDebug("Connection state: %s (%d), user message: '%s'", name.toUtf8().constData(), int(state),
           userMessage.toUtf8().constData());
    telemetry::vantor::VantorLogger::instance().setValues(QJsonObject{{QStringLiteral("Connection state"), name}});

    const ConnectionStateTable::Row row = ConnectionStateTable::row(state, mPolicy);
    // Unknown states and the ignored Response_Error stop here, after the log and the stored name.
    if (!row.known || row.ignored)
        return;

    if (row.status != ConnectionStateTable::Unchanged)
        mConnectionStatus = row.status;
    // The change of connection type is audited with the old type before that type is overwritten,
    // and then announced.
    if (row.connected) {
        telemetry::audit::AuditLogger::instance().log(
            ConnectionStateTable::connectionTypeAudit(mConnectionType, row.type));
        mConnectionType = row.type;
        emit signalConnectionTypeChanged(ViewerConnectionType(row.type));
    } else if (row.type >= 0) {
        mConnectionType = row.type;
    }

    // UserState leaves mLastState as it was, so the event lookup below uses the state before it.
    if (!row.keepsLastState)
        mLastState = state;
    // A user message comes first; otherwise the row's text is used, except for Idle, which keeps
    // the last message.
    if (!userMessage.isEmpty())
        mLastMessage = userMessage;
    else if (state != ConnectionState::Idle)
        mLastMessage = row.text;

    emit signalUpdateStatus();

    switch (row.reaction) {
    case ConnectionStateTable::SendEvent: {
        if (row.connected)
            mRfbSession->stopReconnectDelay(); // the connection is up again: no teardown
        // The event name comes from mLastState, which is this state unless the row keeps the last
        // one; states without an event send nothing.
        const QString event = ConnectionStateTable::eventName(mLastState);
        if (!event.isEmpty())
            emit signalSendStatInformation(mSession.build(event));
        break;
    }
    case ConnectionStateTable::ReconnectSoon:
    case ConnectionStateTable::ReconnectLater:
        // ReconnectSoon waits 100 ms and ReconnectLater waits 5000 ms.
        mRfbSession->scheduleReconnect(ConnectionStateTable::reconnectDelayMs(row.reaction));
        break;
    case ConnectionStateTable::WaitForOperator:
    case ConnectionStateTable::NoReaction:
        break;
    }
}

void SkvViewerWindow::slotUpdateStatus()
{
    mForm.statusText->setText(mLastMessage);
    mStatusBar.show(mDeviceName, mConnectionStatus,
                    ConnectionStateTable::connectionTypeText(mConnectionType, QStringLiteral(QT_TR_NOOP("None"))));
    // Disconnected shows a stopped busy bar, Connecting a running one, and Connected hides it; any
    // other value leaves the taskbar as it is.
    switch (mConnectionStatus) {
    case ConnectionStateTable::Disconnected:
        mTaskbarProgress.setBusy();
        mTaskbarProgress.stop();
        mTaskbarProgress.show();
        break;
    case ConnectionStateTable::Connecting:
        mTaskbarProgress.setBusy();
        mTaskbarProgress.resume();
        mTaskbarProgress.show();
        break;
    case ConnectionStateTable::Connected:
        mTaskbarProgress.hide();
        break;
    default:
        break;
    }
}

void SkvViewerWindow::slotUpdateSessionTime()
{
    // Before the first picture, the clock is invalid and the duration reads "00:00:00".
    mStatusBar.showDuration(SessionInformation::durationText(mSessionClock.isValid() ? mSessionClock.elapsed() : 0));
}

void SkvViewerWindow::slotRemoteHostNameChanged(const QString &deviceName)
{
    // The name is cleaned and cut to at most 256 UTF-16 units before it reaches the title and the
    // status bar.
    mDeviceName = DeviceNameText::shown(deviceName);
    setWindowTitle(QStringLiteral("%1 - %2").arg(mDeviceName, productName()));
    emit signalUpdateStatus();
}

// ---------------------------------------------------------------------------
// Closing

void SkvViewerWindow::closeEvent(QCloseEvent *event)
{
    // The controller's CLOSE and a lost controller link may both close the
    // window: the session ends once.
    if (!mClosing->begin()) {
        // The session is ending already: the close is accepted without being reported a second
        // time.
        event->accept();
        return;
    }
    // The controller hears why the window closes before the session is logged and its thread is
    // stopped.
    emit signalAboutToClose(mClosedByRemote ? IPCCommands::ClosedByRemote : IPCCommands::ClosedByViewer);
    mClosing->close(mSession, mSessionClock);
    QMainWindow::closeEvent(event);
    // The choice is saved after the session has stopped.
    saveSpecialKeysChoice();
}

void SkvViewerWindow::saveSpecialKeysChoice()
{
    settings::ViewersSettings viewers;
    settings::Configuration::loadUserSettingsNode(viewers);
    const QAction *action = specialKeysAction();
    const bool checked = action && action->isChecked();
    // The choice is compared with settings freshly loaded, and it is saved and announced only when
    // it differs.
    if (checked == viewers.specialKeysChecked)
        return;
    viewers.specialKeysChecked = checked;
    settings::Configuration::instance().saveAndAnnounce(viewers);
}

void SkvViewerWindow::resizeEvent(QResizeEvent *event)
{
    // The signal is connected directly to this window, so the fit is refreshed before the base
    // class handles the resize.
    emit signalWindowSizeChanged(event);
    QMainWindow::resizeEvent(event);
}

// An empty override: presses on the window are not handed to QMainWindow.
void SkvViewerWindow::mousePressEvent(QMouseEvent *)
{
}

// An empty override: moves on the window are not handed to QMainWindow.
void SkvViewerWindow::mouseMoveEvent(QMouseEvent *)
{
}

// ---------------------------------------------------------------------------
// Options, displays, curtain, recording

void SkvViewerWindow::slotOptionScreenFinished(int result)
{
    // Changed options reach the handler only while a stream runs.
    if (result == QDialog::Accepted && rfbHandler() && mStreaming) {
        emit signalUpdateEncoderOptions();
        emit signalUpdatePixelFormat();
    }
}

void SkvViewerWindow::slotDisplaySwitchMonitorButton()
{
    if (!rfbHandler())
        return;
    // An engine that reports 0 displays counts as one, so the button stays hidden.
    int count = rfbHandler()->engine()->displayCount();
    if (count == 0)
        count = 1;
    mActionBar->displayMultiScreenButton(count > 1);
}

void SkvViewerWindow::slotCurtainMode(bool checked)
{
    // The request and the disabled item are in place before the command goes out, so an early
    // answer finds them.
    mCurtain->begin(checked);
    emit signalActivateCurtainMode(checked);
}

void SkvViewerWindow::slotCurtainModeChanged(bool activate, int result)
{
    // The handler's int result is read as a CurtainResult.
    mCurtain->answer(activate, SkvViewer::CurtainResult(result));
}

void SkvViewerWindow::setCurtainAnswerWaitMs(int ms)
{
    mCurtain->setAnswerWaitMs(ms);
}

void SkvViewerWindow::slotInputUserBlockMode(bool checked)
{
    // Blocking input waits for no answer: the item shows the choice at once and the command goes
    // out, queued to the engine.
    mActionBar->slotUserInputBlockStateChanged(true, checked);
    emit signalDisableHostInput(checked);
}

void SkvViewerWindow::slotRecordScreen()
{
    if (!mRecorder)
        return;
    // The same action stops a recording that is running.
    if (mRecorder->isRecording()) {
        mRecorder->stop();
        return;
    }
    // The frame the view shows becomes the canvas, which fixes the video's size.
    const QImage &frame = mForm.skvWidget->image();
    // With no frame shown yet, the recorder starts without a canvas.
    if (!frame.isNull())
        mRecorder->onExternalFrame(frame);
    mRecorder->start();
}

void SkvViewerWindow::slotRecordingStateChanged(bool isActive)
{
    // Runs only when a recording has ended.
    if (!isActive && mRecorder) {
        // The last video frame is of no further use; the next recording
        // starts from the view's frame (a new one may run already).
        if (!mRecorder->isRecording())
            mRecorder->onExternalFrame(QImage());
        const int code = mRecorder->status();
        // A non-zero status shows the failure text; zero opens the folder with the recorded file
        // selected.
        if (code != 0) {
            showMessageBox(QMessageBox::Critical, QStringLiteral("Screen Recording"),
                           logging::failureText("Recording", code));
        } else {
            openShellFolder(mRecorder->path());
        }
    }
    mActionBar->slotRecordingStateChanged(isActive);
}

void SkvViewerWindow::openShellFolder(const QString &filePath)
{
    mShellFolder.showItem(filePath);
}

void SkvViewerWindow::showMessageBox(int icon, const QString &title, const QString &text)
{
    // Modal, but without a nested event loop: the window keeps handling the
    // handler's states and its timers while the box is open.
    auto *box = new QMessageBox(QMessageBox::Icon(icon), title, text, QMessageBox::Ok, this);
    // Plain text, so the message is shown exactly as written.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

QAction *SkvViewerWindow::specialKeysAction() const
{
    // Null until the bar exists, which is why the constructor sets it on the view only after the
    // bar is made.
    return mActionBar ? mActionBar->actionsMenu()->specialKeysAction() : nullptr;
}

// ---------------------------------------------------------------------------
// The view: fit, full screen, keys, clipboard, frames

void SkvViewerWindow::fitTo(SkvViewer::SkvViewerFitType type)
{
    // The view fits using the remote size, the scroll area's size, the scroll bar's width and
    // whether a stream runs.
    SkvViewer::FitInput input;
    input.remoteSize = mRemoteSize;
    input.areaSize = mForm.scrollArea->size();
    input.scrollBarExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    input.streaming = mStreaming;
    input.initialMaximumSize = mInitialMaxViewSize;
    mForm.skvWidget->fitTo(type, input);
}

void SkvViewerWindow::slotActionFitToWidth()
{
    fitTo(SkvViewer::FitToWidth);
}

void SkvViewerWindow::slotActionFitToHeight()
{
    fitTo(SkvViewer::FitToHeight);
}

void SkvViewerWindow::slotActionScale()
{
    fitTo(SkvViewer::Scale);
}

void SkvViewerWindow::slotActionFitToOrigin()
{
    fitTo(SkvViewer::FitToOrigin);
}

void SkvViewerWindow::refreshFitSize()
{
    // Applies the view's current fit again, for a new remote or window size.
    fitTo(mForm.skvWidget->fitType());
}

void SkvViewerWindow::slotFitTypeChanged(SkvViewer::SkvViewerFitType currentFit, SkvViewer::SkvViewerFitType oldFit)
{
    // The view menu checks "Original" or "Scaled" (and warns of the others).
    mActionBar->slotFitTypeChanged(currentFit, oldFit, mForm.skvWidget->isBestFitEnabled());
    // The scroll bars follow the fit type, on both axes alike.
    const Qt::ScrollBarPolicy policy = SkvViewer::SkvFitController::scrollBarPolicy(mForm.skvWidget->fitType());
    mForm.scrollArea->setHorizontalScrollBarPolicy(policy);
    mForm.scrollArea->setVerticalScrollBarPolicy(policy);
}

void SkvViewerWindow::slotRfbSettingsChanged(const SkvViewer::RfbServerSettings &)
{
    refreshFitSize();
}

void SkvViewerWindow::slotWindowSizeChanged(QResizeEvent *)
{
    refreshFitSize();
    mActionBar->positionController()->update();
}

void SkvViewerWindow::slotFrameReceived(const QImage &frame)
{
    // Only a recording takes frames: a frame held elsewhere would make the
    // view keep a second image to write the next changes into. A recording
    // starts from the frame the view shows (slotRecordScreen).
    if (mRecorder && mRecorder->isRecording())
        QMetaObject::invokeMethod(mRecorder, "onExternalFrame", Qt::QueuedConnection, Q_ARG(QImage, frame));
}

void SkvViewerWindow::slotActionFullScreen()
{
    // toggle returns the new full-screen state, which the bar mirrors.
    mFullScreen = SkvViewer::FullScreenToggle::toggle(this, mForm.statusBar);
    mActionBar->setFullScreenMode(mFullScreen);
}

void SkvViewerWindow::sendKeyEvent(quint32 keySym, bool down)
{
    // Each stroke becomes one key event message to the handler.
    emit signalSendMessage(SkvViewer::RfbMessages::keyEvent(down, keySym));
}

void SkvViewerWindow::sendStrokes(const QVector<SkvViewer::KeySequenceBuilder::Stroke> &strokes)
{
    for (const SkvViewer::KeySequenceBuilder::Stroke &stroke : strokes)
        sendKeyEvent(stroke.keySym, stroke.down);
}

void SkvViewerWindow::slotActionSendKeys(const QVector<quint32> &keySyms)
{
    // The keysyms are pressed as a chord and then released.
    sendStrokes(SkvViewer::KeySequenceBuilder::chordStrokes(keySyms));
}

void SkvViewerWindow::slotActionSendClipboardAsKeys()
{
    mForm.skvWidget->typeKeys(mClipboardBridge.keySequence());
}

bool SkvViewerWindow::buildKeySequenceFromText(const QString &text)
{
    return mClipboardBridge.buildKeySequence(text);
}

void SkvViewerWindow::slotClipboardChanged()
{
    mClipboardBridge.slotClipboardChanged();
}

void SkvViewerWindow::slotSetClipboardText(const QString &text)
{
    mClipboardBridge.slotSetClipboardText(text);
}

// ---------------------------------------------------------------------------
// Members that nothing in the running viewer triggers

void SkvViewerWindow::slotStartCollapseAnimation() {}
void SkvViewerWindow::slotMenuCollsapsed() {}
void SkvViewerWindow::slotMenuCollsapseStart() { refreshFitSize(); }
void SkvViewerWindow::slotMenuUnCollapsed() { refreshFitSize(); }
void SkvViewerWindow::slotMenuUnCollapseStart() {}
void SkvViewerWindow::slotMenuActionsHover() { mMenuHover = true; }
void SkvViewerWindow::slotMenuActionsHoverLeave()
{
    mMenuHover = false;
    // The sub-menu check runs on a 1 ms timer, after the current events.
    QTimer::singleShot(1, this, &SkvViewerWindow::slotCloseSubMenu);
}
void SkvViewerWindow::slotMenuViewHover() { mMenuHover = true; }
void SkvViewerWindow::slotHelpHoverEnter() { mMenuHover = true; }
void SkvViewerWindow::slotOptionsHoverEnter() { mMenuHover = true; }
void SkvViewerWindow::slotSubMenuHoverEnter()
{
    mSubMenuShown = true;
    mMenuHover = false;
    emit signalSubMenuDisplayed();
}
void SkvViewerWindow::slotSubMenuHoverLeave()
{
    mSubMenuShown = false;
    emit signalSubMenuHided();
}
void SkvViewerWindow::slotMiniBarMovePressed() { mMiniBarMoving = true; }
void SkvViewerWindow::slotMiniBarMoveReleased() { mMiniBarMoving = false; }
void SkvViewerWindow::slotActionPause() { emit signalPauseStreaming(); }
void SkvViewerWindow::slotActionOptions() { mOptionsOpen = true; }
void SkvViewerWindow::slotActionAbout() {}
void SkvViewerWindow::slotActionHelp() {}
void SkvViewerWindow::slotUpdateWindowState() {}
void SkvViewerWindow::slotCloseSubMenu() {}
void SkvViewerWindow::slotHttpResponse(bool) {}
void SkvViewerWindow::slotSwitchButtonClicked() { emit signalSwitchToNextDisplay(); }
void SkvViewerWindow::slotViewPortStateChanged() { emit signalViewPortStateChanged(); }

void SkvViewerWindow::slotExitFullScreen()
{
    // Acts only in full screen, and restores the maximized or the normal state as mMaximizeFlag
    // says.
    if (windowState() != Qt::WindowFullScreen)
        return;
    statusBar()->show();
    setWindowState(mMaximizeFlag ? Qt::WindowMaximized : Qt::WindowNoState);
}

void SkvViewerWindow::slotActionMaximizeScreen()
{
    if (windowState() == Qt::WindowMaximized) {
        statusBar()->show();
        setWindowState(Qt::WindowMaximized);
        mMaximizeFlag = false;
    } else {
        setWindowState(windowState() & ~Qt::WindowMaximized);
        mMaximizeFlag = true;
    }
}

void SkvViewerWindow::slotHttpNewVersionDedected(bool response)
{
    // A false response does nothing.
    if (!response)
        return;
    qDebug() << "You are using outdated " << productName() << "version, New version required!";
    // The stop comes first, because its status redraw would otherwise replace the new-version text
    // set below.
    emit signalStopCommunication();
    // The status text shows plain text: the line break of the message goes in as one.
    mForm.statusText->setText(
        tr("A new version of %1 is available. In Orvodesk go to Device List, select your<br/> computer and use the "
           "Takeover button to download and install the updated %2 version.")
            .arg(productName(), productName())
            .replace(QLatin1String("<br/>"), QLatin1String("\n")));
}
