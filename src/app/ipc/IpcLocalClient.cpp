#include "IpcLocalClient.h"

#include "app/ipc/IpcLogText.h"

#include <QDebug>

namespace remote::ipc {

IpcLocalClient::IpcLocalClient(QObject *parent)
    : QObject(parent)
    , mSocket(new QLocalSocket(this))
{
    connect(mSocket, &QLocalSocket::connected, this, &IpcLocalClient::connected);
    connect(mSocket, &QLocalSocket::disconnected, this, &IpcLocalClient::closeConnection);
    connect(mSocket, &QLocalSocket::readyRead, this, &IpcLocalClient::incomingData);
    connect(mSocket, &QLocalSocket::errorOccurred, this, &IpcLocalClient::socketError);
}

void IpcLocalClient::open()
{
    if (isOpen() || !mSocket)
        return;
    qDebug() << "Trying to open IPC local connection to" << mServerName;
    mSocket->connectToServer(mServerName, QIODevice::ReadWrite);
}

bool IpcLocalClient::isOpen() const
{
    const bool open = mSocket && mSocket->state() == QLocalSocket::ConnectedState && mSocket->isValid();
    qDebug() << "IPC local connection state is open:" << open;
    return open;
}

bool IpcLocalClient::send(const QString &text)
{
    if (!mSocket)
        return false;
    return sendData(text.toUtf8());
}

bool IpcLocalClient::sendData(const QByteArray &bytes)
{
    if (!mSocket)
        return false;
    const int end = bytes.indexOf('\0');
    const QByteArray message = end < 0 ? bytes : bytes.left(end);
    qDebug("IPC: >>> '%s'", ipcLogText(message).constData());
    QByteArray framed = bytes;
    framed.append('\0');
    return mSocket->write(framed) == framed.size();
}

qint64 IpcLocalClient::bytesToWrite() const
{
    return mSocket ? mSocket->bytesToWrite() : 0;
}

bool IpcLocalClient::waitForBytesWritten(int msecs)
{
    if (!mSocket)
        return true;
    if (mSocket->bytesToWrite() > 0)
        mSocket->waitForBytesWritten(msecs);
    return !mSocket || mSocket->bytesToWrite() == 0;
}

qintptr IpcLocalClient::socketDescriptor() const
{
    return mSocket && mSocket->state() == QLocalSocket::ConnectedState ? mSocket->socketDescriptor() : -1;
}

void IpcLocalClient::connected()
{
    qDebug() << "IPC local socket connected.";
    emit onIpcConnected();
}

void IpcLocalClient::closeConnection()
{
    qDebug() << "IPC local connection is closed.";
    if (QLocalSocket *socket = mSocket) {
        mSocket = nullptr;
        socket->disconnect(this);
        if (socket->state() == QLocalSocket::ConnectedState && socket->isValid())
            socket->close();
        socket->deleteLater();
    }
    mPending.clear();
    emit onIpcDisconnected();
}

void IpcLocalClient::incomingData()
{
    if (!mSocket)
        return;
    bool overflow = false;
    const QList<QByteArray> messages = mPending.feed(mSocket->readAll(), &overflow);
    for (const QByteArray &message : messages) {
        const QString text = QString::fromUtf8(message);
        qDebug("IPC: <<< '%s'", qUtf8Printable(ipcLogText(text)));
        emit onReceiveMessage(text);
        if (!mSocket)
            return; // a handler closed the link
    }
    if (overflow) {
        qWarning() << "IPC: message exceeds" << IpcFrameSplitter::kMaxPendingBytes << "bytes, closing the link";
        closeConnection();
    }
}

void IpcLocalClient::socketError(QLocalSocket::LocalSocketError socketError)
{
    qDebug() << "IPC local socket error:" << (mSocket ? mSocket->errorString() : QString()) << "(" << socketError << ")";
    closeConnection();
}

} // namespace remote::ipc
