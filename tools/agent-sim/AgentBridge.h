#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class LoopbackEngine;
class QTcpSocket;

// Bridges the data channel to a local RFB server: socket bytes go out in
// pieces of at most 16384 bytes (type-1 packets under protocol 1, raw under
// protocol 0) and channel messages are written to the socket.
class AgentBridge : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPieceSize = 16384;
    static constexpr quint64 kHighWater = 8 * 1024 * 1024;

    AgentBridge(LoopbackEngine *engine, const QString &peer, const QString &label, int protocol, QObject *parent = nullptr);

    void connectTo(const QString &host, quint16 port);
    void fromChannel(const QByteArray &message);
    void close();

signals:
    void connected();
    void closed();
    void failed(const QString &reason);

private:
    void readSocket();
    void writeSocket(const char *data, qint64 size);

    LoopbackEngine *mEngine;
    QString mPeer;
    QString mLabel;
    int mProtocol;
    QTcpSocket *mSocket;
    bool mRetryScheduled = false;
};
