#include "LoopbackEngine.h"

#include "signalling/AgentToken.h"

#include "LoopbackPeer.h"

#include <QDebug>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTimer>

namespace {

// True only when the variable parses as a non-zero integer; an unset, empty or non-numeric
// variable reads as 0, so it is off.
bool switchOn(const char *name)
{
    return qEnvironmentVariableIntValue(name) != 0;
}

// Builds a minimal SDP whose origin id is the token's first 8 bytes; setup is "actpass" for an
// offer and "active" for anything else; the token and label travel as custom attributes that
// sdpAttribute reads back on the other side.
QString sdpFor(const QString &type, const QByteArray &token, const QString &label)
{
    return QStringLiteral("v=0\r\no=- %1 2 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n"
                          "m=application 9 TCP/DTLS/SCTP webrtc-datachannel\r\n"
                          "a=setup:%2\r\na=loopback-token:%3\r\na=loopback-label:%4\r\n")
        .arg(QString::fromLatin1(token.left(8)), type == QLatin1String("offer") ? QStringLiteral("actpass") : QStringLiteral("active"),
             QString::fromLatin1(token), label);
}

// Returns the trimmed value of the first line that starts with "a=<name>:", splitting on CRLF or
// LF; it returns an empty string when the attribute is absent.
QString sdpAttribute(const QString &sdp, const QString &name)
{
    const QString prefix = QStringLiteral("a=") + name + QLatin1Char(':');
    for (const QString &line : sdp.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return QString();
}

QJsonObject candidateFor(quint16 port, bool active)
{
    QString text = QStringLiteral("candidate:1 1 tcp 2122260223 127.0.0.1 %1 typ host").arg(port);
    if (active)
        text += QStringLiteral(" tcptype active");
    return QJsonObject{{QStringLiteral("candidate"), text}, {QStringLiteral("sdpMid"), QStringLiteral("0")},
                       {QStringLiteral("sdpMLineIndex"), 0}};
}

} // namespace

LoopbackEngine::LoopbackEngine(QObject *parent)
    : QObject(parent)
{
}

LoopbackEngine::~LoopbackEngine()
{
    shutdown();
}

int LoopbackEngine::maxMessageSize()
{
    return LoopbackPeer::kMaxMessageSize;
}

void LoopbackEngine::init()
{
    log(QStringLiteral("init"));
}

void LoopbackEngine::shutdown()
{
    // The map is copied and cleared first, so lookups made while peers close see no peers; peers
    // are deleted at once here, unlike removePeer's deleteLater.
    const auto peers = mPeers;
    mPeers.clear();
    for (LoopbackPeer *peer : peers) {
        peer->disconnect(this);
        peer->close();
        delete peer;
    }
}

void LoopbackEngine::log(const QString &text) const
{
    // Only the enabled flag is checked; the stored level plays no part.
    if (!mLogging)
        return;
    // Agent addresses carry the link's token: it never reaches the log.
    qDebug().noquote() << "loopback:" << AgentToken::redacted(text);
}

// With an empty address, iteration order decides which open peer wins. A label given by the caller
// must equal the peer's label unless either is empty; "alice" against a peer labelled "data" gives
// nullptr.
LoopbackPeer *LoopbackEngine::findPeer(const QString &peer, const QString &label) const
{
    LoopbackPeer *found = nullptr;
    if (peer.isEmpty()) {
        // An empty address means the first open channel.
        for (LoopbackPeer *candidate : mPeers) {
            if (candidate->state() == LoopbackPeer::State::Open) {
                found = candidate;
                break;
            }
        }
    } else {
        found = mPeers.value(peer);
    }
    if (found && !label.isEmpty() && !found->label().isEmpty() && found->label() != label)
        return nullptr;
    return found;
}

LoopbackPeer *LoopbackEngine::addPeer(const QString &jid, int role)
{
    // Any earlier peer for the address is dropped first, so a repeated connectPeer or offer
    // replaces it instead of leaving two.
    removePeer(jid);
    auto *peer = new LoopbackPeer(jid, LoopbackPeer::Role(role), this);
    peer->setLabel(mLocalUsers.value(jid));
    // The limited flag tells a set value of 0, which refuses every message, apart from an unset or
    // unparsable variable, which sets no limit.
    bool limited = false;
    const int refuseAfter = qEnvironmentVariableIntValue("OSPRAY_LOOPBACK_REFUSE_SEND_AFTER", &limited);
    if (limited && refuseAfter >= 0)
        peer->setRefuseSendAfter(refuseAfter);
    mPeers.insert(jid, peer);
    wirePeer(peer);
    return peer;
}

void LoopbackEngine::removePeer(const QString &jid)
{
    LoopbackPeer *peer = mPeers.take(jid);
    if (!peer)
        return;
    // Disconnecting first keeps the peer's lost signal from closing this engine's channel a second
    // time while it shuts.
    peer->disconnect(this);
    peer->close();
    // The peer may be in the middle of delivering a message.
    peer->deleteLater();
}

void LoopbackEngine::wirePeer(LoopbackPeer *peer)
{
    // Each handler reads jid and label from the peer when it fires, so a label set after wiring is
    // reported.
    connect(peer, &LoopbackPeer::opened, this, [this, peer] {
        log(QStringLiteral("channel open to %1").arg(peer->jid()));
        emit dataChannelOpen(peer->jid(), peer->label());
    });
    connect(peer, &LoopbackPeer::lost, this, [this, peer](bool wasOpen) {
        log(QStringLiteral("connection to %1 lost").arg(peer->jid()));
        // Both are copied before emitting, so the second signal does not read the peer after
        // handlers of the first have run.
        const QString jid = peer->jid();
        const QString label = peer->label();
        if (wasOpen)
            emit dataChannelClosed(jid, label);
        emit iceDisconnected(jid);
    });
    connect(peer, &LoopbackPeer::messageReceived, this,
            [this, peer](const QByteArray &message) { emit payloadReceived(peer->jid(), peer->label(), message); });
    connect(peer, &LoopbackPeer::bufferedAmountChanged, this,
            [this, peer](quint64 previous) { emit bufferedAmountChange(peer->jid(), peer->label(), previous); });
}

// The stored label is picked up by addPeer; handleOffer and closePeer drop the entry.
void LoopbackEngine::createPeer(const QString &peer, const QString &localUser)
{
    // The channel is named after the local user, as the offerer creates it.
    mLocalUsers.insert(peer, localUser);
    if (LoopbackPeer *existing = mPeers.value(peer))
        existing->setLabel(localUser);
}

bool LoopbackEngine::connectPeer(const QString &jid)
{
    // Checked before any peer is made, so a refusal leaves no state behind.
    if (switchOn("OSPRAY_LOOPBACK_REFUSE_PEER")) {
        log(QStringLiteral("refusing peer %1").arg(jid));
        return false;
    }
    LoopbackPeer *peer = addPeer(jid, int(LoopbackPeer::Role::Offerer));
    // Without an earlier createPeer, the offerer's channel is labelled "data".
    if (peer->label().isEmpty())
        peer->setLabel(QStringLiteral("data"));
    if (!peer->listen()) {
        removePeer(jid);
        return false;
    }
    const QString sdp = sdpFor(QStringLiteral("offer"), peer->token(), peer->label());
    const QJsonObject candidate = candidateFor(peer->listeningPort(), false);
    // Like a real engine, the offer and the candidate come later, in order.
    QMetaObject::invokeMethod(
        this,
        [this, jid, sdp, candidate] {
            if (!mPeers.contains(jid))
                return;
            emit sdpReady(jid, QStringLiteral("offer"), sdp);
            if (mPeers.contains(jid))
                emit iceCandidate(jid, candidate);
        },
        Qt::QueuedConnection);
    return true;
}

bool LoopbackEngine::handleOffer(const QString &jid, const QString &sdp, const QJsonObject &)
{
    if (switchOn("OSPRAY_LOOPBACK_REFUSE_PEER")) {
        log(QStringLiteral("refusing offer of %1").arg(jid));
        return false;
    }
    const QByteArray token = sdpAttribute(sdp, QStringLiteral("loopback-token")).toLatin1();
    const QString label = sdpAttribute(sdp, QStringLiteral("loopback-label"));
    // Both attributes are required, since the token is echoed in the answer and the label names
    // the channel.
    if (token.isEmpty() || label.isEmpty()) {
        qWarning("loopback: offer without token or label refused");
        return false;
    }
    // The offer's label takes over, so a label stored by createPeer must not linger for this
    // address.
    mLocalUsers.remove(jid);
    LoopbackPeer *peer = addPeer(jid, int(LoopbackPeer::Role::Answerer));
    peer->setLabel(label);
    peer->setSendWrongToken(switchOn("OSPRAY_LOOPBACK_WRONG_TOKEN"));
    peer->setRemoteToken(token);
    const QString answer = sdpFor(QStringLiteral("answer"), token, label);
    // The answerer connects rather than listens, so it offers port 9, the same port as its m=
    // line, marked active.
    const QJsonObject candidate = candidateFor(9, true);
    QMetaObject::invokeMethod(
        this,
        [this, jid, answer, candidate] {
            if (!mPeers.contains(jid))
                return;
            emit sdpReady(jid, QStringLiteral("answer"), answer);
            if (mPeers.contains(jid))
                emit iceCandidate(jid, candidate);
        },
        Qt::QueuedConnection);
    return true;
}

bool LoopbackEngine::handleAnswer(const QString &jid, const QString &sdp)
{
    LoopbackPeer *peer = mPeers.value(jid);
    // Only an offering peer can take an answer; an unknown address is refused before the fail
    // switch is read.
    if (!peer || peer->role() != LoopbackPeer::Role::Offerer) {
        qWarning("loopback: answer for an unknown peer refused");
        return false;
    }
    if (switchOn("OSPRAY_LOOPBACK_FAIL_ANSWER")) {
        log(QStringLiteral("failing the answer of %1").arg(jid));
        return false;
    }
    // The answer must echo exactly the token this peer put in its offer.
    if (sdpAttribute(sdp, QStringLiteral("loopback-token")).toLatin1() != peer->token()) {
        qWarning("loopback: answer with a wrong token refused");
        return false;
    }
    peer->acceptAnswer();
    return true;
}

void LoopbackEngine::addIceCandidate(const QString &jid, const QString &candidate)
{
    LoopbackPeer *peer = mPeers.value(jid);
    if (!peer) {
        log(QStringLiteral("candidate for unknown peer %1 ignored").arg(jid));
        return;
    }
    // Invalid JSON gives an empty object and a single empty field, which the size check turns
    // away.
    const QJsonObject object = QJsonDocument::fromJson(candidate.toUtf8()).object();
    const QStringList fields = object.value(QStringLiteral("candidate")).toString().split(QLatin1Char(' '));
    // candidate:<foundation> <component> <transport> <priority> <address> <port> typ <type> ...
    if (fields.size() < 8 || fields.at(6) != QLatin1String("typ")) {
        qWarning("loopback: malformed candidate ignored");
        return;
    }
    if (fields.at(4) != QLatin1String("127.0.0.1")) {
        qWarning("loopback: candidate outside 127.0.0.1 ignored");
        return;
    }
    bool ok = false;
    const uint port = fields.at(5).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        qWarning("loopback: candidate with a bad port ignored");
        return;
    }
    // Only the answerer uses the port; an offerer listens, so its valid candidates are checked and
    // then dropped.
    if (peer->role() == LoopbackPeer::Role::Answerer)
        peer->setRemotePort(quint16(port));
}

