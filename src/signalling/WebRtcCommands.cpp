/*
 * Implements the signalling commands carried in RtcIq stanzas, working directly on the helper's
 * peers, plug-in, bridge and signals. Incoming stanzas enter dispatch, which looks the command
 * name up in a static table. It drops unknown names, and agent-only commands from any sender that
 * is neither a peer nor the target of a pending ping, then calls the member handler. Outgoing
 * requests are built by outgoing() and leave through the helper's sendRtcMessage; replies mirror
 * the request's addresses and id. mPendingPings maps a bare address to the id of our ping; a pong,
 * a consumed error answer or the time-out removes the entry, whichever comes first. The pong's
 * version sets mNeedsStarDelay and mUsrRemoved, which shape startChannel and startClient; before
 * any pong both stay false.
 */
#include "signalling/WebRtcCommands.h"

#include "logging/LogExcerpt.h"
#include "settings/Configuration.h"
#include "settings/DebugSettings.h"
#include "settings/ProductIdentity.h"
#include "signalling/PeerLogText.h"
#include "signalling/SignalKeys.h"
#include "signalling/WebRtcBridge.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/WebRtcPluginInterface.h"
#include "signalling/XmppAddress.h"

#include <QDebug>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QVersionNumber>

#include <QXmppUtils.h>

namespace Command = SignalKeys::Command;
using logging::LogExcerpt;

namespace {

// Milliseconds that startClient waits before sending star when applyAgentVersion found an agent
// older than the star-delay threshold.
constexpr int kStarDelayMs = 1500;
// Milliseconds between receiving a star request and handing it to the bridge.
constexpr int kStarPauseMs = 1000;

// Every JSON body this layer sends goes through here: compact form with no whitespace, decoded
// from UTF-8.
QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Lets the SignalKeys C strings serve as JSON keys and in QString comparisons without building a
// QString each time.
QLatin1String key(const char *name)
{
    return QLatin1String(name);
}

// Readable stanza type for the dispatch log line; "?" for any value outside the four handled
// cases.
const char *typeName(QXmppIq::Type type)
{
    switch (type) {
    case QXmppIq::Error:
        return "Error";
    case QXmppIq::Get:
        return "Get";
    case QXmppIq::Set:
        return "Set";
    case QXmppIq::Result:
        return "Result";
    }
    return "?";
}

} // namespace

WebRtcCommands::WebRtcCommands(WebRtcHelper &helper)
    : mHelper(helper)
{
}

// Built once, on the first call, as a function-local static. Keys are exact, case-sensitive
// command names, so any other spelling counts as unknown in dispatch. AgentOnly entries are
// filtered in dispatch by isAgentAddress. Anyone entries that touch the session do their own
// checks, through checkPeerAllowed or knownPeer.
const QMap<QString, WebRtcCommands::Entry> &WebRtcCommands::table()
{
    using S = Senders;
    static const QMap<QString, Entry> commands{
        {key(Command::kPing), {&WebRtcCommands::onPing, S::Anyone}},
        {key(Command::kPong), {&WebRtcCommands::onPong, S::Anyone}},
        {key(Command::kUsr), {&WebRtcCommands::onIgnored, S::Anyone}}, // the viewer only sends it
        {key(Command::kCred), {&WebRtcCommands::onCred, S::AgentOnly}},
        {key(Command::kSett), {&WebRtcCommands::onSett, S::Anyone}},
        {key(Command::kOffer), {&WebRtcCommands::onOffer, S::Anyone}},  // behind the peer gate
        {key(Command::kAnswer), {&WebRtcCommands::onAnswer, S::Anyone}}, // from a peer only
        {key(Command::kIceCandidate), {&WebRtcCommands::onIceCandidate, S::Anyone}}, // from a peer only
        {key(Command::kStar), {&WebRtcCommands::onStar, S::Anyone}},    // behind the peer gate
        {key(Command::kStop), {&WebRtcCommands::onStop, S::AgentOnly}},
        {key(Command::kAction), {&WebRtcCommands::onAction, S::AgentOnly}},
        {key(Command::kBusy), {&WebRtcCommands::onBusy, S::AgentOnly}},
        {key(Command::kSkvSocketError), {&WebRtcCommands::onSkvSocketError, S::AgentOnly}},
        {key(Command::kTestXmpp), {&WebRtcCommands::onTestXmpp, S::Anyone}},
    };
    return commands;
}

