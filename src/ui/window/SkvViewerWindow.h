#pragma once

#include "platform/clipboard/QtClipboard.h"
#include "platform/shell/ShellFolder.h"
#include "rfb/ConnectionState.h"
#include "rfb/RfbServerSettings.h"
#include "settings/IpcCommands.h"
#include "settings/KvrLink.h"
#include "settings/XmppOptions.h"
#include "telemetry/HttpClient.h"
#include "ui/actionbar/ViewPortStateSource.h"
#include "ui/session/ViewerSession.h"
#include "ui/taskbar/TaskbarProgressView.h"
#include "ui/view/ClipboardBridge.h"
#include "ui/view/KeySequenceBuilder.h"
#include "ui/view/SkvViewerFitType.h"
#include "ui/window/CurtainRequest.h"
#include "ui/window/SessionInformation.h"
#include "ui/window/SessionWiring.h"
#include "ui/window/SkvViewerWindowForm.h"
#include "ui/window/StatusBarLabels.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QTimer>
#include <QVector>

#include <memory>

class ActionBarWidget;
class CurtainFlow;
class QAction;
class QMessageBox;
class QMovie;
class QThread;
class ScreenRecorder;
class SessionClosing;
class SkvViewWidget;

namespace SkvViewer {
class RfbHandler;
}

// The viewer's main window. It builds its form, the action bar, the
// recorder, the taskbar progress and the session-information client; its
// session (ViewerSession: the RFB handler and its thread) starts when the
// window is first shown and is stopped and restarted on errors. The window
// holds the widgets and reacts to the session's states; apart from it are
// its connections with the handler (SessionWiring), its curtain requests
// (CurtainFlow) and the session's end (SessionClosing).
class SkvViewerWindow : public QMainWindow, public ViewPortStateSource
{
    Q_OBJECT
public:
    // Bounds of the waits for the handler's thread and of a curtain request
    // without answer; tests shorten them.
    static constexpr int kCurtainAnswerWaitMs = CurtainRequest::kAnswerWaitMs;

    SkvViewerWindow();
    // Posts the session information to this address instead of the service
    // environment's (tests).
    SkvViewerWindow(const QString &sessionInformationUrl, const QString &apiKey);
    ~SkvViewerWindow() override;

    void setConnectionData(const KvrLink &link, const settings::XmppOptions &options);

    // Written by the application object on START.
    void setOrvoUser(const QString &name) { mOrvoUser = name; }
    QString orvoUser() const { return mOrvoUser; }
    void setPolicy(int policy) { mPolicy = policy; }
    int policy() const { return mPolicy; }

    // Read by the application object on every status update.
    SkvViewer::ConnectionState lastState() const { return mLastState; }

    // View mode, current display and display count of the handler, read
    // together under its display mutex; all 0 without a handler.
    ViewPortState readViewPortState() const override;

    QString deviceName() const { return mDeviceName; }
    const KvrLink &link() const { return mLink; }
    const settings::XmppOptions &xmppOptions() const { return mXmppOptions; }
    QString sessionId() const { return mSession.sessionId; }
    QString lastMessage() const { return mLastMessage; }
    int connectionStatus() const { return mConnectionStatus; }
    int connectionType() const { return mConnectionType; }
    bool isStreaming() const { return mStreaming; }
    QSize remoteSize() const { return mRemoteSize; }
    const SkvViewerWindowForm &form() const { return mForm; }
    const StatusBarLabels &statusBarLabels() const { return mStatusBar; }
    ActionBarWidget *actionBar() const { return mActionBar; }
    SkvViewWidget *view() const { return mForm.skvWidget; }
    ScreenRecorder *recorder() const { return mRecorder; }
    common::TaskbarProgressView &taskbarProgress() { return mTaskbarProgress; }
    QThread *rfbThread() const { return mRfbSession->thread(); }
    SkvViewer::RfbHandler *rfbHandler() const { return mRfbSession->handler(); }
    bool isReconnectPending() const { return mRfbSession->isReconnectPending(); }
    // Reconnections begun (server time-out or error state).
    int reconnections() const { return mRfbSession->reconnections(); }

