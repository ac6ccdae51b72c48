/*
 * Carries framed messages between two peers over one TCP connection on the local host. The offerer
 * listens and the answerer connects once it holds both the token and the port; whichever socket
 * results goes to adoptSocket, which keeps a duplicate of its descriptor, drops the Qt socket and
 * watches the descriptor with read and write notifiers. Received bytes collect in mInbox and
 * takeFrames splits them into frames, the first being the token that checkHello must accept before
 * the state becomes Open. Outgoing frames queue in mOut through appendFrame and leave in gathering
 * sendmsg calls from flush. Every loss or protocol failure ends in onDisconnected, which closes
 * the peer and emits lost once.
 */
#include "LoopbackPeer.h"

#include "LoopbackServer.h"

#include <QAbstractEventDispatcher>
#include <QDebug>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {
// The big-endian length prefix of every frame; takeFrames and flush both count a frame as this
// plus its payload.
constexpr int kLengthSize = 4;
// Filled as 16 random bytes and hex-encoded, so the token is 32 characters long.
constexpr int kTokenBytes = 16;

// What a non-blocking recv or send result asks of the loop around it.
enum class IoStep { Retry, Wait, Lost, Moved };

// Must run right after the call whose result it judges, while errno still belongs to that call.
// Example: n = -1 with errno EAGAIN gives Wait, and n = 0 (an orderly close seen by recv) gives
// Lost.
IoStep ioStep(ssize_t n)
{
    if (n > 0)
        return IoStep::Moved;
    if (n < 0 && errno == EINTR)
        return IoStep::Retry;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return IoStep::Wait;
    return IoStep::Lost; // the peer closed, or the connection failed
}
} // namespace

// Only the offerer makes its own token; the answerer's token stays empty until setRemoteToken, and
// tryConnect waits for it.
LoopbackPeer::LoopbackPeer(const QString &jid, Role role, QObject *parent)
    : QObject(parent)
    , mJid(jid)
    , mRole(role)
{
    if (mRole == Role::Offerer) {
        // kTokenBytes / 4 = 4 words of 32 bits, which make the 16 bytes.
        quint32 raw[kTokenBytes / 4];
        QRandomGenerator::system()->fillRange(raw);
        mToken = QByteArray(reinterpret_cast<const char *>(raw), kTokenBytes).toHex();
    }
}

// close emits nothing, so a destroyed peer never reports lost.
LoopbackPeer::~LoopbackPeer()
{
    close();
}

// A second call keeps the existing server and returns true. Port 0 lets the system pick a free
// port, which listeningPort reads back.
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

// 0 when not listening, the same value tryConnect treats as no port yet.
quint16 LoopbackPeer::listeningPort() const
{
    return mServer ? mServer->serverPort() : 0;
}

// If the token frame has already arrived, checkHello judges it now; otherwise takeFrames calls
// checkHello when the frame arrives.
void LoopbackPeer::acceptAnswer()
{
    mAnswerAccepted = true;
    checkHello();
}

// Token and port may arrive in either order; each setter calls tryConnect, which starts only once
// both are present.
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

// Only the answerer connects, only once (no pending socket and no adopted descriptor) and never
// after close.
void LoopbackPeer::tryConnect()
{
    if (mRole != Role::Answerer || mConnecting || mFd >= 0 || mToken.isEmpty() || mRemotePort == 0
        || mState == State::Closed)
        return;
    mConnecting = new QTcpSocket(this);
    connect(mConnecting, &QTcpSocket::connected, this, [this] {
        // The token, or for the refusal test as many 'x' bytes, is queued as the first frame on
        // the adopted descriptor.
        if (adoptSocket(mConnecting))
            appendFrame(mSendWrongToken ? QByteArray(mToken.size(), 'x') : mToken);
    });
    connect(mConnecting, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        // Once a descriptor is adopted, failures show up in its own I/O; before that, a socket
        // error ends the attempt.
        if (mFd < 0)
            onDisconnected();
    });
    mConnecting->connectToHost(QHostAddress::LocalHost, mRemotePort);
}