// ---------------------------------------------------------------------------
// Sending

RtcIq WebRtcCommands::outgoing(QXmppIq::Type type, const QString &peer, const char *command, const QString &body) const
{
    // The id is left as the RtcIq constructor sets it; sendAction overrides it, and sendPing
    // records whatever it holds.
    RtcIq iq(type);
    iq.setTo(peer);
    iq.setFrom(mHelper.mUserJid);
    iq.setCommand(QLatin1String(command));
    iq.setBody(body);
    return iq;
}

void WebRtcCommands::send(const QString &peer, const char *command, const QString &body)
{
    // send always uses Get, so the extension records the stanza as pending, and its answer is
    // offered to answer() before any dispatch.
    emit mHelper.sendRtcMessage(outgoing(QXmppIq::Get, peer, command, body));
}

// Addresses are swapped and the id is kept, so the requester can match this answer to its request.
void WebRtcCommands::reply(const RtcIq &request, const QString &command, QXmppIq::Type type, const QString &body)
{
    RtcIq iq(type);
    iq.setTo(request.from());
    iq.setFrom(request.to());
    iq.setId(request.id());
    iq.setCommand(command);
    iq.setBody(body);
    emit mHelper.sendRtcMessage(iq);
}

// Any refusal goes back under the given command name with an empty body. The type is Result when
// the request body is a JSON object carrying the protocol-version key, and Error otherwise. A
// plain-text body parses to a null document, so isObject is false and the refusal goes out as
// Error.
void WebRtcCommands::refuse(const RtcIq &request, const QString &command)
{
    const QJsonDocument body = QJsonDocument::fromJson(request.body().toUtf8());
    const bool knowsVersion = body.isObject() && body.object().contains(key(SignalKeys::kKvrProtocolVersion));
    reply(request, command, knowsVersion ? QXmppIq::Result : QXmppIq::Error, QString());
}

bool WebRtcCommands::checkPeerAllowed(const RtcIq &request)
{
    // A Cancel error is never answered, so an error stanza does not draw another stanza in reply.
    if (request.type() == QXmppIq::Error && request.error().type() == QXmppStanza::Error::Cancel)
        return false;
    // With no peers at all the sender gets an auth error; with peers but a sender outside them, it
    // gets busy.
    if (mHelper.mPeers.isEmpty()) {
        refuse(request, key(Command::kAuthErr));
        return false;
    }
    if (mHelper.knownPeer(request.from()).isEmpty()) {
        refuse(request, key(Command::kBusy));
        return false;
    }
    return true;
}

// The shared protocol block: our maximum and current protocol versions, the fixed protocol-version
// pair and the caller's version string. sendPing passes the product version, approveHandshake a
// literal.
QJsonObject WebRtcCommands::protocolObject(const QString &version) const
{
    return QJsonObject{
        {key(SignalKeys::kMaxProto), int(kMaxProtocolVersion)},
        {key(SignalKeys::kCurProto), int(mHelper.mProtocolVersion)},
        {key(SignalKeys::kKvrProtocolVer), key(SignalKeys::kProtocolVersion)},
        {key(SignalKeys::kVer), version},
    };
}

// ---------------------------------------------------------------------------
// Incoming commands

