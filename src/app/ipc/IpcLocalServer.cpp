#include "IpcLocalServer.h"

#include "app/ipc/IpcLogText.h"

#include <QDebug>

namespace remote::ipc {

IpcLocalServer::IpcLocalServer(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<SocketDescriptor>("remote::ipc::SocketDescriptor");
    mServer.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&mServer, &QLocalServer::newConnection, this, &IpcLocalServer::incomingConnection);
}

IpcLocalServer::~IpcLocalServer()
{
    // The sockets die with the server member; they must not call back into
    // this half-destroyed object.
    mClients.disconnectAll(this);
}

bool IpcLocalServer::listen(const QString &name)
{
    QLocalServer::removeServer(name);
    return mServer.listen(name);
}

void IpcLocalServer::close()
{
    for (const SocketDescriptor descriptor : mClients.descriptors())
        removeClient(descriptor);
    mServer.close();
}

void IpcLocalServer::incomingConnection()
{
    while (QLocalSocket *socket = mServer.nextPendingConnection()) {
        const SocketDescriptor descriptor = socket->socketDescriptor();
        if (mClients.contains(descriptor)) {
            qDebug() << "IPC incoming local connection: duplicate connect";
            continue;
        }
        mClients.add(descriptor, socket);
        connect(socket, &QLocalSocket::disconnected, this, &IpcLocalServer::closeConnection);
        connect(socket, &QLocalSocket::readyRead, this, &IpcLocalServer::incomingData);
        connect(socket, &QLocalSocket::errorOccurred, this, &IpcLocalServer::socketError);
        emit sigClientConnected(descriptor);
    }
}

void IpcLocalServer::incomingData()
{
    const SocketDescriptor descriptor = mClients.descriptorOf(sender());
    IpcClientTable<QLocalSocket>::ReadResult result;
    const QList<QByteArray> messages = mClients.read(descriptor, &result);
    if (result == IpcClientTable<QLocalSocket>::ReadResult::UnknownSender) {
        qDebug() << "IPC reading local socket: sender is dead";
        return;
    }
    for (const QByteArray &message : messages) {
        qDebug("IPC: <<< '%s'", ipcLogText(message).constData());
        emit sigMessageReceived(descriptor, QString::fromUtf8(message));
    }
    if (result == IpcClientTable<QLocalSocket>::ReadResult::Overflow) {
        qWarning() << "IPC: message exceeds" << IpcFrameSplitter::kMaxPendingBytes << "bytes, closing client" << descriptor;
        removeClient(descriptor);
    }
}

void IpcLocalServer::closeConnection()
{
    const SocketDescriptor descriptor = mClients.descriptorOf(sender());
    if (!mClients.contains(descriptor)) {
        qDebug() << "IPC closing local connection: sender is dead";
        return;
    }
    removeClient(descriptor);
}

void IpcLocalServer::socketError(QLocalSocket::LocalSocketError error)
{
    auto *socket = qobject_cast<QLocalSocket *>(sender());
    const SocketDescriptor descriptor = mClients.descriptorOf(socket);
    if (!socket || !mClients.contains(descriptor))
        return;
    qDebug("IPC local socket %lld error: %s (%d)", qlonglong(descriptor), qPrintable(socket->errorString()), int(error));
    removeClient(descriptor);
}

void IpcLocalServer::removeClient(SocketDescriptor descriptor)
{
    QLocalSocket *socket = mClients.take(descriptor);
    if (!socket)
        return;
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    emit sigClientDisconnected(descriptor);
}

} // namespace remote::ipc
