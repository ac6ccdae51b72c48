#include "SkvViewerWindow.h"

#include <QCloseEvent>
#include <QLabel>

SkvViewerWindow::SkvViewerWindow()
    : QMainWindow(nullptr, Qt::Window)
    , mDeviceName(tr("None"))
{
    qRegisterMetaType<SkvViewer::ConnectionState>("SkvViewer::ConnectionState");
    qRegisterMetaType<settings::XmppOptions>("settings::XmppOptions");
    qRegisterMetaType<ViewerConnectionType>("ViewerConnectionType");
    qRegisterMetaType<IPCCommands::ViewerTerminationReason>("IPCCommands::ViewerTerminationReason");
    setObjectName(QStringLiteral("SkvViewerWindow"));
    setMinimumSize(800, 600);
    auto *status = new QLabel(this);
    status->setTextFormat(Qt::PlainText);
    status->setAlignment(Qt::AlignCenter);
    setCentralWidget(status);
    updateTitle();
}

void SkvViewerWindow::setConnectionData(const KvrLink &link, const settings::XmppOptions &options)
{
    mLink = link;
    mXmppOptions = options;
    if (!link.valid)
        static_cast<QLabel *>(centralWidget())->setText(tr("The link format is not supported."));
}

void SkvViewerWindow::setConnectionState(SkvViewer::ConnectionState state)
{
    mLastState = state;
    ViewerConnectionType type = NoConnection;
    if (state == SkvViewer::ConnectionState::Connected_P2P)
        type = PeerToPeerConnection;
    else if (state == SkvViewer::ConnectionState::Connected_Relay)
        type = RelayedConnection;
    if (type != mConnectionType) {
        mConnectionType = type;
        emit signalConnectionTypeChanged(type);
    }
    emit signalUpdateStatus();
}

void SkvViewerWindow::slotRemoteHostNameChanged(const QString &deviceName)
{
    mDeviceName = deviceName;
    updateTitle();
    emit signalUpdateStatus();
}

void SkvViewerWindow::updateTitle()
{
    setWindowTitle(QStringLiteral("Talvex Farolink - %1").arg(mDeviceName));
}

void SkvViewerWindow::closeEvent(QCloseEvent *event)
{
    emit signalAboutToClose(mClosedByRemote ? IPCCommands::ClosedByRemote : IPCCommands::ClosedByViewer);
    event->accept();
}