bool LoopbackEngine::sendData(const QString &jid, const QString &label, const QByteArray &bytes)
{
    LoopbackPeer *peer = findPeer(jid, label);
    return peer && peer->send(bytes);
}

void LoopbackEngine::closePeer(const QString &jid)
{
    // The stored local label is removed even when no peer exists.
    LoopbackPeer *peer = mPeers.value(jid);
    mLocalUsers.remove(jid);
    if (!peer)
        return;
    // State and label are read before removePeer closes the peer.
    const bool wasOpen = peer->state() == LoopbackPeer::State::Open;
    const QString label = peer->label();
    removePeer(jid);
    if (wasOpen)
        QMetaObject::invokeMethod(this, [this, jid, label] { emit dataChannelClosed(jid, label); }, Qt::QueuedConnection);
}

// statsReceived is always emitted, queued, with an empty object for an unknown peer; the counters
// are stored as doubles because JSON numbers are doubles.
void LoopbackEngine::getStats(const QString &jid)
{
    QJsonObject stats;
    if (LoopbackPeer *peer = findPeer(jid)) {
        stats.insert(QStringLiteral("bytesSent"), double(peer->bytesSent()));
        stats.insert(QStringLiteral("bytesReceived"), double(peer->bytesReceived()));
        stats.insert(QStringLiteral("messagesSent"), double(peer->messagesSent()));
        stats.insert(QStringLiteral("messagesReceived"), double(peer->messagesReceived()));
        if (peer->state() == LoopbackPeer::State::Open) {
            // "relay" once any TURN server has been added or configured, "host" otherwise.
            const QString type = mRelay ? QStringLiteral("relay") : QStringLiteral("host");
            stats.insert(QStringLiteral("googCandidatePair"),
                         QJsonObject{{QStringLiteral("googActiveConnection"), true},
                                     {QStringLiteral("googReadable"), true},
                                     {QStringLiteral("googWritable"), !switchOn("OSPRAY_LOOPBACK_BAD_CHANNEL")},
                                     {QStringLiteral("googLocalCandidateType"), type},
                                     {QStringLiteral("googRemoteCandidateType"), type}});
        }
    }
    const QString peerJid = jid;
    QMetaObject::invokeMethod(this, [this, peerJid, stats] { emit statsReceived(peerJid, stats); }, Qt::QueuedConnection);
}

