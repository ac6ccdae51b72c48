#pragma once

#include "app/ipc/IpcServerBase.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace remote::ipc {

// Serves the controller link on a local socket: the controller's side, used
// by the test peers. Clients are keyed by their socket descriptor.
class IpcLocalServer : public IpcServerBase
{
    Q_OBJECT
public:
    explicit IpcLocalServer(QObject *parent = nullptr);
    ~IpcLocalServer() override;

    bool listen(const QString &name);
    void close();
    QString fullServerName() const { return mServer.fullServerName(); }

private slots:
    void incomingConnection();
    void socketError(QLocalSocket::LocalSocketError error);

private:
    QLocalServer mServer;
};

} // namespace remote::ipc
