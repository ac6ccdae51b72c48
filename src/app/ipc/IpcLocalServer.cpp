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
    for (const Client &client : qAsConst(mClients))
        client.socket->disconnect(this);
}

bool IpcLocalServer::listen(const QString &name)
{
    QLocalServer::removeServer(name);
    return mServer.listen(name);
}

void IpcLocalServer::close()
{
    for (const SocketDescriptor descriptor : mClients.keys())
        removeClient(descriptor);
    mServer.close();
}

bool IpcLocalServer::send(SocketDescriptor client, const QString &text)
{
    const auto it = mClients.constFind(client);
    if (it == mClients.constEnd())
        return false;
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return it->socket->write(bytes) == bytes.size();
}

void IpcLocalServer::incomingConnection()
{
    while (QLocalSocket *socket = mServer.nextPendingConnection()) {
        const SocketDescriptor descriptor = socket->socketDescriptor();
        if (mClients.contains(descriptor)) {
            qDebug() << "IPC incoming local connection: duplicate connect";
            continue;
        }
        socket->setProperty("ipcDescriptor", QVariant::fromValue<qlonglong>(descriptor));
        mClients.insert(descriptor, Client{socket, {}});
        connect(socket, &QLocalSocket::disconnected, this, &IpcLocalServer::closeConnection);
        connect(socket, &QLocalSocket::readyRead, this, &IpcLocalServer::incomingData);
        connect(socket, &QLocalSocket::errorOccurred, this, &IpcLocalServer::socketError);
        emit sigClientConnected(descriptor);
    }
}

SocketDescriptor IpcLocalServer::descriptorOf(QObject *socket) const
{
    if (!socket)
        return -1;
    const QVariant value = socket->property("ipcDescriptor");
    return value.isValid() ? SocketDescriptor(value.toLongLong()) : -1;
}

void IpcLocalServer::incomingData()
{
    const SocketDescriptor descriptor = descriptorOf(sender());
    const auto it = mClients.find(descriptor);
    if (it == mClients.end()) {
        qDebug() << "IPC reading local socket: sender is dead";
        return;
    }
    bool overflow = false;
    const QList<QByteArray> messages = it->pending.feed(it->socket->readAll(), &overflow);
    for (const QByteArray &message : messages) {
        qDebug("IPC: <<< '%s'", ipcLogText(message).constData());
        emit sigMessageReceived(descriptor, QString::fromUtf8(message));
    }
    if (overflow) {
        qWarning() << "IPC: message exceeds" << IpcFrameSplitter::kMaxPendingBytes << "bytes, closing client" << descriptor;
        removeClient(descriptor);
    }
}

void IpcLocalServer::closeConnection()
{
    const SocketDescriptor descriptor = descriptorOf(sender());
    if (!mClients.contains(descriptor)) {
        qDebug() << "IPC closing local connection: sender is dead";
        return;
    }
    removeClient(descriptor);
}

void IpcLocalServer::socketError(QLocalSocket::LocalSocketError error)
{
    const SocketDescriptor descriptor = descriptorOf(sender());
    const auto it = mClients.constFind(descriptor);
    if (it == mClients.constEnd())
        return;
    qDebug("IPC local socket %lld error: %s (%d)", qlonglong(descriptor), qPrintable(it->socket->errorString()), int(error));
    removeClient(descriptor);
}

void IpcLocalServer::removeClient(SocketDescriptor descriptor)
{
    const auto it = mClients.find(descriptor);
    if (it == mClients.end())
        return;
    QLocalSocket *socket = it->socket;
    mClients.erase(it);
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    emit sigClientDisconnected(descriptor);
}

} // namespace remote::ipc
