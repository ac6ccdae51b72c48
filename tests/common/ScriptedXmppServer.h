#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QXmlStreamReader>

class QTcpSocket;

// An XMPP server of the test's own on 127.0.0.1, for what only a server can
// send: it signs a client in without TLS (SASL PLAIN, any password, then
// resource binding), answers its requests with empty results, and sends
// whatever the test gives it exactly as given, on the connection signed in
// last.
class ScriptedXmppServer : public QObject
{
    Q_OBJECT

public:
    explicit ScriptedXmppServer(QObject *parent = nullptr);
    ~ScriptedXmppServer() override;

    static QString domain() { return QStringLiteral("scripted.test"); }

    bool listen();
    quint16 port() const { return mServer.serverPort(); }

    int connections() const { return mConnections; }
    int signIns() const { return mSignIns; }
    bool hasClient() const;

    // Bytes to the client, as they are.
    void send(const QByteArray &bytes);
    // `total` bytes of `chunk` repeated, written only as fast as the client
    // reads, so that neither side buffers much of it; then streamed().
    void stream(const QByteArray &chunk, qint64 total);
    qint64 streamedBytes() const { return mStreamed; }
    // Ends the client's connection after what was sent, without ending its
    // stream.
    void dropClient();

signals:
    void signedIn();
    void clientGone();
    void streamed();

private:
    void onNewConnection();
    void onReadyRead();
    void onDisconnected(QTcpSocket *socket);
    bool handleElement(); // true when the client starts a new stream
    void streamMore();

    QTcpServer mServer;
    QPointer<QTcpSocket> mClient;
    QXmlStreamReader mReader; // the client's stream, started anew after SASL
    int mDepth = 0;
    bool mAuthenticated = false;
    int mConnections = 0;
    int mSignIns = 0;

    // The element of the client's at the stream's first level being read.
    QString mElement;
    QString mElementId;
    QString mElementType;
    bool mBind = false;

    QByteArray mChunk;
    qint64 mToStream = 0;
    qint64 mStreamed = 0;
};
