#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

class QTcpSocket;
class WebRtcHelper;

// The WebRTC helper's bridge mode, for a helper at the agent's end of the
// channel: each data channel is bridged to a local TCP socket, which a "star"
// request connects to the server it names. Nothing in the viewer selects
// this mode; it is a complete component for the other end.
//
// Runs on the helper's thread; its sockets are children of the helper.
class WebRtcBridge
{
public:
    explicit WebRtcBridge(WebRtcHelper &helper);

    // Plug-in events. A channel that opens gets its socket (bridge mode),
    // then a "star" that came before it runs (in either mode: without a
    // socket it stops the channel).
    void channelOpened(const QString &peer, const QString &label);
    void runPendingStar(const QString &peer);
    // Bridge mode only, from here on.
    void channelLost(const QString &peer);
    void channelClosed(const QString &peer);
    void bufferedAmountChanged(const QString &peer, const QString &label, quint64 previous);
    void payloadReceived(const QString &peer, const QByteArray &payload);

    // A "star" from the peer (after the pause): connects the peer's socket,
    // now or when its channel opens.
    void star(const QString &peer, const QString &body);
    // Socket to channel, in pieces, while the channel takes them.
    void readFromProxy(QTcpSocket *socket);

    void socketConnected(QTcpSocket *socket);
    void socketDisconnected(QTcpSocket *socket);
    void socketError(QTcpSocket *socket);

    void discard(const QString &peer);
    // Closes and deletes every socket at once (the helper is shutting down).
    void closeAll();

private:
    void connectProxy(const QString &peer, const QString &body);
    void createProxy(const QString &peer, const QString &label);
    QTcpSocket *proxyFor(const QString &peer) const;

    WebRtcHelper &mHelper;
    QMap<QString, QTcpSocket *> mProxies;
    QMap<QString, QString> mPendingStars; // peer -> "address:port" waiting for the channel
};
