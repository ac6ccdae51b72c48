#pragma once

#include "app/ipc/IpcServerBase.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace remote::ipc {

// The TCP twin of IpcLocalServer: same framing, same signals.
class IpcTcpServer : public IpcServerBase
{
    Q_OBJECT
public:
    explicit IpcTcpServer(QObject *parent = nullptr);
    ~IpcTcpServer() override;

    bool listen(const QHostAddress &address, quint16 port = 0);
    quint16 serverPort() const { return mServer.serverPort(); }
    void close();

private slots:
    void incomingConnection();

private:
    QTcpServer mServer;
};

} // namespace remote::ipc