bool LoopbackEngine::isChannelConnected(const QString &jid, const QString &label)
{
    LoopbackPeer *peer = findPeer(jid, label);
    return peer && peer->state() == LoopbackPeer::State::Open;
}

bool LoopbackEngine::isChannelBusy(const QString &jid)
{
    // Busy while the channel holds more than a few seconds' worth of data.
    LoopbackPeer *peer = findPeer(jid);
    // The limit is 8 MiB, 8388608 bytes; an unknown peer is never busy.
    return peer && peer->bufferedAmount() > 8u * 1024 * 1024;
}

quint64 LoopbackEngine::bufferedAmount(const QString &jid, const QString &label)
{
    LoopbackPeer *peer = findPeer(jid, label);
    // An unknown peer, or one whose label does not match, reports 0.
    return peer ? peer->bufferedAmount() : 0;
}

void LoopbackEngine::addStunServer(const QString &url)
{
    mIceServers.append(url);
}

void LoopbackEngine::addTurnServer(const QString &url, const QString &user, const QString &)
{
    // Only the URL and user are kept, as "turn:host (user)"; the password is dropped.
    mIceServers.append(url + QStringLiteral(" (") + user + QLatin1Char(')'));
    mRelay = true;
}

void LoopbackEngine::setConfiguration(const QJsonDocument &config)
{
    // Only entries that are strings starting with "turn" count; none of them is added to
    // mIceServers, and mRelay is never cleared here.
    const QJsonArray servers = config.object().value(QStringLiteral("ice_servers")).toArray();
    for (const QJsonValue &server : servers) {
        if (server.toString().startsWith(QLatin1String("turn")))
            mRelay = true;
    }
}

void LoopbackEngine::clearIceServers()
{
    // Clears the relay flag along with the list, so statistics report "host" again.
    mIceServers.clear();
    mRelay = false;
}

void LoopbackEngine::setLogging(bool enabled, int level)
{
    mLogging = enabled;
    mLogLevel = level;
}
