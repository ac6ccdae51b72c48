#pragma once

#include "app/ipc/IpcClientTable.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>

namespace remote::ipc {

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
    bool send(SocketDescriptor client, const QString &text) { return mClients.send(client, text.toUtf8()); }
    QList<SocketDescriptor> clients() const { return mClients.descriptors(); }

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
    void removeClient(SocketDescriptor descriptor);

    QLocalServer mServer;
    IpcClientTable<QLocalSocket> mClients;
};

} // namespace remote::ipc
