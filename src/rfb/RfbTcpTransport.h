#pragma once

#include "rfb/RfbTransport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

class QSocketNotifier;
class QTcpSocket;

namespace SkvViewer {

class RfbEngine;

// The engine's transport over a plain TCP connection to an RFB server; used
// by the tests and developer tools, the viewer itself uses the data channel.
//
// QTcpSocket makes the connection; once it is up the transport does its own
// I/O on the connection's descriptor: received bytes go from the kernel
// straight into the engine's buffer, as it has room (no copy in between, no
// question to the kernel how much is there first), and a message goes to
// the kernel at once, in one call, with what the kernel does not take
// waiting here for the socket to become writable.
//
// However the connection ends (the server closes or resets it, or a send
// fails), it is one loss, reported once and never from inside a send: what
// the kernel received before the end goes to the engine first, and the
// engine handles what is whole of it before it asks for the reconnection.
class RfbTcpTransport : public QObject, public RfbTransport
{
    Q_OBJECT
public:
    explicit RfbTcpTransport(QObject *parent = nullptr);
    ~RfbTcpTransport() override;

    // Wires this transport and the handler together: received bytes are read
    // straight into the handler's input buffer as it has room, its messages
    // come here, the handshake clock starts when the connection is up and a
    // lost connection is reported to it. Both must live on the same thread.
    void attach(RfbEngine *handler);

    void connectToServer(const QString &host, quint16 port);
    // Closes the connection after what waits to be sent (disconnected
    // follows when it was up); an attempt in progress is given up.
    void disconnectFromServer();
    // Closes at once, reporting nothing.
    void abort();
    // The connection is up and carries messages (not once a send failed).
    bool isConnected() const { return mFd >= 0 && !mBroken; }

    bool sendRfbData(const QByteArray &bytes) override;
    void resumeReceiving() override;

    // Bytes written since the connection was made (tests use it to see what the engine sent).
    qint64 bytesSent() const { return mBytesSent; }
    // How often reading stopped since the connection was made because the
    // engine had no room (the server is then held back by TCP itself).
    int receivePauses() const { return mReceivePauses; }

signals:
    void connected();
    void disconnected();
    void errorOccurred(const QString &message);

private:
    void onConnected();
    void onReadable();
    void flush();
    // A send failed: the connection is over. Nothing more is written; what
    // the kernel received is still read, then the loss is reported with `reason`.
    void breakConnection(const QString &reason);
    // Closes the descriptor; with report, errorOccurred (when there is a
    // reason) and disconnected follow.
    void close(bool report, const QString &reason = QString());
    void dropConnecting();

    QTcpSocket *mConnecting = nullptr;
    int mFd = -1;
    QSocketNotifier *mReadNotifier = nullptr;
    QSocketNotifier *mWriteNotifier = nullptr;
    // A message's rest that the kernel did not take yet: the bytes from mPendingOffset on.
    QByteArray mPending;
    int mPendingOffset = 0;
    bool mClosing = false;
    bool mBroken = false;
    QString mBrokenReason;
    QPointer<RfbEngine> mEngine;
    qint64 mBytesSent = 0;
    int mReceivePauses = 0;
    bool mReceiveHeld = false;
    bool mResumePosted = false;
};

} // namespace SkvViewer