void WebRtcCommands::dispatch(const RtcIq &iq)
{
    const QString command = iq.command();
    const QString sender = iq.from();
    // The credentials command (however spelled) carries TURN credentials: never logged.
    const QString shownBody = RtcIq::isCredentialCommand(command) ? QStringLiteral("***") : iq.body();
    // One bounded line each: a peer's command, address or body may run to
    // hundreds of kilobytes.
    qDebug().noquote().nospace() << "cmd:" << LogExcerpt::of(command) << " m_peer_jid:" << PeerLogText::of(sender)
                                 << " type:" << typeName(iq.type()) << " body:" << PeerLogText::of(shownBody);

    // An unknown command is logged and gets no reply of any kind.
    const auto entry = table().constFind(command);
    if (entry == table().constEnd()) {
        qWarning("%s", qPrintable(QStringLiteral("Unknwown commad:") + LogExcerpt::of(command)));
        return;
    }
    // Commands that act on the session are taken from the agent only.
    if (entry->senders == Senders::AgentOnly && !isAgentAddress(sender)) {
        qWarning("Ignoring the command %s from a stranger: %s", qPrintable(command), qPrintable(PeerLogText::of(sender)));
        return;
    }
    (this->*entry->handler)(iq);
}

void WebRtcCommands::onPing(const RtcIq &iq)
{
    // Only a known peer gets a pong; anyone else gets a refusal named after the ping itself.
    if (!mHelper.knownPeer(iq.from()).isEmpty())
        reply(iq, key(Command::kPong), QXmppIq::Result, QString());
    else
        refuse(iq, key(Command::kPing));
}

// A pong is accepted from anyone, but its version is applied only when we have a ping pending for
// that bare address. pongReceived then ends the check, or warns if none is pending.
void WebRtcCommands::onPong(const RtcIq &iq)
{
    // Only the answer to a ping of ours tells the agent's version.
    if (!pendingPingKey(iq.from()).isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument body = QJsonDocument::fromJson(iq.body().toUtf8(), &parseError);
        // A malformed or non-object body leaves both version flags as they were.
        if (parseError.error == QJsonParseError::NoError && body.isObject())
            applyAgentVersion(body.object());
    }
    pongReceived(iq.from());
}

void WebRtcCommands::onIgnored(const RtcIq &)
{
}

// Any valid JSON document, object or array, goes to the plug-in unchanged, and success sends no
// reply. Only a parse error is refused.
void WebRtcCommands::onCred(const RtcIq &iq)
{
    QJsonParseError parseError;
    const QJsonDocument config = QJsonDocument::fromJson(iq.body().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        refuse(iq, key(Command::kCred));
        return;
    }
    if (mHelper.mPlugin)
        mHelper.mPlugin->setConfiguration(config);
}

// A sett request from the other side is always refused, either as Result or as Error according to
// refuse.
void WebRtcCommands::onSett(const RtcIq &iq)
{
    refuse(iq, key(Command::kSett));
}

void WebRtcCommands::onOffer(const RtcIq &iq)
{
    // knownPeer returns the stored form of the peer, and that form is the key the plug-in knows it
    // by. If the plug-in rejects the offer, that peer is closed.
    if (!checkPeerAllowed(iq) || !mHelper.mPlugin)
        return;
    const QString peer = mHelper.knownPeer(iq.from());
    if (!mHelper.mPlugin->handleOffer(peer, iq.body(), QJsonObject()))
        mHelper.closePeer(peer);
}

void WebRtcCommands::onAnswer(const RtcIq &iq)
{
    // Answers are taken only while we are the initiator, since only then did we send an offer.
    if (mHelper.mChannelMode != WebRtcHelper::Initiator) {
        refuse(iq, key(Command::kAnswer));
        return;
    }
    const QString peer = mHelper.knownPeer(iq.from());
    if (peer.isEmpty()) {
        qWarning("Ignoring an answer from a stranger: %s", qPrintable(PeerLogText::of(iq.from())));
        return;
    }
    if (mHelper.mPlugin && !mHelper.mPlugin->handleAnswer(peer, iq.body()))
        mHelper.closePeer(peer);
}

void WebRtcCommands::onIceCandidate(const RtcIq &iq)
{
    // Candidates from strangers are logged and dropped without a reply.
    const QString peer = mHelper.knownPeer(iq.from());
    if (peer.isEmpty()) {
        qWarning("Ignoring a candidate from a stranger: %s", qPrintable(PeerLogText::of(iq.from())));
        return;
    }
    if (mHelper.mPlugin)
        mHelper.mPlugin->addIceCandidate(peer, iq.body());
}

