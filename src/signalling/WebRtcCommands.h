#pragma once

#include "signalling/RtcIq.h"

#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QString>

class WebRtcHelper;

// The command layer of the WebRTC helper: the signalling commands the viewer
// sends and answers inside RtcIq stanzas, the peer check (ping and pong),
// the opening sequence of the data channel, and the replies and refusals.
// Incoming commands go through one table, by name; commands that act on the
// session are taken from the agent only.
//
// Runs on the helper's thread and works on the helper's state (peers, own
// address, plug-in); outgoing stanzas leave through the helper's signal
// sendRtcMessage, results through its peer-check and channel signals.
class WebRtcCommands
{
public:
    explicit WebRtcCommands(WebRtcHelper &helper);

    // Incoming: every request with an rtc element, and the answers to our
    // requests that answer() did not consume.
    void dispatch(const RtcIq &iq);
    // An answer to one of our requests: true when it answers a pending ping
    // and so ends that check.
    bool answer(const QString &stanzaId, const RtcIq &iq);

    void sendPing(const QString &peer, int timeoutMs);
    void pongReceived(const QString &peer);
    void startChannel();
    // The "stop" for a peer, or an empty stanza when it is not a peer.
    RtcIq stopCommand(const QString &peer) const;
    void startClient(const QHostAddress &address, ushort port);
    void sendAction(const QString &peer, const QJsonObject &data);
    void approveHandshake(const RtcIq &request);
    void rejectHandshake(const RtcIq &request, const QString &reason);

    // What the plug-in produced, on its way to the peer.
    void sdpReady(const QString &peer, const QString &type, const QString &sdp);
    void iceCandidate(const QString &peer, const QJsonObject &candidate);

    // A Get request from our own address.
    void send(const QString &peer, const char *command, const QString &body);

private:
    // A request of ours to the peer, from our own address.
    RtcIq outgoing(QXmppIq::Type type, const QString &peer, const char *command, const QString &body = QString()) const;
    enum class Senders { Anyone, AgentOnly };
    using Handler = void (WebRtcCommands::*)(const RtcIq &iq);
    struct Entry
    {
        Handler handler;
        Senders senders;
    };
    static const QMap<QString, Entry> &table();

    void onPing(const RtcIq &iq);
    void onPong(const RtcIq &iq);
    void onIgnored(const RtcIq &iq);
    void onCred(const RtcIq &iq);
    void onSett(const RtcIq &iq);
    void onOffer(const RtcIq &iq);
    void onAnswer(const RtcIq &iq);
    void onIceCandidate(const RtcIq &iq);
    void onStar(const RtcIq &iq);
    void onStop(const RtcIq &iq);
    void onAction(const RtcIq &iq);
    void onBusy(const RtcIq &iq);
    void onSkvSocketError(const RtcIq &iq);
    void onTestXmpp(const RtcIq &iq);

    void reply(const RtcIq &request, const QString &command, QXmppIq::Type type, const QString &body);
    void refuse(const RtcIq &request, const QString &command);
    bool checkPeerAllowed(const RtcIq &request);
    // A peer, or the bare address of a pending peer check.
    bool isAgentAddress(const QString &jid) const;
    QString pendingPingKey(const QString &jid) const;
    void pingTimedOut(const QString &bare);
    void sendStar(const QString &body);
    void applyAgentVersion(const QJsonObject &pong);
    QJsonObject protocolObject(const QString &version) const;

    WebRtcHelper &mHelper;
    QMap<QString, QString> mPendingPings; // bare address -> id of the ping
    bool mNeedsStarDelay = false;
    bool mUsrRemoved = false;
};
