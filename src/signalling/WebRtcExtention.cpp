/*
 * Connects the XMPP client to the WebRTC helper, which runs on its own thread. The constructor
 * registers the queued types, creates the helper, wires signals both ways, installs the answer
 * handler and starts the thread. handleStanza takes incoming iq stanzas. Answers whose id is in
 * mPending are checked against the address the request went to and offered to the helper first.
 * Other rtc stanzas are accepted as requests only from mExpectedPeer and re-emitted as rtcMessage.
 * onSendRtcMessage is the send path and records the ids of outgoing get and set stanzas. Handshake
 * requests wait in mHandshakeRequests until an approval or rejection with a matching token
 * releases them.
 */
#include "signalling/WebRtcExtention.h"

#include "logging/LogExcerpt.h"
#include "signalling/AgentToken.h"
#include "signalling/PeerLogText.h"
#include "signalling/SignalKeys.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppAddress.h"

#include <QDebug>
#include <QDomElement>
#include <QJsonDocument>
#include <QSslSocket>

#include <QXmppClient.h>
#include <QXmppUtils.h>

WebRtcExtention::WebRtcExtention(const WebRtcLoggingData &loggingData)
    : mLoggingData(loggingData)
{
    // These types cross threads in queued connections, which need them registered under these
    // names.
    qRegisterMetaType<RtcIq>("RtcIq");
    qRegisterMetaType<XmppPingCheckResult>("XmppPingCheckResult");
    qRegisterMetaType<WebRtcLoggingData>("WebRtcLoggingData");

    // Created without a parent and deleted in the destructor, after its thread has stopped.
    mHelper = new WebRtcHelper;
    mHelper->setLoggingData(mLoggingData);

    // Automatic connections: queued while the helper runs on its own thread.
    connect(mHelper, &WebRtcHelper::handshakeRequest, this, &WebRtcExtention::onHandshakeRequest);
    connect(this, &WebRtcExtention::handshakeApproved, mHelper, &WebRtcHelper::onHandshakeApproved);
    connect(this, &WebRtcExtention::handshakeRejected, mHelper, &WebRtcHelper::onHandshakeRejected);
    connect(mHelper, &WebRtcHelper::sendRtcMessage, this, &WebRtcExtention::onSendRtcMessage);
    connect(this, &WebRtcExtention::rtcMessage, mHelper, &WebRtcHelper::onRtcMessage);
    connect(mHelper, &WebRtcHelper::error, this, &WebRtcExtention::error);
    connect(mHelper, &WebRtcHelper::channelPayloadReceived, this, &WebRtcExtention::channelPayloadReceived);
    connect(mHelper, &WebRtcHelper::channelPayloadReceivedRfbData, this, &WebRtcExtention::channelPayloadReceivedRfbData);
    connect(mHelper, &WebRtcHelper::statsNotify, this, &WebRtcExtention::statsNotify);
    connect(mHelper, &WebRtcHelper::channelConnected, this, &WebRtcExtention::channelConnected);
    connect(mHelper, &WebRtcHelper::channelDisconnected, this, &WebRtcExtention::channelDisconnected);
    connect(mHelper, &WebRtcHelper::channelClosed, this, &WebRtcExtention::onChannelClosed);
    connect(mHelper, &WebRtcHelper::pingReplyReceived, this, &WebRtcExtention::onPingCheckSuccess);
    connect(mHelper, &WebRtcHelper::pingTimeout, this, &WebRtcExtention::onPingCheckError);
    connect(mHelper, &WebRtcHelper::pingError, this, &WebRtcExtention::onPingCheckError);
    connect(mHelper, &WebRtcHelper::actionDataReceived, this, &WebRtcExtention::actionDataReceived);
    connect(mHelper, &WebRtcHelper::closeAll, this, &WebRtcExtention::closeAll);

    // Answers to our own requests: the helper decides whether it consumes one
    // (it runs on its thread while the router waits).
    WebRtcHelper *helper = mHelper;
    // Captures the raw helper pointer. The destructor clears the handler before deleting the
    // helper.
    setAnswerHandler([helper](const QString &id, const RtcIq &iq) { return helper->handleRtcAnswer(id, iq); });

    mHelper->startThreadAndWaitForPlugin();
}

