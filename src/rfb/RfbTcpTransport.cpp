#include "rfb/RfbTcpTransport.h"

#include "rfb/RfbEngine.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTcpSocket>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace SkvViewer {

namespace {
// Asked of the kernel per read: a read that brings less found it drained.
constexpr int kReadChunk = 64 * 1024;
// An update handed over whole is decoded at once, after its request for the
// next one has left, and the next often comes while it is decoded: reading
// on at once finds it without a wait in the event loop, which still gets a
// turn after this much reading and handling (or when the engine waits).
constexpr qint64 kReadOnNs = 4'000'000;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}
} // namespace

RfbTcpTransport::RfbTcpTransport(QObject *parent)
    : QObject(parent)
{
}

RfbTcpTransport::~RfbTcpTransport()
{
    // Closing our own end is no loss to report to the engine.
    disconnect(this, nullptr, nullptr, nullptr);
    abort();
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
    abort();
    mBytesSent = 0;
    mReceivePauses = 0;
    mReceiveHeld = false;
    mConnecting = new QTcpSocket(this);
    connect(mConnecting, &QTcpSocket::connected, this, &RfbTcpTransport::onConnected);
    connect(mConnecting, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        const QString reason = mConnecting->errorString();
        dropConnecting();
        emit errorOccurred(reason);
    });
    mConnecting->connectToHost(host, port);
}

void RfbTcpTransport::dropConnecting()
{
    if (!mConnecting)
        return;
    mConnecting->disconnect(this);
    mConnecting->abort();
    mConnecting->deleteLater();
    mConnecting = nullptr;
}

void RfbTcpTransport::onConnected()
{
    // A descriptor of our own for the same connection; the socket object,
    // and the descriptor it closes, go.
    const int fd = int(::fcntl(int(mConnecting->socketDescriptor()), F_DUPFD_CLOEXEC, 0));
    const int error = errno;
    // Whatever the socket read already comes first.
    const QByteArray early = mConnecting->readAll();
    dropConnecting();
    if (fd < 0) {
        emit errorOccurred(QStringLiteral("cannot take the connection over: %1").arg(systemError(error)));
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    mFd = fd;
    mClosing = false;
    mReadNotifier = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
    connect(mReadNotifier, &QSocketNotifier::activated, this, &RfbTcpTransport::onReadable);
    mWriteNotifier = new QSocketNotifier(mFd, QSocketNotifier::Write, this);
    mWriteNotifier->setEnabled(false);
    connect(mWriteNotifier, &QSocketNotifier::activated, this, &RfbTcpTransport::flush);
    emit connected();
    if (!early.isEmpty() && mEngine)
        mEngine->slotReceiveFromVncServer(early);
}

void RfbTcpTransport::disconnectFromServer()
{
    if (mConnecting) {
        dropConnecting();
        return;
    }
    if (mFd < 0)
        return;
    flush();
    if (mFd >= 0 && mPendingOffset < mPending.size()) {
        // The rest goes as the socket drains; then the connection closes.
        mClosing = true;
        return;
    }
    close(true);
}

void RfbTcpTransport::abort()
{
    dropConnecting();
    close(false);
}

void RfbTcpTransport::close(bool report, const QString &reason)
{
    if (mFd < 0)
        return;
    for (QSocketNotifier *notifier : {mReadNotifier, mWriteNotifier}) {
        // Either may be the one reporting right now.
        notifier->setEnabled(false);
        notifier->deleteLater();
    }
    mReadNotifier = nullptr;
    mWriteNotifier = nullptr;
    ::close(mFd);
    mFd = -1;
    mPending.clear();
    mPendingOffset = 0;
    mClosing = false;
    mBroken = false;
    mBrokenReason.clear();
    if (!report)
        return;
    if (!reason.isEmpty())
        emit errorOccurred(reason);
    emit disconnected();
}

bool RfbTcpTransport::sendRfbData(const QByteArray &bytes)
{
    if (mFd < 0 || mClosing) {
        qWarning("RFB over TCP: not connected, %d bytes not sent", int(bytes.size()));
        return false;
    }
    if (mBroken) {
        // Lost with the connection, like bytes the kernel held when it
        // broke: its loss is reported once the received bytes are read.
        qDebug("RFB over TCP: the connection is broken, %d bytes not sent", int(bytes.size()));
        return true;
    }
    if (mPendingOffset < mPending.size()) {
        // Behind what the kernel has not taken yet.
        mPending.append(bytes);
    } else {
        mPending = bytes; // shared, not copied, unless the kernel leaves some
        mPendingOffset = 0;
        flush();
        if (mFd < 0)
            return false;
    }
    mBytesSent += bytes.size();
    return true;
}

void RfbTcpTransport::flush()
{
    while (mFd >= 0 && mPendingOffset < mPending.size()) {
        const ssize_t n = ::send(mFd, mPending.constData() + mPendingOffset, size_t(mPending.size() - mPendingOffset),
                                 MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            mPendingOffset += int(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        const QString reason = systemError(errno);
        qWarning("RFB over TCP: send failed: %s", qPrintable(reason));
        breakConnection(reason);
        return;
    }
    if (mFd < 0)
        return;
    const bool waiting = mPendingOffset < mPending.size();
    if (!waiting) {
        mPending.clear();
        mPendingOffset = 0;
    }
    mWriteNotifier->setEnabled(waiting);
    if (!waiting && mClosing)
        close(true);
}

void RfbTcpTransport::breakConnection(const QString &reason)
{
    mBroken = true;
    mBrokenReason = reason;
    mPending.clear();
    mPendingOffset = 0;
    mWriteNotifier->setEnabled(false);
    // Not from inside the send: the engine may be in the middle of its handling.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (mBroken && !mReceiveHeld)
                onReadable();
        },
        Qt::QueuedConnection);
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
            if (mReadNotifier && mReceiveHeld) {
                mReceiveHeld = false;
                mReadNotifier->setEnabled(true);
                qDebug("RFB over TCP: reading resumed");
                onReadable();
            }
        },
        Qt::QueuedConnection);
}

