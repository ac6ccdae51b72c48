#include "LoopbackPeer.h"

#include <QDebug>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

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
    mServer = new QTcpServer(this);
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
    socket->connectToHost(QHostAddress::LocalHost, mRemotePort);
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
    if (!mSocket)
        return;
    mBuffer.append(mSocket->readAll());
    while (mSocket && mState != State::Closed) {
        const int available = mBuffer.size() - mBufferOffset;
        if (available < kLengthSize)
            break;
        const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(mBuffer.constData()) + mBufferOffset);
        if (length > quint32(kMaxMessageSize)) {
            fail("message too large");
            return;
        }
        if (available < kLengthSize + int(length))
            break;
        QByteArray message = mBuffer.mid(mBufferOffset + kLengthSize, int(length));
        mBufferOffset += kLengthSize + int(length);
        if (mState != State::Open) {
            if (mHelloReceived) {
                fail("unexpected frame before the channel opened");
                return;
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
    if (mBufferOffset > 0 && mBufferOffset >= mBuffer.size() / 2) {
        mBuffer.remove(0, mBufferOffset);
        mBufferOffset = 0;
    }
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
    if (mSocket->bytesToWrite() > kMaxBuffered)
        return false;
    mLastBuffered = quint64(mSocket->bytesToWrite());
    writeFrame(message);
    mBytesSent += quint64(message.size());
    ++mMessagesSent;
    return true;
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
    return mSocket ? quint64(mSocket->bytesToWrite()) : 0;
}

void LoopbackPeer::onBytesWritten(qint64)
{
    const quint64 previous = mLastBuffered;
    mLastBuffered = bufferedAmount();
    if (mState == State::Open)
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
