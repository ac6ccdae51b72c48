#include "rfb/RfbTcpTransport.h"

#include "rfb/RfbEngine.h"

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#endif

namespace SkvViewer {

namespace {
// What the socket itself may buffer: beyond it the kernel's buffer fills and
// TCP holds the server back while the engine has no room.
constexpr qint64 kSocketReadBuffer = 1024 * 1024;
} // namespace

RfbTcpTransport::RfbTcpTransport(QObject *parent)
    : QObject(parent)
{
    mSocket.setParent(this);
    mSocket.setReadBufferSize(kSocketReadBuffer);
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
    // Closing our own end is no loss to report to the engine.
    mSocket.disconnect(this);
    disconnect(this, nullptr, nullptr, nullptr);
    mSocket.setParent(nullptr);
    mSocket.abort();
}

void RfbTcpTransport::attach(RfbEngine *handler)
{
    handler->setTransport(this);
    mEngine = handler;
    connect(this, &RfbTcpTransport::connected, handler, &RfbEngine::beginSession);
    connect(this, &RfbTcpTransport::disconnected, handler, &RfbEngine::markChannelLost);
}

void RfbTcpTransport::connectToServer(const QString &host, quint16 port)
{
    mBytesSent = 0;
    mReceivePauses = 0;
    mReceiveHeld = false;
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
    const qint64 direct = sendDirectly(bytes);
    if (direct < 0)
        return false;
    const qint64 rest = bytes.size() - direct;
    if (rest > 0 && mSocket.write(bytes.constData() + direct, rest) != rest) {
        qWarning("RFB over TCP: write failed: %s", qPrintable(mSocket.errorString()));
        return false;
    }
    mBytesSent += bytes.size();
    return true;
}

qint64 RfbTcpTransport::sendDirectly(const QByteArray &bytes)
{
    // QTcpSocket would keep the bytes for a write notification on a later
    // turn of the event loop, and switching that notification on and off
    // wakes the loop twice more: a message goes to the kernel here, in one
    // call, while nothing of an earlier one waits in the socket's buffer
    // (which then takes the rest, in order).
    qint64 done = 0;
#ifdef Q_OS_UNIX
    if (mSocket.bytesToWrite() > 0)
        return 0;
    const int fd = int(mSocket.socketDescriptor());
    while (fd >= 0 && done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            qWarning("RFB over TCP: send failed: %s", std::strerror(errno));
            return -1;
        }
    }
#else
    Q_UNUSED(bytes)
#endif
    return done;
}

void RfbTcpTransport::resumeReceiving()
{
    if (mResumePosted)
        return;
    mResumePosted = true;
    // Not from inside the engine's handling: the read hands it more to handle.
    QMetaObject::invokeMethod(
        this,
        [this] {
            mResumePosted = false;
            onReadyRead();
        },
        Qt::QueuedConnection);
}

void RfbTcpTransport::onReadyRead()
{
    // Straight from the socket's buffer into the engine's: no array per read.
    while (mEngine) {
        const qint64 available = mSocket.bytesAvailable();
        if (available <= 0)
            return;
        const int room = mEngine->receiveRoom();
        if (room <= 0) {
            // The engine calls resumeReceiving once it has drained.
            if (!mReceiveHeld) {
                mReceiveHeld = true;
                ++mReceivePauses;
                qDebug("RFB over TCP: reading paused, %lld bytes wait in the socket", available);
            }
            return;
        }
        if (mReceiveHeld) {
            mReceiveHeld = false;
            qDebug("RFB over TCP: reading resumed");
        }
        const int size = int(std::min<qint64>(available, room));
        char *target = mEngine->receiveBuffer(size);
        if (!target) {
            // The engine has failed its stream and wants nothing more of it.
            mSocket.skip(available);
            return;
        }
        const qint64 got = mSocket.read(target, size);
        if (got <= 0)
            return;
        mEngine->receivedBytes(int(got));
    }
}

} // namespace SkvViewer
