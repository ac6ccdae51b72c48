#pragma once

#include "app/ipc/IpcFrameSplitter.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QVariant>

namespace remote::ipc {

using SocketDescriptor = qintptr;

// The clients of an IPC server, keyed by socket descriptor, each with the
// bytes of its unfinished message. Shared by the local and the TCP server;
// the socket type is QLocalSocket or QTcpSocket.
template<class Socket>
class IpcClientTable
{
public:
    enum class ReadResult { Ok, UnknownSender, Overflow };

    bool contains(SocketDescriptor descriptor) const { return mClients.contains(descriptor); }
    QList<SocketDescriptor> descriptors() const { return mClients.keys(); }

    void add(SocketDescriptor descriptor, Socket *socket)
    {
        // The descriptor is remembered on the socket: a closed socket no
        // longer reports it, and a closed socket is what must be found.
        socket->setProperty(kDescriptorProperty, QVariant::fromValue<qlonglong>(descriptor));
        mClients.insert(descriptor, Client{socket, IpcFrameSplitter()});
    }

    static SocketDescriptor descriptorOf(const QObject *socket)
    {
        const QVariant value = socket ? socket->property(kDescriptorProperty) : QVariant();
        return value.isValid() ? SocketDescriptor(value.toLongLong()) : -1;
    }

    // Reads what the client's socket holds and returns its finished messages.
    QList<QByteArray> read(SocketDescriptor descriptor, ReadResult *result)
    {
        const auto it = mClients.find(descriptor);
        if (it == mClients.end()) {
            *result = ReadResult::UnknownSender;
            return {};
        }
        bool overflow = false;
        QList<QByteArray> messages = it->pending.feed(it->socket->readAll(), &overflow);
        *result = overflow ? ReadResult::Overflow : ReadResult::Ok;
        return messages;
    }

    bool send(SocketDescriptor descriptor, const QByteArray &message)
    {
        const auto it = mClients.constFind(descriptor);
        if (it == mClients.constEnd())
            return false;
        QByteArray framed = message;
        framed.append('\0');
        return it->socket->write(framed) == framed.size();
    }

    // Forgets the client and hands back its socket (null when unknown).
    Socket *take(SocketDescriptor descriptor)
    {
        const auto it = mClients.find(descriptor);
        if (it == mClients.end())
            return nullptr;
        Socket *socket = it->socket;
        mClients.erase(it);
        return socket;
    }

    // Stops every socket from calling back into `receiver`.
    void disconnectAll(QObject *receiver)
    {
        for (const Client &client : qAsConst(mClients))
            client.socket->disconnect(receiver);
    }

private:
    static constexpr const char *kDescriptorProperty = "ipcDescriptor";

    struct Client
    {
        Socket *socket = nullptr;
        IpcFrameSplitter pending;
    };
    QHash<SocketDescriptor, Client> mClients;
};

} // namespace remote::ipc
