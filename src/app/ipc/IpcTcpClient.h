#pragma once

#include "app/ipc/IpcClientBase.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace remote::ipc {

// The TCP twin of IpcLocalClient: same framing, same signals.
class IpcTcpClient : public IpcClientBase
{
    Q_OBJECT
public:
    explicit IpcTcpClient(QObject *parent = nullptr);

    void open(const QHostAddress &host, quint16 port);

private:
    bool isConnected() const override;
};

} // namespace remote::ipc
