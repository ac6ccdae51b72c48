#include "IpcClientBase.h"

#include "app/ipc/IpcLogText.h"

#include <QDebug>

namespace remote::ipc {

IpcClientBase::IpcClientBase(const Texts &texts, QObject *parent)
    : QObject(parent)
    , mTexts(texts)
{
}

void IpcClientBase::setSocket(QIODevice *socket)
{
    mSocket = socket;
    connect(mSocket, &QIODevice::readyRead, this, &IpcClientBase::incomingData);
}

bool IpcClientBase::isOpen() const
{
    const bool open = mSocket && isConnected();
    qDebug() << mTexts.openState << open;
    return open;
}

bool IpcClientBase::send(const QString &text)
{
    if (!mSocket)
        return false;
    return sendData(text.toUtf8());
}

bool IpcClientBase::sendData(const QByteArray &bytes)
{
    if (!mSocket)
        return false;
    if (mTexts.logMessages) {
        const int end = bytes.indexOf('\0');
        qDebug("IPC: >>> %s", qUtf8Printable(ipcLogLine(end < 0 ? bytes : bytes.left(end))));
    }
    QByteArray framed = bytes;
    framed.append('\0');
    return mSocket->write(framed) == framed.size();
}

void IpcClientBase::connected()
{
    qDebug() << mTexts.connected;
    emit onIpcConnected();
}

void IpcClientBase::closeConnection()
{
    qDebug() << mTexts.closed;
    if (QIODevice *socket = mSocket) {
        const bool wasConnected = isConnected();
        mSocket = nullptr;
        socket->disconnect(this);
        if (wasConnected)
            socket->close();
        socket->deleteLater();
    }
    mPending.clear();
    emit onIpcDisconnected();
}

void IpcClientBase::incomingData()
{
    if (!mSocket)
        return;
    bool overflow = false;
    const QList<QByteArray> messages = mPending.feed(mSocket->readAll(), &overflow);
    for (const QByteArray &message : messages) {
        // Logged once, by whoever decodes and handles it.
        emit onReceiveMessage(QString::fromUtf8(message));
        if (!mSocket)
            return; // a handler closed the link
    }
    if (overflow) {
        qWarning() << "IPC: message exceeds" << mPending.maxMessageBytes() << "bytes, closing the link";
        closeConnection();
    }
}

} // namespace remote::ipc