void WebRtcCommands::onStar(const RtcIq &iq)
{
    if (!checkPeerAllowed(iq))
        return;
    const QString peer = mHelper.knownPeer(iq.from());
    const QString body = iq.body();
    // The agent expects a moment between the request and the bridge step.
    WebRtcBridge *bridge = mHelper.mBridge.get();
    QTimer::singleShot(kStarPauseMs, &mHelper, [bridge, peer, body] { bridge->star(peer, body); });
}

void WebRtcCommands::onStop(const RtcIq &)
{
    // A stop from the agent closes every channel, not only the sender's.
    emit mHelper.closeAll();
}

void WebRtcCommands::onAction(const RtcIq &iq)
{
    // An invalid or non-object body yields an empty object, so data then holds only the action id.
    // The stanza id is stored under the action-id key so that sendAction can answer with the same
    // id.
    QJsonObject data = QJsonDocument::fromJson(iq.body().toUtf8()).object();
    data.insert(key(SignalKeys::kActionId), iq.id());
    emit mHelper.actionDataReceived(iq.from(), data);
}

// Reports the busy error first, then stops the channel to the sender.
void WebRtcCommands::onBusy(const RtcIq &iq)
{
    emit mHelper.error(key(SignalKeys::Error::kPeerBusy));
    mHelper.stopChannelConnection(iq.from());
}

void WebRtcCommands::onSkvSocketError(const RtcIq &)
{
    qDebug("connection error with Skv server");
    emit mHelper.error(key(SignalKeys::Error::kSkvSocket));
}

void WebRtcCommands::onTestXmpp(const RtcIq &)
{
    qDebug("test_xmpp message");
}

// ---------------------------------------------------------------------------
// Peer check

QString WebRtcCommands::pendingPingKey(const QString &jid) const
{
    // Linear scan comparing bare addresses. It returns the stored key, so callers remove exactly
    // that entry, whatever resource the incoming address carries.
    for (auto it = mPendingPings.cbegin(); it != mPendingPings.cend(); ++it) {
        if (XmppAddress::sameBare(it.key(), jid))
            return it.key();
    }
    return QString();
}

bool WebRtcCommands::isAgentAddress(const QString &jid) const
{
    // An address counts as the agent's if it is a peer, or if we are still waiting on a ping to
    // it.
    return !mHelper.knownPeer(jid).isEmpty() || !pendingPingKey(jid).isEmpty();
}

void WebRtcCommands::sendPing(const QString &peer, int timeoutMs)
{
    // The time-out and the pending map both use the bare address, so a pong from any resource
    // matches.
    const QString bare = QXmppUtils::jidToBareJid(peer);
    // The timer is armed before sending. When it fires after a pong or an error answer,
    // pingTimedOut finds no entry and reports nothing.
    QTimer::singleShot(timeoutMs, &mHelper, [this, bare] { pingTimedOut(bare); });

    QJsonObject ping = protocolObject(key(ProductIdentity::kVersion));
    ping.insert(key(SignalKeys::kOrvoUser), mHelper.mUserName);
    ping.insert(key(SignalKeys::kHost), QHostInfo::localHostName().toLower());
    const RtcIq iq = outgoing(QXmppIq::Get, peer, Command::kPing, compactJson(ping));
    // Only one ping stays pending per bare address: an older entry is replaced, and the next pong
    // or time-out settles the new one.
    const QString older = pendingPingKey(bare);
    if (!older.isEmpty())
        mPendingPings.remove(older);
    // The value is the ping's stanza id, which answer() matches against the id of an incoming
    // answer.
    mPendingPings.insert(bare, iq.id());
    emit mHelper.sendRtcMessage(iq);
}

void WebRtcCommands::pingTimedOut(const QString &bare)
{
    const QString pending = pendingPingKey(bare);
    if (pending.isEmpty())
        return;
    mPendingPings.remove(pending);
    emit mHelper.pingTimeout(pending, XmppPingCheckResult::PingTimeout);
}

