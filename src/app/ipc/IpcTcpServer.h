#pragma once

#include "app/ipc/IpcClientTable.h"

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
    bool send(SocketDescriptor client, const QString &text) { return mClients.send(client, text.toUtf8()); }

signals:
    void sigMessageReceived(remote::ipc::SocketDescriptor client, const QString &message);
    void sigClientDisconnected(remote::ipc::SocketDescriptor client);
    void sigClientConnected(remote::ipc::SocketDescriptor client);

private slots:
    void incomingConnection();
    void incomingData();
    void closeConnection();

private:
    void removeClient(SocketDescriptor descriptor);

    QTcpServer mServer;
    IpcClientTable<QTcpSocket> mClients;
};

} // namespace remote::ipc