// Drains every pending connection: the first one is adopted and any later one is aborted.
void LoopbackPeer::onNewConnection()
{
    while (QTcpSocket *incoming = mServer->nextPendingConnection()) {
        if (mFd >= 0 || mState == State::Closed) {
            // One channel per peer: later callers are turned away.
            incoming->abort();
            incoming->deleteLater();
            continue;
        }
        adoptSocket(incoming);
    }
}

// Returns false after fail has closed the peer, so the caller sends nothing; the socket is
// discarded on both paths.
bool LoopbackPeer::adoptSocket(QTcpSocket *socket)
{
    // A descriptor of our own for the same connection; the socket object,
    // and the descriptor it closes, go.
    const int fd = int(::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0));
    // Cut before deletion so that nothing the discarded socket emits reaches this peer's slots.
    socket->disconnect(this);
    socket->deleteLater();
    // Cleared so that tryConnect's guard and close never touch a socket that is about to be
    // deleted.
    if (socket == mConnecting)
        mConnecting = nullptr;
    if (fd < 0) {
        fail("cannot take the connection over");
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    mFd = fd;
    // The read notifier is on from the start; the write notifier stays off until flush finds that
    // the kernel takes no more.
    mReadNotifier = new QSocketNotifier(mFd, QSocketNotifier::Read, this);
    connect(mReadNotifier, &QSocketNotifier::activated, this, &LoopbackPeer::onReadable);
    mWriteNotifier = new QSocketNotifier(mFd, QSocketNotifier::Write, this);
    mWriteNotifier->setEnabled(false);
    connect(mWriteNotifier, &QSocketNotifier::activated, this, &LoopbackPeer::flush);
    // The event loop reports the end of each of its turns (awake after
    // dispatching, or aboutToBlock/awake on entering the next): the frames
    // gathered meanwhile go then, without a posted call that wakes the loop
    // once more.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread())) {
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, &LoopbackPeer::flushGathered);
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &LoopbackPeer::flushGathered);
        // With this flag set, appendFrame no longer posts queued flush calls.
        mFlushAtTurnEnd = true;
    }
    return true;
}

void LoopbackPeer::onReadable()
{
    // Holds at least one whole frame, so that a frame can always complete.
    static_assert(kReadBufferSize >= kLengthSize + kMaxMessageSize, "the read buffer must hold a whole frame");
    if (mInbox.size() != kReadBufferSize)
        mInbox.resize(kReadBufferSize);
    // A fast sender does not keep this thread to itself: after a few buffers
    // the event loop gets a turn, and the notifier reports the rest again.
    qint64 budget = 4 * kReadBufferSize;
    while (mFd >= 0 && mState != State::Closed && budget > 0) {
        // takeFrames leaves less than one whole frame behind and the static_assert makes the
        // buffer larger than that, so space is always positive.
        const size_t space = size_t(kReadBufferSize - mInboxUsed);
        const ssize_t n = ::recv(mFd, mInbox.data() + mInboxUsed, space, MSG_DONTWAIT);
        const IoStep step = ioStep(n);
        if (step == IoStep::Retry)
            continue;
        if (step == IoStep::Wait)
            break;
        if (step == IoStep::Lost) {
            onDisconnected();
            return;
        }
        mInboxUsed += int(n);
        // The budget is 4 MiB per call, so four full 1 MiB reads end the loop.
        budget -= n;
        // False when the peer closed during delivery, for example from a messageReceived slot or
        // an oversized length; the buffer is not touched again.
        if (!takeFrames())
            return;
        // Less than there was room for: the kernel holds no more now (asking
        // again would only hear so), and the notifier reports what comes next.
        if (size_t(n) < space)
            break;
    }
}