WebRtcExtention::~WebRtcExtention()
{
    qDebug() << "WebRtcExtention: ~";
    // Removes every connection whose sender is this object, so none of its signals reach the
    // helper during shutdown.
    disconnect(this, nullptr, nullptr, nullptr);
    mAnswerHandler = nullptr;
    // The plug-in is shut down and deleted on the helper's own thread, the
    // thread is stopped, then the plug-in file is unloaded.
    mHelper->stopThreadAndUnloadPlugin();
    delete mHelper;
    mHelper = nullptr;
    mHandshakeRequests.clear();
    mPending.clear();
}

bool WebRtcExtention::startChannelConnection()
{
    QXmppClient *xmpp = client();
    // Without a connected client nothing starts. The helper's own address is taken from the client
    // configuration each time.
    if (!xmpp || !xmpp->isConnected())
        return false;
    mHelper->setUser(xmpp->configuration().jid());
    mHelper->startChannelConnection();
    return true;
}

void WebRtcExtention::stopChannelConnection(const QString &peer)
{
    qDebug("WebRtcExtention::stopChannelConnection()");
    // Sent from here rather than through the queued signal: the session is
    // usually signed out right after this call, and "stop" must reach the
    // agent before that.
    const RtcIq stop = mHelper->prepareStop(peer);
    // An empty command means no stop was prepared for this peer, so nothing is sent.
    if (stop.command().isEmpty())
        return;
    // Called directly on this thread, so the stanza is handed to the client before the flush. The
    // flush pushes the first QSslSocket child's buffered bytes onto the wire.
    onSendRtcMessage(stop);
    if (QXmppClient *xmpp = client()) {
        if (auto *socket = xmpp->findChild<QSslSocket *>())
            socket->flush();
    }
}

void WebRtcExtention::onSendChannelPayload(const QString &peer_jid, const QString &label, const QByteArray &payload,
                                           DataSourceType srcType)
{
    mHelper->sendChannelPayload(peer_jid, label, payload, srcType);
}

void WebRtcExtention::onActionDataSent(const QString &peer_jid, const QJsonObject &data)
{
    mHelper->sendActionData(peer_jid, data);
}

void WebRtcExtention::onEnableDebugLogs(bool value)
{
    // The plug-in is called on its own thread only.
    QMetaObject::invokeMethod(mHelper, "onEnableDebugLogs", Qt::QueuedConnection, Q_ARG(bool, value));
}

bool WebRtcExtention::isAnswerFrom(const QString &requestTo, const QString &from)
{
    // With a known recipient, the answer must come from that same address.
    if (!requestTo.isEmpty())
        return XmppAddress::same(requestTo, from);
    // A request without "to" went to our own account at the server, which
    // answers without "from", from its domain or from our bare address.
    if (from.isEmpty())
        return true;
    // Without a client the own domain and address cannot be compared, so the answer is rejected.
    if (!client())
        return false;
    const QXmppConfiguration &config = client()->configuration();
    return XmppAddress::same(from, config.domain()) || XmppAddress::same(from, config.jidBare());
}

