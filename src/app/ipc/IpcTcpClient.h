#pragma once

#include "app/ipc/IpcFrameSplitter.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>

namespace remote::ipc {

// The TCP twin of IpcLocalClient: same framing, same signals.
class IpcTcpClient : public QObject
{
    Q_OBJECT
public:
    explicit IpcTcpClient(QObject *parent = nullptr);

    void open(const QHostAddress &host, quint16 port);
    bool isOpen() const;
    bool send(const QString &text);
    bool sendData(const QByteArray &bytes);

signals:
    void onReceiveMessage(const QString &message);
    void onIpcConnected();
    void onIpcDisconnected();

public slots:
    void closeConnection();

private slots:
    void connected();
    void incomingData();

private:
    QTcpSocket *mSocket = nullptr;
    IpcFrameSplitter mPending;
};

} // namespace remote::ipc
