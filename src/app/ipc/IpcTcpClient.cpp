#include "IpcTcpClient.h"

#include <QDebug>

namespace remote::ipc {

IpcTcpClient::IpcTcpClient(QObject *parent)
    : QObject(parent)
    , mSocket(new QTcpSocket(this))
{
    connect(mSocket, &QTcpSocket::connected, this, &IpcTcpClient::connected);
    connect(mSocket, &QTcpSocket::disconnected, this, &IpcTcpClient::closeConnection);
    connect(mSocket, &QTcpSocket::readyRead, this, &IpcTcpClient::incomingData);
    connect(mSocket, &QTcpSocket::errorOccurred, this, &IpcTcpClient::closeConnection);
}

void IpcTcpClient::open(const QHostAddress &host, quint16 port)
{
    if (mSocket && !isOpen())
        mSocket->connectToHost(host, port);
}

bool IpcTcpClient::isOpen() const
{
    const bool open = mSocket && mSocket->state() == QAbstractSocket::ConnectedState && mSocket->isValid();
    qDebug() << "Ipc connection is open: " << open;
    return open;
}

bool IpcTcpClient::send(const QString &text)
{
    return sendData(text.toUtf8());
}

bool IpcTcpClient::sendData(const QByteArray &bytes)
{
    if (!mSocket)
        return false;
    QByteArray framed = bytes;
    framed.append('\0');
    return mSocket->write(framed) == framed.size();
}

void IpcTcpClient::connected()
{
    qDebug() << "connected.";
    emit onIpcConnected();
}

void IpcTcpClient::closeConnection()
{
    qDebug() << "connection is closed.";
    if (QTcpSocket *socket = mSocket) {
        mSocket = nullptr;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    mPending.clear();
    emit onIpcDisconnected();
}

void IpcTcpClient::incomingData()
{
    if (!mSocket)
        return;
    bool overflow = false;
    const QList<QByteArray> messages = mPending.feed(mSocket->readAll(), &overflow);
    for (const QByteArray &message : messages) {
        emit onReceiveMessage(QString::fromUtf8(message));
        if (!mSocket)
            return;
    }
    if (overflow) {
        qWarning() << "IPC: message exceeds" << IpcFrameSplitter::kMaxPendingBytes << "bytes, closing the link";
        closeConnection();
    }
}

} // namespace remote::ipc