bool WebRtcExtention::handleStanza(const QDomElement &stanza)
{
    if (stanza.tagName() != QLatin1String("iq"))
        return false;

    const QString id = stanza.attribute(QStringLiteral("id"));
    const QString type = stanza.attribute(QStringLiteral("type"));
    const QString from = stanza.attribute(QStringLiteral("from"));
    // result and error stanzas are answers to requests; get and set are requests.
    const bool isAnswer = type == QLatin1String("result") || type == QLatin1String("error");

    if (isAnswer) {
        const auto pending = mPending.constFind(id);
        if (pending == mPending.constEnd())
            return false; // not ours: the library deals with it
        if (!isAnswerFrom(pending.value(), from)) {
            // Keep the id: the real answer may still come.
            warning(QStringLiteral("Ignored an answer %1 from %2 to a request sent to %3")
                        .arg(id, PeerLogText::of(from), PeerLogText::of(pending.value())));
            return true;
        }
        // Removed before the handler runs, so a second answer with the same id is no longer ours.
        mPending.remove(id);
        RtcIq iq;
        iq.parse(stanza);
        // An answer the handler does not consume falls through. If it carries an rtc element, it
        // is dispatched like a request; as an answer, it skips the expected-peer check.
        if (mAnswerHandler && mAnswerHandler(id, iq))
            return true;
    }

    if (!RtcIq::isRtcIq(stanza))
        return false;

    if (!isAnswer && !XmppAddress::same(from, mExpectedPeer)) {
        const QString command = stanza.firstChildElement(QLatin1String(RtcIq::kElement)).attribute(QStringLiteral("command"));
        warning(QStringLiteral("Ignored the signalling request %1 from %2 (expected %3)")
                    .arg(logging::LogExcerpt::of(command), PeerLogText::of(from),
                         mExpectedPeer.isEmpty() ? QStringLiteral("no peer") : mExpectedPeer));
        return true;
    }

    RtcIq iq;
    iq.parse(stanza);
    // rtcMessage reaches the helper's onRtcMessage, queued onto the helper's thread.
    emit rtcMessage(iq);
    return true;
}

void WebRtcExtention::onSendRtcMessage(const RtcIq &rtcIq)
{
    QXmppClient *xmpp = client();
    if (!xmpp || !xmpp->isConnected())
        return;
    // Only get and set are awaited; results and errors we send are not recorded.
    if (rtcIq.type() == QXmppIq::Get || rtcIq.type() == QXmppIq::Set)
        mPending.insert(rtcIq.id(), rtcIq.to());
    xmpp->sendPacket(rtcIq);
}

void WebRtcExtention::onPingCheckSuccess(const QString &jid, XmppPingCheckResult status)
{
    emit peerCheckSuccess(jid, status);
}

void WebRtcExtention::onPingCheckError(const QString &jid, XmppPingCheckResult status)
{
    emit peerCheckSuccess(jid, status);
}

void WebRtcExtention::onChannelClosed(const QString &jid)
{
    emit sessionStopped(jid);
}

void WebRtcExtention::slError(const QString &message)
{
    emit error(message);
}

QString WebRtcExtention::tokenOf(const QString &jid)
{
    // The token is taken from the local part alone; the domain and resource are ignored.
    return AgentToken::inLocalPart(QXmppUtils::jidToUser(jid));
}

void WebRtcExtention::onHandshakeRequest(const RtcIq &rtcIq)
{
    // An address without a token is rejected at once with an empty reason. A non-JSON body still
    // passes, with an empty user and host.
    const QString token = tokenOf(rtcIq.from());
    if (token.isEmpty()) {
        emit handshakeRejected(rtcIq, QString());
        return;
    }
    const QJsonObject body = QJsonDocument::fromJson(rtcIq.body().toUtf8()).object();
    const QString user = body.value(QLatin1String(SignalKeys::kOrvoUser)).toString();
    const QString host = body.value(QLatin1String(SignalKeys::kHost)).toString();
    // The request is held until onHandshakeApproved or onHandshakeRejected releases it by the same
    // token.
    mHandshakeRequests.append(rtcIq);
    emit sessionStarted(rtcIq.from(), token, user, host);
}

RtcIq WebRtcExtention::releaseHandshakeRequest(const QString &token)
{
    // Takes the first request whose sender's token matches. When none matches, a
    // default-constructed RtcIq is returned and still emitted by both callers.
    for (int i = 0; i < mHandshakeRequests.size(); ++i) {
        if (tokenOf(mHandshakeRequests.at(i).from()) == token)
            return mHandshakeRequests.takeAt(i);
    }
    return RtcIq();
}

void WebRtcExtention::onHandshakeApproved(const QString &token)
{
    emit handshakeApproved(releaseHandshakeRequest(token));
}

void WebRtcExtention::onHandshakeRejected(const QString &token, const QString &reason)
{
    emit handshakeRejected(releaseHandshakeRequest(token), reason);
}