// Example: 10 bytes holding a header for 3 bytes plus those 3 bytes, then 3 more: one 7-byte frame
// is taken, offset is 7, and the 3 left over move to the front.
bool LoopbackPeer::takeFrames()
{
    int offset = 0;
    while (mFd >= 0 && mState != State::Closed) {
        const int available = mInboxUsed - offset;
        if (available < kLengthSize)
            break;
        const quint32 length = qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(mInbox.constData()) + offset);
        // Checked before waiting for the body, so a bad header fails at once instead of waiting
        // for bytes that would never fit.
        if (length > quint32(kMaxMessageSize)) {
            fail("message too large");
            return false;
        }
        if (available < kLengthSize + int(length))
            break;
        // The message's one copy: out of the bounded read buffer.
        QByteArray message(mInbox.constData() + offset + kLengthSize, int(length));
        offset += kLengthSize + int(length);
        // Before Open, exactly one frame, the token, is allowed; a second frame before checkHello
        // opens the channel is a protocol failure.
        if (mState != State::Open) {
            if (mHelloReceived) {
                fail("unexpected frame before the channel opened");
                return false;
            }
            mHelloReceived = true;
            mHello = message;
            checkHello();
            // checkHello may open the channel, so the next frames in the same buffer arrive as
            // messages, or it may fail, which the loop condition catches.
            continue;
        }
        mBytesReceived += quint64(message.size());
        ++mMessagesReceived;
        emit messageReceived(message);
    }
    // After close, mInboxUsed is already 0, so the buffer is left untouched.
    if (mFd < 0 || mState == State::Closed)
        return false;
    if (offset > 0) {
        mInboxUsed -= offset;
        std::memmove(mInbox.data(), mInbox.constData() + offset, size_t(mInboxUsed));
    }
    return true;
}

// Called from takeFrames and from acceptAnswer; it compares only when the token frame and, on the
// offerer, the accepted answer are both present. On the answerer the received frame is the
// offerer's echo.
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
        // The offerer echoes the token as its acknowledgement and stops listening for further
        // connections.
        appendFrame(mToken);
        if (mServer)
            mServer->close();
    }
    // Open is set before opened is emitted, so slots on opened can already send.
    mState = State::Open;
    emit opened();
}

// The checks run in order: open channel, size limit, test switch, backlog. Example: with a refuse
// count of 3 the fourth send returns false. Only a backlog that is already above kMaxBuffered
// refuses, so one message may push it past the limit.
bool LoopbackPeer::send(const QByteArray &message)
{
    if (mState != State::Open || mFd < 0)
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
    appendFrame(message);
    mBytesSent += quint64(message.size());
    ++mMessagesSent;
    // The baseline for noteBufferedAmount, so only later shrinking is reported.
    mLastBuffered = bufferedAmount();
    return true;
}

// The length bytes live inside the frame, so flush can point an iovec straight at them.
void LoopbackPeer::appendFrame(const QByteArray &payload)
{
    OutFrame frame;
    qToBigEndian<quint32>(quint32(payload.size()), frame.length);
    frame.payload = payload; // shared: the kernel copies it when it takes it
    mOut.push_back(std::move(frame));
    mOutBytes += kLengthSize + payload.size();
    // While the kernel takes nothing, the write notifier flushes.
    if (mWriteNotifier && mWriteNotifier->isEnabled())
        return;
    // Example: one 256 KiB message makes 262148 bytes, at least kGatherSize, and flushes at once;
    // 1 KiB messages wait for the end of the turn.
    if (mOutBytes >= kGatherSize) {
        flush();
    } else if (!mWriteScheduled) {
        // The rest of this turn's messages go with it.
        mWriteScheduled = true;
        // Without dispatcher signals, one queued flush per batch, guarded by mWriteScheduled.
        if (!mFlushAtTurnEnd)
            QMetaObject::invokeMethod(this, &LoopbackPeer::flush, Qt::QueuedConnection);
    }
}

// Both awake and aboutToBlock call this; the flag makes later calls in the same turn do nothing.
void LoopbackPeer::flushGathered()
{
    if (mWriteScheduled)
        flush();
}