void RfbTcpTransport::onReadable()
{
    QElapsedTimer turn;
    turn.start();
    // Straight from the kernel into the engine's buffer.
    while (mFd >= 0) {
        char sink[16 * 1024];
        char *target = nullptr;
        int size = 0;
        if (mEngine) {
            const int room = mEngine->receiveRoom();
            if (room <= 0) {
                // The engine calls resumeReceiving once it has drained; the
                // kernel holds the rest and TCP holds the server back.
                if (!mReceiveHeld) {
                    mReceiveHeld = true;
                    ++mReceivePauses;
                    mReadNotifier->setEnabled(false);
                    qDebug("RFB over TCP: reading paused");
                }
                return;
            }
            size = std::min(room, kReadChunk);
            target = mEngine->receiveBuffer(size);
        }
        if (!target) {
            // Nobody wants the bytes (the engine has failed its stream): read and dropped.
            target = sink;
            size = int(sizeof sink);
        }
        const ssize_t n = ::recv(mFd, target, size_t(size), MSG_DONTWAIT);
        if (n > 0) {
            if (target != sink)
                mEngine->receivedBytes(int(n));
            // The kernel held no more; more may have come while the engine handled it.
            const bool readOn = mEngine && target != sink && !mEngine->hasScheduledCheck()
                && turn.nsecsElapsed() < kReadOnNs;
            if (n < size && !mBroken && !readOn)
                return;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        const bool drained = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (drained && !mBroken)
            return;
        // The end of the stream: all that came before it is with the engine.
        const QString reason = mBroken ? mBrokenReason : n == 0 ? QString() : systemError(errno);
        close(true, reason);
        return;
    }
}

} // namespace SkvViewer
