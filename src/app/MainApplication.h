#pragma once

#include "settings/IpcCommands.h"

#include <QApplication>
#include <QJsonObject>
#include <QPointer>

#include <memory>

class SkvViewerWindow;

namespace remote::ipc {
class IpcLocalClient;
}
namespace telemetry {
class IpcLogSender;
}

// The viewer's application object: creates the main window, links up with
// the controller that started the viewer, turns its commands into actions
// and reports the window's progress and the telemetry records back.
class MainApplication : public QApplication
{
    Q_OBJECT
public:
    // State of the controller link.
    enum LinkState {
        Initial = 0,
        Connected = 1,
        AuthSent = 2,
        StartReceived = 3,
        CloseReceived = 4,
        LinkLost = 5,
    };

    MainApplication(int &argc, char **argv);
    ~MainApplication() override;

    bool start(const QString &link);
    void initTelemetry();
    void shutdownTelemetry();

    int AgentLinkState() const { return mAgentLinkState; }
    SkvViewerWindow *window() const { return mWindow.get(); }

    // The security-monitoring channel's options, from the service environment.
    static QJsonObject buildVantorOptions();

signals:
    void closeViewer(IPCCommands::ViewerTerminationReason reason = IPCCommands::UnknownReason);

public slots:
    void sltIpcConnected();
    void sltIpcDisconnected();
    void sltReceiveMessage(const QString &data);
    void sltSendShowAboutDialogReq();
    void sltSendAboutToClose(IPCCommands::ViewerTerminationReason reason);
    void sltViewerStatusUpdated();
    void sltConnectionTypeChanged(ViewerConnectionType type);

private:
    // The handlers of the controller's commands, called by name with the
    // payload through the command table (remote::ipc::IpcCommandTable).
    Q_INVOKABLE void handleStart(const QString &payload);
    Q_INVOKABLE void handleDeviceInfo(const QString &payload);
    Q_INVOKABLE void handleBringWindowToTop(const QString &payload);
    Q_INVOKABLE void handleShow(const QString &payload);
    Q_INVOKABLE void handleClose(const QString &payload);

    void closeWindow();
    void sendCommand(const char *command, const QVariant &payload = QString());
    void sendRecord(const QString &command, const QByteArray &data);
    QString sessionIdentifier() const;

    int mAgentLinkState = Initial;
    const char *mAuthOutcome = nullptr; // the last KVR_AUTH_* sent, or none since
    QPointer<remote::ipc::IpcLocalClient> mIpcClient;
    std::unique_ptr<SkvViewerWindow> mWindow;
    std::shared_ptr<telemetry::IpcLogSender> mTelemetrySender;
};