    // One KeyEvent to the remote side (not gated by the view's connection).
    void sendKeyEvent(quint32 keySym, bool down);
    // Rebuilds the clipboard key list; false (and an empty list) when a
    // character cannot be typed on the US layout.
    bool buildKeySequenceFromText(const QString &text);

    // For tests: shorter bounds, and where the session information goes.
    void setThreadStopWaitMs(int ms) { mRfbSession->setThreadStopWaitMs(ms); }
    void setReconnectRestartMs(int ms) { mRfbSession->setReconnectRestartMs(ms); }
    void setReconnectDelayScale(double scale) { mRfbSession->setReconnectDelayScale(scale); }
    void setCurtainAnswerWaitMs(int ms);
    void setSessionTimerInterval(int ms) { mSessionTimer.setInterval(ms); }
    // Off: error states are shown but start no reconnection.
    void setReconnectOnErrorStates(bool on) { mRfbSession->setReconnectOnErrorStates(on); }
    HttpClient &httpClient() { return mHttpClient; }

signals:
    void signalConnectToServer(const QString &kvrJid, const QString &token, const QString &turnCredential,
                               const settings::XmppOptions &xmppOptions);
    void signalSendConnectionState(bool connected);
    void signalPauseStreaming();
    void signalUpdateEncoderOptions();
    void signalUpdatePixelFormat();
    void signalWindowLoaded();
    void signalShowAboutDialog();
    void signalAboutToClose(IPCCommands::ViewerTerminationReason reason = IPCCommands::UnknownReason);
    void signalSendMessage(const QByteArray &message);
    void signalActivateCurtainMode(bool activate);
    void signalDisableHostInput(bool disable);
    void signalStopCommunication();
    void signalUpdateStatus();
    void signalSendStatInformation(const QJsonObject &information);
    void signalUpdateMiniBarMovingArea(const QRect &area);
    void signalUpdateMenuBar(bool show);
    void signalSubMenuDisplayed();
    void signalSubMenuHided();
    void signalCollapseMenuBar();
    void signalWindowSizeChanged(QResizeEvent *event);
    void signalSetViewPortToDisplay(int displayNumber);
    void signalSwitchToNextDisplay();
    void signalViewPortStateChanged();
    void signalOrvoUserChanged(const QString &name);
    void signalConnectionTypeChanged(ViewerConnectionType type);

public slots:
    void slotStartCollapseAnimation();
    void slotMenuCollsapsed();
    void slotMenuCollsapseStart();
    void slotMenuUnCollapsed();
    void slotMenuUnCollapseStart();
    void slotMenuActionsHover();
    void slotMenuActionsHoverLeave();
    void slotMenuViewHover();
    void slotHelpHoverEnter();
    void slotOptionsHoverEnter();
    void slotSubMenuHoverEnter();
    void slotSubMenuHoverLeave();
    void slotMiniBarMovePressed();
    void slotMiniBarMoveReleased();
    void slotActionConnect();
    void slotActionStop();
    void slotActionPause();
    void slotActionOptions();
    void slotActionAbout();
    void slotActionHelp();
    void slotUpdateWindowState();
    void slotActionFullScreen();
    void slotExitFullScreen();
    void slotActionMaximizeScreen();
    void slotSwitchButtonClicked();
    // The action bar's key-sequence items: the chord their row names.
    void slotActionSendKeys(const QVector<quint32> &keySyms);
    void slotActionSendClipboardAsKeys();
    void slotActionFitToWidth();
    void slotActionFitToHeight();
    void slotActionScale();
    void slotActionFitToOrigin();
    void slotRfbInitData(const SkvViewer::RfbServerSettings &data);
    void slotUpdateRfbData(const SkvViewer::RfbServerSettings &data);
    void slotPauseDisplaying(bool stop);
    void slotClipboardChanged();
    void slotSetClipboardText(const QString &text);
    void slotRfbHandlerStarted();
    void slotRfbHandlerStoped();
    void slotStartConnection();
    void slotReConnect();
    void slotConnectionError(const QString &text);
    void slotConnectionStateChanged(SkvViewer::ConnectionState state, const QString &userMessage = QString());
    void slotClose();
    void slotHttpResponse(bool response);
    void slotHttpNewVersionDedected(bool response);
    void slotRemoteHostNameChanged(const QString &deviceName);
    void slotRfbSettingsChanged(const SkvViewer::RfbServerSettings &data);
    void slotFrameReceived(const QImage &frame);
    void slotFitTypeChanged(SkvViewer::SkvViewerFitType currentFit, SkvViewer::SkvViewerFitType oldFit);

private slots:
    void slotOptionScreenFinished(int result);
    void slotUpdateStatus();
    void slotUpdateSessionTime();
    void slotCloseSubMenu();
    void slotWindowSizeChanged(QResizeEvent *event);
    void slotDisplaySwitchMonitorButton();
    void slotViewPortStateChanged();
    void refreshFitSize();
    void slotCurtainMode(bool checked);
    void slotCurtainModeChanged(bool activate, int result);
    void slotInputUserBlockMode(bool checked);
    void slotRecordScreen();
    void slotRecordingStateChanged(bool isActive);
    void openShellFolder(const QString &filePath);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // The handler's side of the window's wiring reaches its private slots and session timer.
    friend class SessionWiring;

