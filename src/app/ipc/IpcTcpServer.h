#pragma once

#include "app/ipc/IpcFrameSplitter.h"
#include "app/ipc/IpcLocalServer.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

namespace remote::ipc {

// The TCP twin of IpcLocalServer: same framing, same signals.
class IpcTcpServer : public QObject
{
    Q_OBJECT
public:
    explicit IpcTcpServer(QObject *parent = nullptr);
    ~IpcTcpServer() override;

    bool listen(const QHostAddress &address, quint16 port = 0);
    quint16 serverPort() const { return mServer.serverPort(); }
    void close();
    bool send(SocketDescriptor client, const QString &text);

signals:
    void sigMessageReceived(remote::ipc::SocketDescriptor client, const QString &message);
    void sigClientDisconnected(remote::ipc::SocketDescriptor client);
    void sigClientConnected(remote::ipc::SocketDescriptor client);

private slots:
    void incomingConnection();
    void incomingData();
    void closeConnection();

private:
    struct Client
    {
        QTcpSocket *socket = nullptr;
        IpcFrameSplitter pending;
    };
    SocketDescriptor descriptorOf(QObject *socket) const;
    void removeClient(SocketDescriptor descriptor);

    QTcpServer mServer;
    QHash<SocketDescriptor, Client> mClients;
};

} // namespace remote::ipc
