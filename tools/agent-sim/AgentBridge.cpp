/*
 * Relays bytes between a TCP socket and one LoopbackEngine channel named by peer and label. Socket
 * data is read in pieces and sent to the channel. Reading pauses while the channel's buffered
 * amount exceeds kHighWater, and resumes on the engine's buffer signal or a 50 ms retry. With
 * protocol 1, outgoing pieces get a 15-byte header, and fromChannel checks and strips it on the
 * way back; with protocol 0, bytes pass unchanged. Socket writes go straight to the descriptor
 * when possible.
 */
#include "AgentBridge.h"

#include "LoopbackEngine.h"

#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>

#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace {
// Header layout: little-endian 16-bit magic at offset 0, packet type at byte 2, little-endian
// 32-bit payload length at bytes 3 to 6, and zeros after that.
constexpr int kHeaderSize = 15;
constexpr quint16 kMagic = 0xAB75;
} // namespace

AgentBridge::AgentBridge(LoopbackEngine *engine, const QString &peer, const QString &label, int protocol, QObject *parent)
    : QObject(parent)
    , mEngine(engine)
    , mPeer(peer)
    , mLabel(label)
    , mProtocol(protocol)
    , mSocket(new QTcpSocket(this))
{
    connect(mSocket, &QTcpSocket::connected, this, &AgentBridge::connected);
    connect(mSocket, &QTcpSocket::readyRead, this, &AgentBridge::readSocket);
    connect(mSocket, &QTcpSocket::disconnected, this, &AgentBridge::closed);
    connect(mSocket, &QTcpSocket::errorOccurred, this, [this] { emit failed(mSocket->errorString()); });
    connect(mEngine, &LoopbackEngine::bufferedAmountChange, this, [this] {
        if (mEngine->bufferedAmount(mPeer, mLabel) <= kHighWater)
            readSocket();
    });
}

void AgentBridge::connectTo(const QString &host, quint16 port)
{
    mSocket->connectToHost(host, port);
}

void AgentBridge::close()
{
    // Disconnecting first keeps abort from reaching closed, failed or readSocket through this
    // bridge.
    mSocket->disconnect(this);
    mSocket->abort();
}

void AgentBridge::readSocket()
{
    while (mSocket->bytesAvailable() > 0) {
        // Backpressure: while the channel is over kHighWater, stop reading and keep at most one 50
        // ms retry pending. Unread bytes stay in the socket.
        if (mEngine->bufferedAmount(mPeer, mLabel) > kHighWater) {
            if (!mRetryScheduled) {
                mRetryScheduled = true;
                QTimer::singleShot(50, this, [this] {
                    mRetryScheduled = false;
                    readSocket();
                });
            }
            return;
        }
        // Read straight behind the packet header, so that a piece is copied once.
        const int header = mProtocol == 1 ? kHeaderSize : 0;
        // For example, with protocol 1 and 100 bytes available (kPieceSize being larger), the
        // buffer is 115 bytes and the data is read in at offset 15.
        QByteArray piece(header + int(qMin<qint64>(kPieceSize, mSocket->bytesAvailable())), Qt::Uninitialized);
        const qint64 got = mSocket->read(piece.data() + header, piece.size() - header);
        if (got <= 0)
            return;
        piece.resize(header + int(got));
        if (header > 0) {
            auto *bytes = reinterpret_cast<uchar *>(piece.data());
            std::memset(bytes, 0, size_t(header));
            qToLittleEndian<quint16>(kMagic, bytes);
            bytes[2] = 1;
            qToLittleEndian<quint32>(quint32(got), bytes + 3);
        }
        if (!mEngine->sendData(mPeer, mLabel, piece)) {
            emit failed(QStringLiteral("channel refused data"));
            mSocket->abort();
            return;
        }
    }
}

void AgentBridge::fromChannel(const QByteArray &message)
{
    if (mProtocol == 0) {
        writeSocket(message.constData(), message.size());
        return;
    }
    if (message.size() < kHeaderSize || qFromLittleEndian<quint16>(message.constData()) != kMagic) {
        emit failed(QStringLiteral("bad packet from the viewer"));
        return;
    }
    const quint8 type = quint8(message.at(2));
    const quint32 length = qFromLittleEndian<quint32>(message.constData() + 3);
    if (type != 1)
        return;
    // A length of zero passes unchecked; any other value must equal the payload size. Packets of
    // other types were already dropped silently above.
    if (length != 0 && length != quint32(message.size() - kHeaderSize)) {
        emit failed(QStringLiteral("bad packet length from the viewer"));
        return;
    }
    writeSocket(message.constData() + kHeaderSize, message.size() - kHeaderSize);
}

void AgentBridge::writeSocket(const char *data, qint64 size)
{
    // Straight to the kernel while nothing waits in the socket's own buffer:
    // QTcpSocket would keep the bytes for a write notification on a later
    // turn of the event loop, and switch that notification on and off.
    qint64 done = 0;
    if (mSocket->state() == QAbstractSocket::ConnectedState && mSocket->bytesToWrite() == 0) {
        const int fd = int(mSocket->socketDescriptor());
        while (fd >= 0 && done < size) {
            // MSG_NOSIGNAL avoids SIGPIPE when the peer has closed. MSG_DONTWAIT returns instead
            // of blocking when the kernel buffer is full.
            const ssize_t n = ::send(fd, data + done, size_t(size - done), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                done += n;
            else if (n < 0 && errno == EINTR)
                continue;
            else
                break; // full, or failed: the socket takes the rest and reports its errors
        }
    }
    // Direct sends happen only while QTcpSocket holds nothing, so queuing the rest in its buffer
    // keeps the byte stream in order.
    if (done < size)
        mSocket->write(data + done, size - done);
}
