#pragma once

#include "app/ipc/IpcFrameSplitter.h"

#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>

namespace remote::ipc {

using SocketDescriptor = qintptr;

// Serves the controller link on a local socket: the controller's side, used
// by the test peers. Clients are keyed by their socket descriptor.
class IpcLocalServer : public QObject
{
    Q_OBJECT
public:
    explicit IpcLocalServer(QObject *parent = nullptr);
    ~IpcLocalServer() override;

    bool listen(const QString &name);
    void close();
    QString fullServerName() const { return mServer.fullServerName(); }
    bool send(SocketDescriptor client, const QString &text);
    QList<SocketDescriptor> clients() const { return mClients.keys(); }

signals:
    void sigMessageReceived(remote::ipc::SocketDescriptor client, const QString &message);
    void sigClientDisconnected(remote::ipc::SocketDescriptor client);
    void sigClientConnected(remote::ipc::SocketDescriptor client);

private slots:
    void incomingConnection();
    void incomingData();
    void closeConnection();
    void socketError(QLocalSocket::LocalSocketError error);

private:
    struct Client
    {
        QLocalSocket *socket = nullptr;
        IpcFrameSplitter pending;
    };
    SocketDescriptor descriptorOf(QObject *socket) const;
    void removeClient(SocketDescriptor descriptor);

    QLocalServer mServer;
    QHash<SocketDescriptor, Client> mClients;
};

} // namespace remote::ipc
