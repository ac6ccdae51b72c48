#include "IpcLocalClient.h"

#include <QDebug>

namespace remote::ipc {

IpcLocalClient::IpcLocalClient(QObject *parent)
    : IpcClientBase({"IPC local connection state is open:", "IPC local socket connected.", "IPC local connection is closed.",
                     true},
                    parent)
{
    auto *socket = new QLocalSocket(this);
    setSocket(socket);
    connect(socket, &QLocalSocket::connected, this, &IpcLocalClient::connected);
    connect(socket, &QLocalSocket::disconnected, this, &IpcLocalClient::closeConnection);
    connect(socket, &QLocalSocket::errorOccurred, this, &IpcLocalClient::socketError);
}

bool IpcLocalClient::isConnected() const
{
    return localSocket()->state() == QLocalSocket::ConnectedState && localSocket()->isValid();
}

void IpcLocalClient::open()
{
    if (isOpen() || !socket())
        return;
    qDebug() << "Trying to open IPC local connection to" << mServerName;
    localSocket()->connectToServer(mServerName, QIODevice::ReadWrite);
}

qint64 IpcLocalClient::bytesToWrite() const
{
    return socket() ? socket()->bytesToWrite() : 0;
}

bool IpcLocalClient::waitForBytesWritten(int msecs)
{
    if (!socket())
        return true;
    if (socket()->bytesToWrite() > 0)
        socket()->waitForBytesWritten(msecs);
    return !socket() || socket()->bytesToWrite() == 0;
}

qintptr IpcLocalClient::socketDescriptor() const
{
    return socket() && localSocket()->state() == QLocalSocket::ConnectedState ? localSocket()->socketDescriptor() : -1;
}

void IpcLocalClient::socketError(QLocalSocket::LocalSocketError socketError)
{
    qDebug() << "IPC local socket error:" << (socket() ? socket()->errorString() : QString()) << "(" << socketError << ")";
    closeConnection();
}

} // namespace remote::ipc
