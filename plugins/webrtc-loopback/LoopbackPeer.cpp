#include "LoopbackPeer.h"

#include "LoopbackServer.h"

#include <QDebug>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <cstring>

namespace {
constexpr int kLengthSize = 4;
constexpr int kTokenBytes = 16;
} // namespace

LoopbackPeer::LoopbackPeer(const QString &jid, Role role, QObject *parent)
    : QObject(parent)
    , mJid(jid)
    , mRole(role)
{
    if (mRole == Role::Offerer) {
        quint32 raw[kTokenBytes / 4];
        QRandomGenerator::system()->fillRange(raw);
        mToken = QByteArray(reinterpret_cast<const char *>(raw), kTokenBytes).toHex();
    }
}

LoopbackPeer::~LoopbackPeer()
{
    close();
}

bool LoopbackPeer::listen()
{
    if (mServer)
        return true;
    mServer = new LoopbackServer(this);
    connect(mServer, &QTcpServer::newConnection, this, &LoopbackPeer::onNewConnection);
    if (!mServer->listen(QHostAddress::LocalHost, 0)) {
        qWarning("loopback: cannot listen: %s", qPrintable(mServer->errorString()));
        delete mServer;
        mServer = nullptr;
        return false;
    }
    mState = State::Waiting;
    return true;
}

quint16 LoopbackPeer::listeningPort() const
{
    return mServer ? mServer->serverPort() : 0;
}

void LoopbackPeer::acceptAnswer()
{
    mAnswerAccepted = true;
    checkHello();
}

void LoopbackPeer::setRemoteToken(const QByteArray &token)
{
    mToken = token;
    mState = State::Waiting;
    tryConnect();
}

void LoopbackPeer::setRemotePort(quint16 port)
{
    mRemotePort = port;
    tryConnect();
}

void LoopbackPeer::tryConnect()
{
    if (mRole != Role::Answerer || mSocket || mToken.isEmpty() || mRemotePort == 0 || mState == State::Closed)
        return;
    auto *socket = new QTcpSocket(this);
    adoptSocket(socket);
    connect(socket, &QTcpSocket::connected, this, [this] {
        writeFrame(mSendWrongToken ? QByteArray(mToken.size(), 'x') : mToken);
    });
    socket->connectToHost(QHostAddress::LocalHost, mRemotePort, QIODevice::ReadWrite | QIODevice::Unbuffered);
}

void LoopbackPeer::onNewConnection()
{
    while (QTcpSocket *incoming = mServer->nextPendingConnection()) {
        if (mSocket) {
            // One channel per peer: later callers are turned away.
            incoming->abort();
            incoming->deleteLater();
            continue;
        }
        incoming->setParent(this);
        adoptSocket(incoming);
    }
}

void LoopbackPeer::adoptSocket(QTcpSocket *socket)
{
    mSocket = socket;
    mSocket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(mSocket, &QTcpSocket::readyRead, this, &LoopbackPeer::onReadyRead);
    connect(mSocket, &QTcpSocket::disconnected, this, &LoopbackPeer::onDisconnected);
    connect(mSocket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (mSocket && mSocket->state() != QAbstractSocket::ConnectedState)
            onDisconnected();
    });
    connect(mSocket, &QTcpSocket::bytesWritten, this, &LoopbackPeer::onBytesWritten);
    if (mSocket->bytesAvailable() > 0)
        onReadyRead();
}

void LoopbackPeer::onReadyRead()
{
    // Holds at least one whole frame, so that a frame can always complete.
    static_assert(kReadBufferSize >= kLengthSize + kMaxMessageSize, "the read buffer must hold a whole frame");
    if (mInbox.size() != kReadBufferSize)
        mInbox.resize(kReadBufferSize);
    // A fast sender does not keep this thread to itself: after a few buffers
    // the event loop gets a turn.
    qint64 budget = 4 * kReadBufferSize;
    while (mSocket && mState != State::Closed && budget > 0) {
        const qint64 n = mSocket->read(mInbox.data() + mInboxUsed, kReadBufferSize - mInboxUsed);
        if (n < 0) {
            // The unbuffered socket learns of the end here and says nothing more.
            onDisconnected();
            return;
        }
        if (n == 0)
            break;
        mInboxUsed += int(n);
        budget -= n;
        if (!takeFrames())
            return;
    }
    // The socket does not report data that was there before this call again:
    // what the budget left unread is read on the loop's next turn.
    if (budget <= 0 && mSocket && mState != State::Closed)
        QMetaObject::invokeMethod(this, &LoopbackPeer::onReadyRead, Qt::QueuedConnection);
}

