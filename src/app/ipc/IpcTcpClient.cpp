/*
 * Connects to the controller over TCP with the framing of IpcClientBase. The socket is made once,
 * in the constructor, and is owned by this object. A disconnect and a socket error both go to
 * closeConnection().
 */
#include "IpcTcpClient.h"

namespace remote::ipc {

IpcTcpClient::IpcTcpClient(QObject *parent)
    : IpcClientBase({"Ipc connection is open: ", "connected.", "connection is closed.", false}, parent)
{
    auto *socket = new QTcpSocket(this);
    setSocket(socket);
    connect(socket, &QTcpSocket::connected, this, &IpcTcpClient::connected);
    connect(socket, &QTcpSocket::disconnected, this, &IpcTcpClient::closeConnection);
    connect(socket, &QTcpSocket::errorOccurred, this, &IpcTcpClient::closeConnection);
}

bool IpcTcpClient::isConnected() const
{
    const auto *socket = socketAs<QTcpSocket>();
    // Being connected takes both a ConnectedState and a socket that is still valid.
    return socket->state() == QAbstractSocket::ConnectedState && socket->isValid();
}

void IpcTcpClient::open(const QHostAddress &host, quint16 port)
{
    // A link that is already open is left as it is; there is no reconnect while one is open.
    if (socket() && !isOpen())
        socketAs<QTcpSocket>()->connectToHost(host, port);
}

} // namespace remote::ipc
