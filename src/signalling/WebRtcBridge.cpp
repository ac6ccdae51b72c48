/*
 * Bridges each WebRTC data channel to a local TCP socket kept in mProxies, keyed by peer. Plug-in
 * events create a socket when a channel opens, and a "star" body of "host:port" connects it,
 * waiting in mPendingStars until the socket exists. Bytes read from the socket go to the channel
 * in pieces, held back while the channel's buffer is full, and payloads received from the channel
 * are decoded and written to the socket. Each socket stores its peer, label and a reconnecting
 * flag as dynamic properties; the flag keeps a deliberate disconnect from stopping the channel.
 */
#include "signalling/WebRtcBridge.h"

#include "signalling/ChannelCodec.h"
#include "signalling/PeerLogText.h"
#include "signalling/RfbPacket.h"
#include "signalling/SignalKeys.h"
#include "signalling/WebRtcCommands.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/WebRtcPluginInterface.h"
#include "signalling/XmppAddress.h"

#include <QDebug>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

namespace {

const char kChannelParam[] = "CHANNEL_PARAM";
const char kChannelLabel[] = "CHANNEL_LABEL";
const char kReconnecting[] = "RECONNECTING";
constexpr int kProxyRetryMs = 300;
constexpr int kProxyReconnectMs = 100;

// Every text a peer supplies reaches the log through PeerLogText, so tokens are masked.
QByteArray shown(const QString &text)
{
    return PeerLogText::of(text).toLocal8Bit();
}

} // namespace

WebRtcBridge::WebRtcBridge(WebRtcHelper &helper)
    : mHelper(helper)
{
}

QTcpSocket *WebRtcBridge::proxyFor(const QString &peer) const
{
    // Matches with XmppAddress::same rather than exact key lookup, so the scan is linear and
    // returns the first match in key order.
    for (auto it = mProxies.cbegin(); it != mProxies.cend(); ++it) {
        if (XmppAddress::same(it.key(), peer))
            return it.value();
    }
    return nullptr;
}

void WebRtcBridge::channelOpened(const QString &peer, const QString &label)
{
    if (mHelper.mChannelMode == WebRtcHelper::Proxy)
        createProxy(peer, label);
}

void WebRtcBridge::runPendingStar(const QString &peer_jid)
{
    // A "star" that came before the channel runs now, once.
    const QString known = mHelper.knownPeer(peer_jid);
    // Looks the star up under the helper's known spelling of the peer when it has one, and
    // otherwise under the spelling given.
    const QString peer = known.isEmpty() ? peer_jid : known;
    if (mPendingStars.contains(peer))
        connectProxy(peer, mPendingStars.take(peer));
}

void WebRtcBridge::channelLost(const QString &peer)
{
    if (QTcpSocket *socket = proxyFor(peer))
        emit mHelper.channelDisconnected(peer, socket->property(kChannelLabel).toString());
}

void WebRtcBridge::channelClosed(const QString &peer)
{
    if (proxyFor(peer)) {
        qDebug("Disconnecting proxy for '%s'", shown(peer).constData());
        discard(peer);
        return;
    }
    qDebug("Channel proxy not found for '%s'", shown(peer).constData());
    WebRtcHelper *helper = &mHelper;
    // Without a socket, the peer itself is closed from the event loop after this call returns;
    // with the helper as context, the call is dropped if the helper is deleted first.
    QTimer::singleShot(0, helper, [helper, peer] { helper->closePeer(peer); });
}

void WebRtcBridge::bufferedAmountChanged(const QString &peer, const QString &label, quint64 previous)
{
    if (!mHelper.mPlugin)
        return;
    const quint64 current = mHelper.mPlugin->bufferedAmount(peer, label);
    QTcpSocket *socket = proxyFor(peer);
    // Reading resumes only while the buffer is draining and at or below the high-water mark; with
    // the socket as context, the call is dropped if the socket is deleted.
    if (socket && current <= WebRtcHelper::kProxyHighWater && current < previous)
        QTimer::singleShot(0, socket, [this, socket] { readFromProxy(socket); });
}

