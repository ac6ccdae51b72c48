#include "IpcLocalServer.h"

#include <QDebug>

namespace remote::ipc {

IpcLocalServer::IpcLocalServer(QObject *parent)
    : IpcServerBase({"IPC incoming local connection: duplicate connect", "IPC reading local socket: sender is dead",
                     "IPC closing local connection: sender is dead", true},
                    parent)
{
    mServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&mServer, &QLocalServer::newConnection, this, &IpcLocalServer::incomingConnection);
}

IpcLocalServer::~IpcLocalServer()
{
    // The sockets die with mServer; they must not call back into this
    // half-destroyed object.
    disconnectClients();
}

bool IpcLocalServer::listen(const QString &name)
{
    QLocalServer::removeServer(name);
    return mServer.listen(name);
}

void IpcLocalServer::close()
{
    removeAll();
    mServer.close();
}

void IpcLocalServer::incomingConnection()
{
    while (QLocalSocket *socket = mServer.nextPendingConnection()) {
        const SocketDescriptor descriptor = socket->socketDescriptor();
        if (!addClient(descriptor, socket))
            continue;
        connect(socket, &QLocalSocket::disconnected, this, &IpcLocalServer::clientGone);
        connect(socket, &QLocalSocket::errorOccurred, this, &IpcLocalServer::socketError);
        emit sigClientConnected(descriptor);
    }
}

void IpcLocalServer::socketError(QLocalSocket::LocalSocketError error)
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    const SocketDescriptor descriptor = descriptorOf(socket);
    if (!socket || !isClient(descriptor))
        return;
    qDebug("IPC local socket %lld error: %s (%d)", qlonglong(descriptor), qPrintable(socket->errorString()), int(error));
    removeClient(descriptor);
}

} // namespace remote::ipc
