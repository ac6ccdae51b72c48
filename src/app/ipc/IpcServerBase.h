#pragma once

#include "app/ipc/IpcClientTable.h"

#include <QIODevice>
#include <QObject>

namespace remote::ipc {

// What the local and the TCP server of the controller link share: the
// clients keyed by socket descriptor, each with its unfinished message, the
// three signals, reading, sending and removing clients. Which server, how
// sockets arrive and the words of the log lines are the subclass's. These
// servers play the controller (test peers); the viewer creates none.
class IpcServerBase : public QObject
{
    Q_OBJECT
public:
    bool send(SocketDescriptor client, const QString &text) { return mClients.send(client, text.toUtf8()); }
    QList<SocketDescriptor> clients() const { return mClients.descriptors(); }

signals:
    void sigMessageReceived(remote::ipc::SocketDescriptor client, const QString &message);
    void sigClientDisconnected(remote::ipc::SocketDescriptor client);
    void sigClientConnected(remote::ipc::SocketDescriptor client);

protected:
    // The log lines in which the two servers differ.
    struct Texts
    {
        const char *duplicate;  // a connection with a descriptor already known
        const char *readDead;   // bytes from a socket that is no client
        const char *closeDead;  // a disconnect from a socket that is no client
        bool logMessages;       // "IPC: <<< " and ipcLogLine for every message
    };

    IpcServerBase(const Texts &texts, QObject *parent);

    // Stops every client socket from calling back here; the subclass calls
    // it first thing in its destructor, before its server (the sockets'
    // parent) goes.
    void disconnectClients() { mClients.disconnectAll(this); }

    // Takes a new connection as a client and wires its readyRead; false (and
    // logged) for a descriptor already known. The subclass wires the
    // socket's disconnected signal to clientGone() and its error signal.
    bool addClient(SocketDescriptor descriptor, QIODevice *socket);
    void clientGone();
    void removeClient(SocketDescriptor descriptor);
    void removeAll();
    SocketDescriptor descriptorOf(const QObject *socket) const { return IpcClientTable<QIODevice>::descriptorOf(socket); }
    bool isClient(SocketDescriptor descriptor) const { return mClients.contains(descriptor); }

private:
    void incomingData();

    IpcClientTable<QIODevice> mClients;
    const Texts mTexts;
};

} // namespace remote::ipc
