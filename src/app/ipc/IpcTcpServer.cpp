#include "IpcTcpServer.h"

#include <QDebug>

namespace remote::ipc {

IpcTcpServer::IpcTcpServer(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<SocketDescriptor>("remote::ipc::SocketDescriptor");
    connect(&mServer, &QTcpServer::newConnection, this, &IpcTcpServer::incomingConnection);
}

IpcTcpServer::~IpcTcpServer()
{
    // The sockets die with the server member; they must not call back into
    // this half-destroyed object.
    for (const Client &client : qAsConst(mClients))
        client.socket->disconnect(this);
}

bool IpcTcpServer::listen(const QHostAddress &address, quint16 port)
{
    return mServer.listen(address, port);
}

void IpcTcpServer::close()
{
    for (const SocketDescriptor descriptor : mClients.keys())
        removeClient(descriptor);
    mServer.close();
}

bool IpcTcpServer::send(SocketDescriptor client, const QString &text)
{
    const auto it = mClients.constFind(client);
    if (it == mClients.constEnd())
        return false;
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    return it->socket->write(bytes) == bytes.size();
}

void IpcTcpServer::incomingConnection()
{
    while (QTcpSocket *socket = mServer.nextPendingConnection()) {
        const SocketDescriptor descriptor = socket->socketDescriptor();
        if (descriptor < 0) {
            qDebug() << "IpcTcpServer::incomingConnection: socket dead";
            socket->deleteLater();
            continue;
        }
        if (mClients.contains(descriptor)) {
            qDebug() << "IpcTcpServer::incomingConnection: dublicate connect";
            continue;
        }
        socket->setProperty("ipcDescriptor", QVariant::fromValue<qlonglong>(descriptor));
        mClients.insert(descriptor, Client{socket, {}});
        connect(socket, &QTcpSocket::disconnected, this, &IpcTcpServer::closeConnection);
        connect(socket, &QTcpSocket::readyRead, this, &IpcTcpServer::incomingData);
        connect(socket, &QTcpSocket::errorOccurred, this, &IpcTcpServer::closeConnection);
        emit sigClientConnected(descriptor);
    }
}

SocketDescriptor IpcTcpServer::descriptorOf(QObject *socket) const
{
    if (!socket)
        return -1;
    const QVariant value = socket->property("ipcDescriptor");
    return value.isValid() ? SocketDescriptor(value.toLongLong()) : -1;
}

void IpcTcpServer::incomingData()
{
    const SocketDescriptor descriptor = descriptorOf(sender());
    const auto it = mClients.find(descriptor);
    if (it == mClients.end()) {
        qDebug() << "IpcTcpServer::incomingData: socket dead";
        return;
    }
    bool overflow = false;
    const QList<QByteArray> messages = it->pending.feed(it->socket->readAll(), &overflow);
    for (const QByteArray &message : messages)
        emit sigMessageReceived(descriptor, QString::fromUtf8(message));
    if (overflow) {
        qWarning() << "IPC: message exceeds" << IpcFrameSplitter::kMaxPendingBytes << "bytes, closing client" << descriptor;
        removeClient(descriptor);
    }
}

void IpcTcpServer::closeConnection()
{
    const SocketDescriptor descriptor = descriptorOf(sender());
    if (!mClients.contains(descriptor)) {
        qDebug() << "IpcTcpServer::closeConnection: socket already dead";
        return;
    }
    removeClient(descriptor);
}

void IpcTcpServer::removeClient(SocketDescriptor descriptor)
{
    const auto it = mClients.find(descriptor);
    if (it == mClients.end())
        return;
    QTcpSocket *socket = it->socket;
    mClients.erase(it);
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    emit sigClientDisconnected(descriptor);
}

} // namespace remote::ipc
