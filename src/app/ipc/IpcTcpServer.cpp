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
    mClients.disconnectAll(this);
}

bool IpcTcpServer::listen(const QHostAddress &address, quint16 port)
{
    return mServer.listen(address, port);
}

void IpcTcpServer::close()
{
    for (const SocketDescriptor descriptor : mClients.descriptors())
        removeClient(descriptor);
    mServer.close();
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
        mClients.add(descriptor, socket);
        connect(socket, &QTcpSocket::disconnected, this, &IpcTcpServer::closeConnection);
        connect(socket, &QTcpSocket::readyRead, this, &IpcTcpServer::incomingData);
        connect(socket, &QTcpSocket::errorOccurred, this, &IpcTcpServer::closeConnection);
        emit sigClientConnected(descriptor);
    }
}

void IpcTcpServer::incomingData()
{
    const SocketDescriptor descriptor = mClients.descriptorOf(sender());
    IpcClientTable<QTcpSocket>::ReadResult result;
    const QList<QByteArray> messages = mClients.read(descriptor, &result);
    if (result == IpcClientTable<QTcpSocket>::ReadResult::UnknownSender) {
        qDebug() << "IpcTcpServer::incomingData: socket dead";
        return;
    }
    for (const QByteArray &message : messages)
        emit sigMessageReceived(descriptor, QString::fromUtf8(message));
    if (result == IpcClientTable<QTcpSocket>::ReadResult::Overflow) {
        qWarning() << "IPC: message exceeds" << IpcFrameSplitter::kMaxPendingBytes << "bytes, closing client" << descriptor;
        removeClient(descriptor);
    }
}

void IpcTcpServer::closeConnection()
{
    const SocketDescriptor descriptor = mClients.descriptorOf(sender());
    if (!mClients.contains(descriptor)) {
        qDebug() << "IpcTcpServer::closeConnection: socket already dead";
        return;
    }
    removeClient(descriptor);
}

void IpcTcpServer::removeClient(SocketDescriptor descriptor)
{
    QTcpSocket *socket = mClients.take(descriptor);
    if (!socket)
        return;
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    emit sigClientDisconnected(descriptor);
}

} // namespace remote::ipc
