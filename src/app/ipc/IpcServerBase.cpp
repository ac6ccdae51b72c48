/*
 * Keeps the client table shared by the controller-side servers and turns its reads into signals.
 * Each readyRead goes through incomingData(), which pulls the finished messages for that socket
 * out of mClients and emits one sigMessageReceived per message. An overflow or a disconnect ends
 * in removeClient(), which is the one place that emits sigClientDisconnected.
 */
#include "IpcServerBase.h"

#include "app/ipc/IpcLogText.h"

#include <QDebug>

namespace remote::ipc {

IpcServerBase::IpcServerBase(const Texts &texts, QObject *parent)
    : QObject(parent)
    , mTexts(texts)
{
    // The descriptor is registered by name so that the signals carrying it also work across queued
    // connections.
    qRegisterMetaType<SocketDescriptor>("remote::ipc::SocketDescriptor");
}

bool IpcServerBase::addClient(SocketDescriptor descriptor, QIODevice *socket)
{
    // A second socket with a known descriptor is refused and the first one stays; the caller
    // decides what happens to the refused socket.
    if (mClients.contains(descriptor)) {
        qDebug() << mTexts.duplicate;
        return false;
    }
    mClients.add(descriptor, socket);
    connect(socket, &QIODevice::readyRead, this, &IpcServerBase::incomingData);
    return true;
}

void IpcServerBase::incomingData()
{
    // The slot is only connected to client sockets, so sender() is the socket whose bytes arrived.
    const SocketDescriptor descriptor = descriptorOf(sender());
    IpcClientTable<QIODevice>::ReadResult result;
    const QList<QByteArray> messages = mClients.read(descriptor, &result);
    if (result == IpcClientTable<QIODevice>::ReadResult::UnknownSender) {
        qDebug() << mTexts.readDead;
        return;
    }
    // Messages that were complete before an overflow are still delivered, and only then is the
    // client closed.
    for (const QByteArray &message : messages) {
        if (mTexts.logMessages)
            qDebug("IPC: <<< %s", qUtf8Printable(ipcLogLine(message)));
        emit sigMessageReceived(descriptor, QString::fromUtf8(message));
    }
    if (result == IpcClientTable<QIODevice>::ReadResult::Overflow) {
        qWarning() << "IPC: message exceeds" << IpcFrameSplitter::kMaxMessageBytes << "bytes, closing client" << descriptor;
        removeClient(descriptor);
    }
}

void IpcServerBase::clientGone()
{
    const SocketDescriptor descriptor = descriptorOf(sender());
    if (!mClients.contains(descriptor)) {
        qDebug() << mTexts.closeDead;
        return;
    }
    removeClient(descriptor);
}

void IpcServerBase::removeClient(SocketDescriptor descriptor)
{
    QIODevice *socket = mClients.take(descriptor);
    if (!socket)
        return;
    // The socket is cut off from this object before close(), so the disconnected signal that
    // close() raises does not re-enter clientGone().
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
    emit sigClientDisconnected(descriptor);
}

void IpcServerBase::removeAll()
{
    // descriptors() returns a list by value, so removeClient() can change the table while this
    // loop runs over the copy.
    for (const SocketDescriptor descriptor : mClients.descriptors())
        removeClient(descriptor);
}

} // namespace remote::ipc
