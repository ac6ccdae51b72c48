#pragma once

#include "app/ipc/IpcClientBase.h"

#include <QLocalSocket>

namespace remote::ipc {

// The viewer's end of the controller link: one local-socket connection,
// NUL-terminated UTF-8 messages both ways. One connection attempt; once
// closed the client stays closed.
class IpcLocalClient : public IpcClientBase
{
    Q_OBJECT
public:
    explicit IpcLocalClient(QObject *parent = nullptr);

    void setServerName(const QString &name) { mServerName = name; }
    QString serverName() const { return mServerName; }

    // Starts the one connection attempt unless the link is already open.
    void open();

    // Bytes written but not yet taken by the peer (0 without a socket).
    qint64 bytesToWrite() const;
    // Waits up to msecs for the written bytes to leave; true when none remain.
    bool waitForBytesWritten(int msecs);
    // The connected socket's descriptor, -1 without a connection.
    qintptr socketDescriptor() const;

private slots:
    void socketError(QLocalSocket::LocalSocketError socketError);

private:
    bool isConnected() const override;
    QLocalSocket *localSocket() const { return socketAs<QLocalSocket>(); }

    QString mServerName;
};

} // namespace remote::ipc
