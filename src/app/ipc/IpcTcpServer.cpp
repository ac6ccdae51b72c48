/*
 * Accepts TCP clients for the controller link. Each pending connection becomes a client keyed by
 * its socket descriptor, and each new client is announced with sigClientConnected. Reading,
 * framing and removal happen in IpcServerBase.
 */
#include "IpcTcpServer.h"

#include <QDebug>

namespace remote::ipc {

IpcTcpServer::IpcTcpServer(QObject *parent)
    : IpcServerBase({"IpcTcpServer::incomingConnection: dublicate connect", "IpcTcpServer::incomingData: socket dead",
                     "IpcTcpServer::closeConnection: socket already dead", false},
                    parent)
{
    connect(&mServer, &QTcpServer::newConnection, this, &IpcTcpServer::incomingConnection);
}

IpcTcpServer::~IpcTcpServer()
{
    // The sockets die with mServer; they must not call back into this
    // half-destroyed object.
    disconnectClients();
}

bool IpcTcpServer::listen(const QHostAddress &address, quint16 port)
{
    return mServer.listen(address, port);
}

void IpcTcpServer::close()
{
    // Clients are removed before the server closes, so each of them emits sigClientDisconnected
    // while its socket still exists.
    removeAll();
    mServer.close();
}

void IpcTcpServer::incomingConnection()
{
    // One newConnection can stand for several sockets, so the queue is drained to its end.
    while (QTcpSocket *socket = mServer.nextPendingConnection()) {
        const SocketDescriptor descriptor = socket->socketDescriptor();
        // A socket without a valid descriptor cannot be a key in the table, so it is dropped.
        if (descriptor < 0) {
            qDebug() << "IpcTcpServer::incomingConnection: socket dead";
            socket->deleteLater();
            continue;
        }
        if (!addClient(descriptor, socket))
            continue;
        // Wired only after addClient() succeeds, so a refused duplicate never reaches
        // clientGone().
        connect(socket, &QTcpSocket::disconnected, this, &IpcTcpServer::clientGone);
        // A socket error removes the client without a message.
        connect(socket, &QTcpSocket::errorOccurred, this, &IpcTcpServer::clientGone);
        emit sigClientConnected(descriptor);
    }
}

} // namespace remote::ipc
