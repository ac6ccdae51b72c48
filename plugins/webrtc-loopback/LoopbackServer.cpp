/*
 * Wraps each accepted descriptor in an unbuffered socket; a descriptor that cannot be wrapped
 * never reaches the pending connections.
 */
#include "LoopbackServer.h"

#include <QTcpSocket>

void LoopbackServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(socketDescriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        delete socket;
        return;
    }
    addPendingConnection(socket);
}