void WebRtcCommands::pongReceived(const QString &peer)
{
    qDebug("WebRtcHelper::onPingReplyReceived");
    const QString pending = pendingPingKey(peer);
    if (pending.isEmpty()) {
        qWarning("%s", qPrintable(QStringLiteral("Unexpected pong reply from ") + PeerLogText::of(peer)));
        return;
    }
    mPendingPings.remove(pending);
    emit mHelper.pingReplyReceived(pending, XmppPingCheckResult::PingOk);
}

// Finds the pending ping by id. Returning false hands the stanza on for dispatch. The auth_err,
// busy and deny commands map to results whatever the stanza type. A Result carrying none of these
// commands returns false and keeps the entry; a pong then reaches onPong through dispatch, and
// pongReceived removes the entry there.
bool WebRtcCommands::answer(const QString &stanzaId, const RtcIq &iq)
{
    QString jid;
    for (auto it = mPendingPings.cbegin(); it != mPendingPings.cend(); ++it) {
        if (it.value() == stanzaId) {
            jid = it.key();
            break;
        }
    }
    if (jid.isEmpty())
        return false;

    const QString command = iq.command();
    XmppPingCheckResult result;
    if (command == key(Command::kAuthErr)) {
        result = XmppPingCheckResult::AuthError;
    } else if (command == key(Command::kBusy)) {
        result = XmppPingCheckResult::BusyError;
    } else if (command == key(Command::kDeny)) {
        result = XmppPingCheckResult::AccessDenied;
    } else if (iq.type() == QXmppIq::Error) {
        const QXmppStanza::Error::Condition condition = iq.error().condition();
        if (condition == QXmppStanza::Error::ServiceUnavailable) {
            qWarning("%s", qPrintable(QStringLiteral("ServiceUnavailable from jid:") + PeerLogText::of(jid)));
            result = XmppPingCheckResult::XmppServiceUnavailable;
        } else {
            qWarning().noquote().nospace() << "Unknown Xmpp error answer. Command  '" << LogExcerpt::of(command)
                                           << " condition: " << int(condition);
            qWarning().noquote().nospace() << "body: " << PeerLogText::of(iq.body()) << " ";
            result = XmppPingCheckResult::AnyErrorAnswer;
        }
    } else {
        return false;
    }
    // One peer check gives one result: a consumed answer ends the check, so
    // its time-out reports nothing later.
    mPendingPings.remove(jid);
    emit mHelper.pingError(jid, result);
    return true;
}

// A missing or unparsable version gives a null QVersionNumber, which sorts below any non-empty
// version. It therefore counts as needing the star delay. The isNull test keeps it from counting
// as having usr removed.
void WebRtcCommands::applyAgentVersion(const QJsonObject &pong)
{
    // Dotted numbers compared segment by segment: 6.5 is below 6.42.
    const QVersionNumber version = QVersionNumber::fromString(pong.value(key(SignalKeys::kVer)).toString());
    const QVersionNumber starDelayBelow(SignalKeys::kStarDelayBelowMajor, SignalKeys::kStarDelayBelowMinor);
    const QVersionNumber noUsrFrom(SignalKeys::kNoUsrFromMajor, SignalKeys::kNoUsrFromMinor);
    mNeedsStarDelay = version < starDelayBelow;
    if (mNeedsStarDelay)
        qDebug("Agent needs delay for star command");
    mUsrRemoved = !version.isNull() && version >= noUsrFrom;
    if (mUsrRemoved)
        qDebug("Agent has usr command removed");
}

// ---------------------------------------------------------------------------
// Opening, star, stop, actions