void WebRtcBridge::star(const QString &peer, const QString &body)
{
    if (proxyFor(peer))
        connectProxy(peer, body);
    else
        mPendingStars.insert(peer, body);
}

void WebRtcBridge::connectProxy(const QString &peer, const QString &body)
{
    // The greedy host group splits at the last colon, so "[::1]:5900" gives host "[::1]" and port
    // 5900, while "h:70000" and ":5900" are rejected.
    static const QRegularExpression addressPattern(QStringLiteral("^(.*):(\\d+)$"));
    const QRegularExpressionMatch match = addressPattern.match(body);
    bool portOk = false;
    const uint port = match.hasMatch() ? match.captured(2).toUInt(&portOk) : 0;
    const QString host = match.captured(1);
    if (!match.hasMatch() || !portOk || port > 65535 || host.isEmpty()) {
        qDebug("Bad host address: '%s'", shown(body).constData());
        mHelper.stopChannelConnection(peer);
        return;
    }
    QTcpSocket *socket = proxyFor(peer);
    if (!socket) {
        mHelper.stopChannelConnection(peer);
        return;
    }
    qDebug("Proxies state:");
    const QMetaEnum states = QMetaEnum::fromType<QAbstractSocket::SocketState>();
    for (auto it = mProxies.cbegin(); it != mProxies.cend(); ++it)
        qDebug("[%s]: %s (%d)", shown(it.key()).constData(), states.valueToKey(it.value()->state()), int(it.value()->state()));
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // The flag keeps socketDisconnected from stopping the channel; the reconnect to the same
        // host and port follows 100 ms later.
        socket->setProperty(kReconnecting, true);
        socket->disconnectFromHost();
        qDebug("Proxy should be reconnected to restart streaming");
        QTimer::singleShot(kProxyReconnectMs, socket, [socket, host, port] { socket->connectToHost(host, quint16(port)); });
        return;
    }
    qDebug("Connecting to %s:%hu", qPrintable(host), quint16(port));
    socket->connectToHost(host, quint16(port));
}

