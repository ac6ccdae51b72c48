#pragma once

#include "settings/IpcCommands.h"
#include "settings/KvrLink.h"
#include "rfb/ConnectionState.h"
#include "settings/XmppOptions.h"

#include <QMainWindow>

// The viewer's main window: it receives the session from the application
// object, shows the connection's state and reports its own progress back.
class SkvViewerWindow : public QMainWindow
{
    Q_OBJECT
public:
    SkvViewerWindow();

    void setConnectionData(const KvrLink &link, const settings::XmppOptions &options);
    void setOrvoUser(const QString &name) { mOrvoUser = name; }
    QString orvoUser() const { return mOrvoUser; }
    void setPolicy(int policy) { mPolicy = policy; }
    int policy() const { return mPolicy; }

    SkvViewer::ConnectionState lastState() const { return mLastState; }
    ViewerConnectionType connectionType() const { return mConnectionType; }
    QString deviceName() const { return mDeviceName; }
    const KvrLink &link() const { return mLink; }
    const settings::XmppOptions &xmppOptions() const { return mXmppOptions; }

    // Records a connection state as the session reports it.
    void setConnectionState(SkvViewer::ConnectionState state);
    void setClosedByRemote(bool closedByRemote) { mClosedByRemote = closedByRemote; }

signals:
    void signalShowAboutDialog();
    void signalAboutToClose(IPCCommands::ViewerTerminationReason reason);
    void signalUpdateStatus();
    void signalOrvoUserChanged(const QString &name);
    void signalConnectionTypeChanged(ViewerConnectionType type);

public slots:
    void slotRemoteHostNameChanged(const QString &deviceName);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void updateTitle();

    KvrLink mLink;
    settings::XmppOptions mXmppOptions;
    QString mOrvoUser;
    int mPolicy = 0;
    QString mDeviceName;
    SkvViewer::ConnectionState mLastState = SkvViewer::ConnectionState::Idle;
    ViewerConnectionType mConnectionType = NoConnection;
    bool mClosedByRemote = false;
};
