#pragma once

#include "signalling/DataSourceType.h"
#include "signalling/RtcIq.h"
#include "signalling/WebRtcLoggingData.h"
#include "signalling/XmppPingCheckResult.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QXmppClientExtension.h>

#include <functional>

class WebRtcHelper;

// Plugs the signalling into the XMPP client: routes incoming RtcIq stanzas,
// matches the answers to our own requests by id, sends outgoing ones and
// relays the WebRTC side's events to the XMPP session.
//
// Peers are checked here: a request is taken only from the expected peer (the
// device agent), an answer only from the address that its request went to,
// both compared without regard to the case of local part and domain. Anything
// else is dropped with a warning in the XMPP log (where the session masks
// secrets).
//
// Lives on the XMPP client's thread; the client owns it once added.
class WebRtcExtention : public QXmppClientExtension
{
    Q_OBJECT

public:
    // Decides whether an answer to one of our requests was consumed (the
    // WebRTC helper's handleRtcAnswer, which runs on the helper's thread).
    using AnswerHandler = std::function<bool(const QString &stanzaId, const RtcIq &iq)>;

    // Creates the WebRTC helper, starts its thread and returns once the
    // plug-in load has been tried (a failure arrives later as "plugin_error").
    explicit WebRtcExtention(const WebRtcLoggingData &loggingData);
    ~WebRtcExtention() override;

    // The WebRTC helper (lives on "webrtc_helper_thread"; its public
    // operations may be called from any thread).
    WebRtcHelper *helper() const { return mHelper; }

    // Opens the channel to the helper's peer; false while not signed in.
    bool startChannelConnection();
    // Tells the peer to stop; the command is on the wire when this returns.
    void stopChannelConnection(const QString &peer);

    bool handleStanza(const QDomElement &stanza) override;

    void setAnswerHandler(AnswerHandler handler) { mAnswerHandler = std::move(handler); }

    // The only address whose requests are accepted; empty accepts none.
    void setExpectedPeer(const QString &jid) { mExpectedPeer = jid; }
    QString expectedPeer() const { return mExpectedPeer; }

    WebRtcLoggingData loggingData() const { return mLoggingData; }
    bool isPending(const QString &stanzaId) const { return mPending.contains(stanzaId); }
    int pendingCount() const { return mPending.size(); }

    // Handshake requests (the agent's side of an approval handshake).
    // The token of an address: the 32 to 40 letters and digits between the
    // last hyphen and a dot of its local part; empty when there is none.
    static QString tokenOf(const QString &jid);
    RtcIq releaseHandshakeRequest(const QString &token);
    int handshakeRequestCount() const { return mHandshakeRequests.size(); }

public slots:
    void onSendRtcMessage(const RtcIq &rtcIq);
    void onPingCheckSuccess(const QString &jid, XmppPingCheckResult status);
    void onPingCheckError(const QString &jid, XmppPingCheckResult status);
    void onChannelClosed(const QString &jid);
    void slError(const QString &message);
    void onHandshakeRequest(const RtcIq &rtcIq);
    void onHandshakeApproved(const QString &token);
    void onHandshakeRejected(const QString &token, const QString &reason);
    void onSendChannelPayload(const QString &peer_jid, const QString &label, const QByteArray &payload,
                              DataSourceType srcType);
    void onActionDataSent(const QString &peer_jid, const QJsonObject &data);
    void onEnableDebugLogs(bool value);

signals:
    void sessionStarted(const QString &jid, const QString &token, const QString &user, const QString &host);
    void sessionStopped(const QString &jid);
    void handshake(const QString &token);
    void handshakeApproved(const RtcIq &iq);
    void handshakeRejected(const RtcIq &iq, const QString &reason);
    void rtcMessage(const RtcIq &iq);
    void channelPayloadReceived(const QByteArray &payload);
    void channelPayloadReceivedRfbData(const QByteArray &payload);
    void error(const QString &error);
    void channelConnected(const QString &jid, const QString &label);
    void channelDisconnected(const QString &jid, const QString &label);
    void channelClosed(const QString &jid);
    void userInfoReceived(const QString &jid, const QString &user, const QString &host);
    void actionDataReceived(const QString &jid, const QJsonObject &data);
    void peerCheckSuccess(const QString &jid, XmppPingCheckResult status);
    void statsNotify(const QJsonObject &stats);
    void closeAll();

private:
    bool isAnswerFrom(const QString &requestTo, const QString &from);

    QHash<QString, QString> mPending; // id of a get/set we sent -> the address it went to
    QList<RtcIq> mHandshakeRequests;
    QString mExpectedPeer;
    WebRtcLoggingData mLoggingData;
    AnswerHandler mAnswerHandler;
    WebRtcHelper *mHelper = nullptr; // no parent: lives on its own thread
};