void LoopbackPeer::flush()
{
    mWriteScheduled = false;
    if (mFd < 0)
        return;
    // Each frame is two pieces, its length and its bytes; the first frame
    // starts where the kernel stopped taking it.
    constexpr int kFramesPerWrite = 64;
    // 128 iovecs, so one sendmsg carries at most 64 frames; the loop repeats until the queue is
    // empty or the kernel is full.
    iovec pieces[2 * kFramesPerWrite];
    while (!mOut.empty()) {
        int count = 0;
        int skip = mOutOffset;
        for (auto it = mOut.begin(); it != mOut.end() && count + 2 <= 2 * kFramesPerWrite; ++it) {
            // Example: mOutOffset 6 on a frame with a 10-byte payload gives lengthPart 0 and
            // payloadSkip 2, so one piece of 8 bytes.
            const int lengthPart = std::max(0, kLengthSize - skip);
            if (lengthPart > 0)
                pieces[count++] = {it->length + (kLengthSize - lengthPart), size_t(lengthPart)};
            const int payloadSkip = std::max(0, skip - kLengthSize);
            if (it->payload.size() > payloadSkip)
                pieces[count++] = {const_cast<char *>(it->payload.constData()) + payloadSkip,
                                   size_t(it->payload.size() - payloadSkip)};
            skip = 0;
        }
        msghdr message{};
        message.msg_iov = pieces;
        message.msg_iovlen = size_t(count);
        // MSG_NOSIGNAL makes writing to a closed connection fail with EPIPE, which is Lost,
        // instead of raising SIGPIPE.
        const ssize_t n = ::sendmsg(mFd, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
        const IoStep step = ioStep(n);
        if (step == IoStep::Retry)
            continue;
        if (step == IoStep::Wait)
            break;
        if (step == IoStep::Lost) {
            onDisconnected();
            return;
        }
        mOutBytes -= n;
        qint64 taken = mOutOffset + n;
        // Example: offset 0, frames of 4+100 and 4+50 bytes, n = 130: the first frame is popped
        // (taken becomes 26) and the second stays with offset 26.
        while (!mOut.empty() && taken >= kLengthSize + mOut.front().payload.size()) {
            taken -= kLengthSize + mOut.front().payload.size();
            mOut.pop_front();
        }
        mOutOffset = int(taken);
    }
    // Enabled only while frames remain, that is, while the kernel is full.
    mWriteNotifier->setEnabled(!mOut.empty());
    noteBufferedAmount();
}

quint64 LoopbackPeer::bufferedAmount() const
{
    return quint64(mOutBytes);
}

// Emits only while the channel is open and only when the amount fell, passing the amount it had
// before.
void LoopbackPeer::noteBufferedAmount()
{
    const quint64 previous = mLastBuffered;
    mLastBuffered = bufferedAmount();
    if (mState == State::Open && mLastBuffered < previous)
        emit bufferedAmountChanged(previous);
}

// The Closed check makes this report only once, so every failure path can call it.
void LoopbackPeer::onDisconnected()
{
    if (mState == State::Closed)
        return;
    const bool wasOpen = mState == State::Open;
    // Closed before lost is emitted, so slots see a closed peer with no descriptor.
    close();
    emit lost(wasOpen);
}

void LoopbackPeer::fail(const char *why)
{
    qWarning("loopback: %s", why);
    onDisconnected();
}

// Can run more than once: each resource is released and its pointer or descriptor reset.
void LoopbackPeer::close()
{
    mState = State::Closed;
    mOut.clear();
    mOutOffset = 0;
    mOutBytes = 0;
    mInboxUsed = 0;
    // Either may be the one reporting right now.
    for (QSocketNotifier *notifier : {mReadNotifier, mWriteNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            // deleteLater because the notifier may be inside its own activated call right now.
            notifier->deleteLater();
        }
    }
    mReadNotifier = nullptr;
    mWriteNotifier = nullptr;
    if (mFd >= 0) {
        ::close(mFd);
        mFd = -1;
    }
    if (mConnecting) {
        mConnecting->disconnect(this);
        mConnecting->abort();
        mConnecting->deleteLater();
        mConnecting = nullptr;
    }
    if (mServer) {
        mServer->close();
        // Deleted later because close can run from within the server's own newConnection signal.
        mServer->deleteLater();
        mServer = nullptr;
    }
}
