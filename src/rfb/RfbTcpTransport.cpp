#include "rfb/RfbTcpTransport.h"

#include "rfb/RfbEngine.h"

namespace SkvViewer {

RfbTcpTransport::RfbTcpTransport(QObject *parent)
    : QObject(parent)
{
    mSocket.setParent(this);
    connect(&mSocket, &QTcpSocket::connected, this, [this] {
        mSocket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        emit connected();
    });
    connect(&mSocket, &QTcpSocket::disconnected, this, &RfbTcpTransport::disconnected);
    connect(&mSocket, &QTcpSocket::readyRead, this, &RfbTcpTransport::onReadyRead);
    connect(&mSocket, &QTcpSocket::errorOccurred, this,
            [this](QAbstractSocket::SocketError) { emit errorOccurred(mSocket.errorString()); });
}

RfbTcpTransport::~RfbTcpTransport()
{
    mSocket.setParent(nullptr);
    mSocket.abort();
}

void RfbTcpTransport::attach(RfbEngine *handler)
{
    handler->setTransport(this);
    connect(this, &RfbTcpTransport::bytesReceived, handler, &RfbEngine::slotReceiveFromVncServer);
    connect(this, &RfbTcpTransport::connected, handler, &RfbEngine::beginSession);
    connect(this, &RfbTcpTransport::disconnected, handler, &RfbEngine::markChannelLost);
}

void RfbTcpTransport::connectToServer(const QString &host, quint16 port)
{
    mBytesSent = 0;
    mSocket.connectToHost(host, port);
}

void RfbTcpTransport::disconnectFromServer()
{
    mSocket.disconnectFromHost();
}

bool RfbTcpTransport::isConnected() const
{
    return mSocket.state() == QAbstractSocket::ConnectedState;
}

bool RfbTcpTransport::sendRfbData(const QByteArray &bytes)
{
    if (mSocket.state() != QAbstractSocket::ConnectedState) {
        qWarning("RFB over TCP: not connected, %d bytes not sent", int(bytes.size()));
        return false;
    }
    if (mSocket.write(bytes) != bytes.size()) {
        qWarning("RFB over TCP: write failed: %s", qPrintable(mSocket.errorString()));
        return false;
    }
    mBytesSent += bytes.size();
    return true;
}

void RfbTcpTransport::onReadyRead()
{
    const QByteArray bytes = mSocket.readAll();
    if (!bytes.isEmpty())
        emit bytesReceived(bytes);
}

} // namespace SkvViewer
