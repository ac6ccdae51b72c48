#pragma once

#include "rfb/RfbTransport.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

namespace SkvViewer {

class RfbEngine;

// The engine's transport over a plain TCP connection to an RFB server; used
// by the tests and developer tools, the viewer itself uses the data channel.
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
    void disconnectFromServer();
    bool isConnected() const;
    QTcpSocket *socket() { return &mSocket; }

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
    void onReadyRead();
    // Writes what the kernel takes at once; the count, or -1 when the connection failed.
    qint64 sendDirectly(const QByteArray &bytes);

    QTcpSocket mSocket;
    QPointer<RfbEngine> mEngine;
    qint64 mBytesSent = 0;
    int mReceivePauses = 0;
    bool mReceiveHeld = false;
    bool mResumePosted = false;
};

} // namespace SkvViewer