    void createRfbHandler();
    void connectActionBar();
    void disconnectRfbHandler();
    void stopLoadingMovie();
    void applyInitialWindowGeometry(const SkvViewer::RfbServerSettings &settings);
    void showMessageBox(int icon, const QString &title, const QString &text);
    void sendStrokes(const QVector<SkvViewer::KeySequenceBuilder::Stroke> &strokes);
    void saveSpecialKeysChoice();
    void fitTo(SkvViewer::SkvViewerFitType type);
    QAction *specialKeysAction() const;

    SkvViewerWindowForm mForm;
    StatusBarLabels mStatusBar;
    ActionBarWidget *mActionBar = nullptr;
    common::TaskbarProgressView mTaskbarProgress;
    HttpClient mHttpClient;
    ScreenRecorder *mRecorder = nullptr;
    platform::shell::ShellFolder mShellFolder;
    platform::QtClipboard mClipboard;
    SkvViewer::ClipboardBridge mClipboardBridge{&mClipboard};

    KvrLink mLink;
    QString mLinkText;
    QString mToken;
    QString mTurnParams;
    QString mOrvoUser;
    int mPolicy = 0;
    settings::XmppOptions mXmppOptions;
    SessionInformation mSession; // session id, agent id, subdomain

    QSize mRemoteSize{0, 0};
    QSize mInitialMaxViewSize;
    QTimer mSessionTimer;
    QElapsedTimer mSessionClock; // started by the first framebuffer description
    int mInitDataCount = 0;

    QString mLastMessage;
    QString mDeviceName;
    int mConnectionType = NoConnection;
    int mConnectionStatus = 0;
    SkvViewer::ConnectionState mLastState = SkvViewer::ConnectionState::Idle;

    // Declared before the session, which uses it until it goes.
    SessionWiring mWiring{this};
    std::unique_ptr<ViewerSession> mRfbSession;
    CurtainFlow *mCurtain = nullptr;
    std::unique_ptr<SessionClosing> mClosing;
    QMovie *mLoadingMovie = nullptr;

    bool mStreaming = false;
    bool mShownOnce = false;
    bool mClosedByRemote = false;
    bool mFullScreen = false;
    bool mMaximizeFlag = false;
    bool mMenuHover = false;
    bool mSubMenuShown = false;
    bool mMiniBarMoving = false;
    bool mOptionsOpen = false;
};
