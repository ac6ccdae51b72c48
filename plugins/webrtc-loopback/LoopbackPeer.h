#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

// One peer connection of the stand-in engine. The offerer listens on
// 127.0.0.1 and puts a random token in its offer and the port in its ICE
// candidate; the answerer connects once it has both and sends the token as
// its first frame; the offerer checks it and acknowledges with the same token.
// After that every frame is one data-channel message: a 32-bit big-endian
// length followed by that many bytes.
//
// Once connected, the peer does its own I/O on the socket's descriptor, as a
// data channel's transport does: QTcpSocket copies every write behind one
// that the kernel did not take whole into its own buffer and hands it to
// the kernel one chunk per write notification, which stalls a fast sender.
// Frames sent in one turn of the event loop are gathered and written
// together at the end of the turn (the event dispatcher tells when),
// straight to the kernel in one gathering write, until it takes no more;
// the rest waits for the socket to become writable. A frame is its length
// and the sender's own bytes, shared, not copied: the kernel's copy is the
// only one. The buffered amount is what waits, and bufferedAmountChanged
// follows every time it shrinks, as a data channel reports its buffer
// draining.
// Reading goes through one buffer of kReadBufferSize bytes, so a receiver
// that stops reading stops its sender's channel too.
class LoopbackPeer : public QObject
{
    Q_OBJECT

public:
    enum class Role { Offerer, Answerer };
    enum class State { New, Waiting, Open, Closed };

    static constexpr int kMaxMessageSize = 256 * 1024;
    static constexpr qint64 kMaxBuffered = 64 * 1024 * 1024;
    static constexpr qint64 kReadBufferSize = 1024 * 1024;
    // Gathered frames go to the socket at once from this size on.
    static constexpr int kGatherSize = 256 * 1024;

    LoopbackPeer(const QString &jid, Role role, QObject *parent = nullptr);
    ~LoopbackPeer() override;

    QString jid() const { return mJid; }
    Role role() const { return mRole; }
    State state() const { return mState; }
    QString label() const { return mLabel; }
    void setLabel(const QString &label) { mLabel = label; }
    QByteArray token() const { return mToken; }

    // Offerer: starts listening; false when no port could be bound.
    bool listen();
    quint16 listeningPort() const;
    // Offerer: the answer named this token.
    void acceptAnswer();
    // Answerer: the offer's token, and later the offerer's port.
    void setRemoteToken(const QByteArray &token);
    void setRemotePort(quint16 port);
    // Sends the wrong token instead of the offer's (tests the refusal).
    void setSendWrongToken(bool wrong) { mSendWrongToken = wrong; }
    // Refuses every message after the first `count` (tests a channel that
    // fails in the middle of a transfer); negative refuses none.
    void setRefuseSendAfter(qint64 count) { mRefuseAfter = count; }

    bool send(const QByteArray &message);
    quint64 bufferedAmount() const;
    quint64 bytesSent() const { return mBytesSent; }
    quint64 bytesReceived() const { return mBytesReceived; }
    quint64 messagesSent() const { return mMessagesSent; }
    quint64 messagesReceived() const { return mMessagesReceived; }

    // Closes without reporting anything.
    void close();

signals:
    void opened();
    // The connection ended; wasOpen tells whether the channel had opened.
    void lost(bool wasOpen);
    void messageReceived(const QByteArray &message);
    void bufferedAmountChanged(quint64 previous);

private:
    void onNewConnection();
    void onReadable();
    void onDisconnected();
    // Takes the connected socket's descriptor over; false when it cannot.
    bool adoptSocket(QTcpSocket *socket);
    void tryConnect();
    void checkHello();
    void appendFrame(const QByteArray &payload);
    void flush();
    // At the end of a turn of the event loop: the frames gathered in it.
    void flushGathered();
    void noteBufferedAmount();
    // Delivers the whole frames of the read buffer; false when the peer closed.
    bool takeFrames();
    void fail(const char *why);

    QString mJid;
    Role mRole;
    State mState = State::New;
    QString mLabel;
    QByteArray mToken;
    QTcpServer *mServer = nullptr; // a LoopbackServer
    QTcpSocket *mConnecting = nullptr; // the answerer's, until it connects
    int mFd = -1;
    QSocketNotifier *mReadNotifier = nullptr;
    QSocketNotifier *mWriteNotifier = nullptr;
    // A frame not taken by the kernel (whole) yet: its length, then the
    // sender's bytes.
    struct OutFrame
    {
        uchar length[4];
        QByteArray payload;
    };
    std::deque<OutFrame> mOut;
    int mOutOffset = 0;    // bytes of the first frame the kernel has taken
    qint64 mOutBytes = 0;  // bytes of all frames not taken yet
    QByteArray mInbox; // the bounded read buffer
    int mInboxUsed = 0;
    // Frames wait for the end of the turn (or a queued flush, without a dispatcher).
    bool mWriteScheduled = false;
    bool mFlushAtTurnEnd = false;
    qint64 mRefuseAfter = -1;
    bool mAnswerAccepted = false;
    bool mHelloReceived = false;
    QByteArray mHello;
    quint16 mRemotePort = 0;
    bool mSendWrongToken = false;
    quint64 mLastBuffered = 0;
    quint64 mBytesSent = 0;
    quint64 mBytesReceived = 0;
    quint64 mMessagesSent = 0;
    quint64 mMessagesReceived = 0;
};