bool LoopbackPeer::takeFrames()
{
    int offset = 0;
    while (mSocket && mState != State::Closed) {
        const int available = mInboxUsed - offset;
        if (available < kLengthSize)
            break;
        const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(mInbox.constData()) + offset);
        if (length > quint32(kMaxMessageSize)) {
            fail("message too large");
            return false;
        }
        if (available < kLengthSize + int(length))
            break;
        // The message's one copy: out of the bounded read buffer.
        QByteArray message(mInbox.constData() + offset + kLengthSize, int(length));
        offset += kLengthSize + int(length);
        if (mState != State::Open) {
            if (mHelloReceived) {
                fail("unexpected frame before the channel opened");
                return false;
            }
            mHelloReceived = true;
            mHello = message;
            checkHello();
            continue;
        }
        mBytesReceived += quint64(message.size());
        ++mMessagesReceived;
        emit messageReceived(message);
    }
    if (!mSocket || mState == State::Closed)
        return false;
    if (offset > 0) {
        mInboxUsed -= offset;
        std::memmove(mInbox.data(), mInbox.constData() + offset, size_t(mInboxUsed));
    }
    return true;
}

void LoopbackPeer::checkHello()
{
    if (!mHelloReceived || mState == State::Open || mState == State::Closed)
        return;
    if (mRole == Role::Offerer && !mAnswerAccepted)
        return; // checked once the answer arrives
    if (mHello != mToken) {
        fail("wrong token, connection refused");
        return;
    }
    if (mRole == Role::Offerer) {
        writeFrame(mToken);
        if (mServer)
            mServer->close();
    }
    mState = State::Open;
    emit opened();
}

bool LoopbackPeer::send(const QByteArray &message)
{
    if (mState != State::Open || !mSocket)
        return false;
    if (message.size() > kMaxMessageSize) {
        qWarning("loopback: message of %d bytes refused (at most %d)", int(message.size()), kMaxMessageSize);
        return false;
    }
    if (mRefuseAfter >= 0 && mMessagesSent >= quint64(mRefuseAfter)) {
        qWarning("loopback: message refused after %lld (test switch)", mRefuseAfter);
        return false;
    }
    if (bufferedAmount() > quint64(kMaxBuffered))
        return false;
    if (mGathered.isEmpty() && mGathered.capacity() < kGatherSize + kLengthSize + kMaxMessageSize)
        mGathered.reserve(kGatherSize + kLengthSize + kMaxMessageSize);
    uchar length[kLengthSize];
    qToBigEndian<quint32>(quint32(message.size()), length);
    mGathered.append(reinterpret_cast<const char *>(length), kLengthSize);
    mGathered.append(message);
    mBytesSent += quint64(message.size());
    ++mMessagesSent;
    if (mGathered.size() >= kGatherSize) {
        writeGathered();
    } else if (!mWriteScheduled) {
        // The rest of this turn's messages go with it.
        mWriteScheduled = true;
        QMetaObject::invokeMethod(this, &LoopbackPeer::writeGathered, Qt::QueuedConnection);
    }
    mLastBuffered = bufferedAmount();
    return true;
}

void LoopbackPeer::writeGathered()
{
    mWriteScheduled = false;
    if (!mSocket || mGathered.isEmpty())
        return;
    // Unbuffered: what the kernel takes goes at once, the socket keeps the rest.
    mSocket->write(mGathered);
    mGathered.resize(0); // keeps its capacity for the next frames
    noteBufferedAmount();
}

void LoopbackPeer::writeFrame(const QByteArray &payload)
{
    uchar length[kLengthSize];
    qToBigEndian<quint32>(quint32(payload.size()), length);
    mSocket->write(reinterpret_cast<const char *>(length), kLengthSize);
    mSocket->write(payload);
}

quint64 LoopbackPeer::bufferedAmount() const
{
    return quint64(mGathered.size()) + (mSocket ? quint64(mSocket->bytesToWrite()) : 0);
}

void LoopbackPeer::onBytesWritten(qint64)
{
    noteBufferedAmount();
}

void LoopbackPeer::noteBufferedAmount()
{
    const quint64 previous = mLastBuffered;
    mLastBuffered = bufferedAmount();
    if (mState == State::Open && mLastBuffered < previous)
        emit bufferedAmountChanged(previous);
}

void LoopbackPeer::onDisconnected()
{
    if (mState == State::Closed)
        return;
    const bool wasOpen = mState == State::Open;
    close();
    emit lost(wasOpen);
}

void LoopbackPeer::fail(const char *why)
{
    qWarning("loopback: %s", why);
    onDisconnected();
}

void LoopbackPeer::close()
{
    mState = State::Closed;
    mGathered.clear();
    mInboxUsed = 0;
    if (mSocket) {
        mSocket->disconnect(this);
        mSocket->abort();
        mSocket->deleteLater();
        mSocket = nullptr;
    }
    if (mServer) {
        mServer->close();
        mServer->deleteLater();
        mServer = nullptr;
    }
}