void WebRtcCommands::startChannel()
{
    // Without a peer nothing is sent; the first peer receives the whole opening sequence.
    if (mHelper.mPeers.isEmpty())
        return;
    const QString peer = mHelper.firstPeer();
    // usr is sent unless a pong has reported an agent at or above the no-usr version, including
    // when no pong has arrived yet.
    if (!mUsrRemoved)
        send(peer, Command::kUsr, mHelper.mUserName);

    QStringList urls;
    QJsonObject ice;
    // When no ICE URLs can be built, an empty object is both set on the plug-in and sent as cred.
    // The plug-in gets its configuration before createPeer.
    if (mHelper.buildIceServerUrls(&urls))
        ice.insert(key(SignalKeys::kIceServers), QJsonArray::fromStringList(urls));
    if (mHelper.mPlugin)
        mHelper.mPlugin->setConfiguration(QJsonDocument(ice));
    send(peer, Command::kCred, compactJson(ice));

    // Debug settings are read fresh on each opening, so a change takes effect from the next
    // channel.
    settings::DebugSettings debug;
    settings::Configuration::loadUserSettingsNode(debug);
    const QJsonObject sett{
        {key(SignalKeys::kWebRtcLogEnabled), debug.enabled},
        {key(SignalKeys::kWebRtcLogLevel), debug.webRtcLogLevel},
    };
    send(peer, Command::kSett, compactJson(sett));

    // Without a plug-in the commands still go out, but no local peer is created.
    if (!mHelper.mPlugin)
        return;
    mHelper.mPlugin->createPeer(peer, mHelper.localUserPart());
    if (!mHelper.mPlugin->connectPeer(peer))
        mHelper.closePeer(peer);
}

RtcIq WebRtcCommands::stopCommand(const QString &peer) const
{
    return outgoing(QXmppIq::Get, peer, Command::kStop);
}

void WebRtcCommands::startClient(const QHostAddress &address, ushort port)
{
    const QString body = address.toString() + QLatin1Char(':') + QString::number(port);
    if (mNeedsStarDelay)
        QTimer::singleShot(kStarDelayMs, &mHelper, [this, body] { sendStar(body); });
    else
        sendStar(body);
}

void WebRtcCommands::sendStar(const QString &body)
{
    if (mHelper.mPeers.isEmpty())
        return;
    send(mHelper.firstPeer(), Command::kStar, body);
}

void WebRtcCommands::sendAction(const QString &peer, const QJsonObject &data)
{
    // Data carrying an action result is our answer to the agent's action and goes out as Result.
    // Since only Get and Set are recorded as pending, no answer is awaited for it.
    const bool isReply = data.contains(key(SignalKeys::kActionResult));
    RtcIq iq = outgoing(isReply ? QXmppIq::Result : QXmppIq::Get, peer, Command::kAction, compactJson(data));
    const QString actionId = data.value(key(SignalKeys::kActionId)).toString();
    // Reusing the action id that onAction stored lets the agent match our result to its request.
    if (!actionId.isEmpty())
        iq.setId(actionId);
    emit mHelper.sendRtcMessage(iq);
}

void WebRtcCommands::approveHandshake(const RtcIq &request)
{
    qDebug("WebRtcHelper::onHandshakeApproved");
    // The sender is added in the full form it arrived in, unless it is already a known peer.
    if (mHelper.knownPeer(request.from()).isEmpty())
        mHelper.mPeers.append(request.from());
    QJsonObject pong = protocolObject(QStringLiteral("KVR_VERSION"));
    pong.insert(key(SignalKeys::kError), QString());
    reply(request, key(Command::kPong), QXmppIq::Result, compactJson(pong));
}

void WebRtcCommands::rejectHandshake(const RtcIq &request, const QString &reason)
{
    qDebug("WebRtcHelper::onHandshakeRejected");
    // An empty reason is sent as an auth error.
    refuse(request, reason.isEmpty() ? key(Command::kAuthErr) : reason);
}

// ---------------------------------------------------------------------------
// Plug-in output

void WebRtcCommands::sdpReady(const QString &peer, const QString &type, const QString &sdp)
{
    // Any type other than offer or answer is only logged; nothing is sent.
    if (type == key(SignalKeys::kSdpOffer))
        send(peer, Command::kOffer, sdp);
    else if (type == key(SignalKeys::kSdpAnswer))
        send(peer, Command::kAnswer, sdp);
    else
        qDebug("%s", qPrintable(QStringLiteral("Unknown offer type: ") + LogExcerpt::of(type)));
}

void WebRtcCommands::iceCandidate(const QString &peer, const QJsonObject &candidate)
{
    send(peer, Command::kIceCandidate, compactJson(candidate));
}