void WebRtcBridge::createProxy(const QString &peer, const QString &label)
{
    if (QTcpSocket *existing = proxyFor(peer)) {
        qDebug("Proxy already exists for '%s'", shown(peer).constData());
        // A connected duplicate is only disconnected and marked as reconnecting; connecting it
        // again is left to the next star.
        if (existing->state() == QAbstractSocket::ConnectedState) {
            existing->setProperty(kReconnecting, true);
            existing->disconnectFromHost();
        }
        return;
    }
    qDebug("Creating proxy for '%s'", shown(peer).constData());
    auto *socket = new QTcpSocket(&mHelper);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket->setProperty(kChannelParam, peer);
    socket->setProperty(kChannelLabel, label);
    // The helper is the context: discarding a socket disconnects it from the helper.
    QObject::connect(socket, &QTcpSocket::connected, &mHelper, [this, socket] { socketConnected(socket); });
    QObject::connect(socket, &QTcpSocket::readyRead, &mHelper, [this, socket] { readFromProxy(socket); });
    QObject::connect(socket, &QTcpSocket::disconnected, &mHelper, [this, socket] { socketDisconnected(socket); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, &mHelper, [this, socket] { socketError(socket); });
    // Keyed by the peer as given; proxyFor finds it under any spelling that XmppAddress::same
    // accepts.
    mProxies.insert(peer, socket);
}

void WebRtcBridge::discard(const QString &peer)
{
    for (auto it = mProxies.begin(); it != mProxies.end(); ++it) {
        if (XmppAddress::same(it.key(), peer)) {
            QTcpSocket *socket = it.value();
            // The entry is erased and detached from the helper before closing, so a disconnected
            // signal that close emits reaches no handler and does not stop the channel.
            mProxies.erase(it);
            socket->disconnect(&mHelper);
            socket->close();
            socket->deleteLater();
            return;
        }
    }
}

void WebRtcBridge::closeAll()
{
    for (QTcpSocket *socket : qAsConst(mProxies)) {
        socket->disconnect(&mHelper);
        // Detached first so that abort's signals call nothing back; the sockets are deleted at
        // once rather than later.
        socket->abort();
        delete socket;
    }
    mProxies.clear();
}

void WebRtcBridge::readFromProxy(QTcpSocket *socket)
{
    // A deferred read may arrive for a socket that was discarded but not yet deleted.
    if (!socket || !mProxies.values().contains(socket))
        return;
    const QString peer = socket->property(kChannelParam).toString();
    const QString label = socket->property(kChannelLabel).toString();
    while (socket->bytesAvailable() > 0) {
        const quint64 buffered = mHelper.mPlugin ? mHelper.mPlugin->bufferedAmount(peer, label) : 0;
        // The buffer is checked before each piece, so it can pass the high-water mark by at most
        // one piece of kMaxPieceSize; reading is retried after 300 ms.
        if (buffered > WebRtcHelper::kProxyHighWater) {
            qDebug("There are %lld bytes in buffer, postponing read", qint64(buffered));
            QTimer::singleShot(kProxyRetryMs, socket, [this, socket] { readFromProxy(socket); });
            return;
        }
        const QByteArray piece = socket->read(WebRtcHelper::kMaxPieceSize);
        bool sent = false;
        if (mHelper.mProtocolVersion == kProtocolPackets) {
            // The packet's sequence stays 0, since serialize writes the one it holds and nothing
            // here sets it.
            wuqchannel::RfbPacket packet(piece);
            QByteArray bytes;
            sent = packet.serialize(bytes) && mHelper.sendChannelPacket(peer, label, bytes);
        } else if (mHelper.mProtocolVersion == kProtocolRaw) {
            sent = mHelper.sendChannelPayload(peer, label, piece, kSourceUnchanged);
        } else {
            qCritical("Invalid protocol %d", int(mHelper.mProtocolVersion));
            // Unknown versions leave the data unread in the socket.
            return;
        }
        if (!sent) {
            qDebug("Failed to send data to channel '%s' is not connected, disconnecting proxy...", shown(peer).constData());
            // If the socket was connected, closing it leads to socketDisconnected, which stops the
            // channel unless a reconnect is marked.
            socket->close();
            return;
        }
    }
}

void WebRtcBridge::payloadReceived(const QString &peer, const QByteArray &payload)
{
    QTcpSocket *socket = proxyFor(peer);
    if (!socket) {
        qCritical("Proxy object does not exist!");
        return;
    }
    QByteArray bytes;
    // Decoding failures and empty decoded payloads are not written.
    if (!wuqchannel::ChannelCodec::decode(mHelper.mProtocolVersion, payload, &bytes) || bytes.isEmpty())
        return;
    if (socket->write(bytes) <= 0)
        qDebug("ERROR: can not write to vnc socket.");
}

void WebRtcBridge::socketConnected(QTcpSocket *socket)
{
    if (!socket)
        return;
    qDebug("Channel proxy connected for '%s'", shown(socket->property(kChannelParam).toString()).constData());
    // Clearing the flag makes later disconnects stop the channel again.
    socket->setProperty(kReconnecting, QVariant());
}

void WebRtcBridge::socketDisconnected(QTcpSocket *socket)
{
    if (!socket)
        return;
    const QString peer = socket->property(kChannelParam).toString();
    qDebug("Channel proxy disconnected --> '%s'", shown(peer).constData());
    if (!socket->property(kReconnecting).toBool())
        mHelper.stopChannelConnection(peer);
}

void WebRtcBridge::socketError(QTcpSocket *socket)
{
    if (!socket)
        return;
    // The socket stays open; the peer is only told, by a skv_socket_error command with an empty
    // body.
    mHelper.mCommands->send(socket->property(kChannelParam).toString(), SignalKeys::Command::kSkvSocketError, QString());
}
