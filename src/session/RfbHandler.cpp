#include "session/RfbHandler.h"

#include "logging/LogExcerpt.h"
#include "rfb/RfbEngine.h"
#include "session/CurtainReply.h"
#include "settings/Configuration.h"
#include "settings/OspraySettings.h"
#include "settings/ProxySettings.h"
#include "signalling/PeerLogText.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppAddress.h"
#include "signalling/XmppClient.h"
#include "signalling/XmppConnectionData.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QSignalBlocker>

#include <QXmppUtils.h>

namespace SkvViewer {

namespace {

const char *statusName(XmppPingCheckResult status)
{
    switch (status) {
    case XmppPingCheckResult::PingOk:
        return "PingOk";
    case XmppPingCheckResult::PingTimeout:
        return "PingTimeout";
    case XmppPingCheckResult::AuthError:
        return "AuthError";
    case XmppPingCheckResult::BusyError:
        return "BusyError";
    case XmppPingCheckResult::XmppServiceUnavailable:
        return "XmppServiceUnavailable";
    case XmppPingCheckResult::AccessDenied:
        return "AccessDenied";
    case XmppPingCheckResult::AnyErrorAnswer:
        return "AnyErrorAnswer";
    }
    return "?";
}

RfbEncodingOptions loadEncodingOptions()
{
    settings::OspraySettings node;
    settings::Configuration::loadUserSettingsNode(node);
    RfbEncodingOptions options;
    options.useCopyRect = node.useCopyRect;
    options.use256Colors = node.use256Colors;
    options.imageQualityLevel = node.imageQualityLevel;
    options.imageCompLevel = node.imageCompLevel;
    return options;
}

} // namespace

RfbHandler::RfbHandler(std::shared_ptr<RfbFrameBuffer> frameBuffer)
    : QObject(nullptr)
    , mFrameBuffer(std::move(frameBuffer))
{
    RfbServerSettings::registerMetaType();
    qRegisterMetaType<SkvViewer::ConnectionState>("SkvViewer::ConnectionState");
    qRegisterMetaType<settings::XmppOptions>("settings::XmppOptions");
    qRegisterMetaType<XmppPingCheckResult>("XmppPingCheckResult");
    qRegisterMetaType<SkvViewer::RfbPseudoEncoding>("SkvViewer::RfbPseudoEncoding");

    mEngine = new RfbEngine(mFrameBuffer.get(), this);
    mEngine->setTransport(&mTransport);
    mTransport.setEngine(mEngine);
    connect(mEngine, &RfbEngine::signalSendRfbInitData, this, &RfbHandler::onServerInit);

    auto singleShot = [this](void (RfbHandler::*slot)()) {
        auto *timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, slot);
        return timer;
    };
    mRefusalTimer = singleShot(&RfbHandler::reportRefusal);
    mChannelDeadline = singleShot(&RfbHandler::onChannelDeadline);
    mStatsRetry = singleShot(&RfbHandler::requestStats);
    // Until ServerInit the window's session timer does not run: the engine's
    // handshake deadline is checked from here.
    mHandshakeCheck = new QTimer(this);
    connect(mHandshakeCheck, &QTimer::timeout, this, &RfbHandler::checkHandshake);
}

RfbHandler::~RfbHandler()
{
    // Normally gone with the thread's finish; here when the thread never ran.
    mTransport.attach(nullptr);
    mXmppClient.reset();
    // The engine's decoders let go of the framebuffer record as they go: before
    // this handler's share of it does (children would go after the members).
    mTransport.setEngine(nullptr);
    delete mEngine;
    mEngine = nullptr;
}

// ------------------------------------------------------------------ thread start and finish

void RfbHandler::slotStartHandler()
{
    qDebug("RfbHandler::slotStartHandler() and create XmppClient");
    if (!mXmppClient) {
        // Built on this thread: its extension loads the WebRTC plug-in here.
        mXmppClient = mXmppArguments.isEmpty() ? std::make_unique<XmppClient>()
                                               : std::make_unique<XmppClient>(mXmppArguments);
        mTransport.attach(mXmppClient.get());
        connect(mXmppClient->extension(), &WebRtcExtention::sessionStopped, this, &RfbHandler::onChannelClosed);
        // Each session object starts without a user name.
        if (!mOrvoUserName.isEmpty())
            mXmppClient->slotOrvoUserNameChanged(mOrvoUserName);
    }
    mChannelRequested = false;
    mChannelOpen = false;
    mServerInitDone = false;
    mSetUpFailed = false;
    emit signalHandlerStarted();
}

void RfbHandler::slotFinishHandler()
{
    qDebug("Enter RfbHandler::slotFinishHandler() ...");
    emit signalHandlerStoped();
    // Timers of a thread that ends are not kept for its next start.
    stopSetUpTimers();
    mRefusalTimer->stop();
    if (mXmppClient) {
        const QString peer = mXmppClient->peerJid();
        if (!peer.isEmpty())
            mXmppClient->extension()->stopChannelConnection(peer);
        mXmppClient->disconnect(this);
        mXmppClient->extension()->disconnect(this);
        mTransport.attach(nullptr);
        // Signs out and unloads the plug-in, which stops "webrtc_helper_thread".
        mXmppClient.reset();
    }
    mEngine->resetSession();
    mChannelRequested = false;
    mChannelOpen = false;
    mServerInitDone = false;
    qDebug("Exit RfbHandler::slotFinishHandler() ...");
}

// ------------------------------------------------------------------ sign-in

bool RfbHandler::slotConnectToServer(const QString &kvrJid, const QString &token, const QString &turnCredential,
                                     const settings::XmppOptions &xmppOptions)
{
    KvrLink::ServerPart link;
    if (!KvrLink::parseServerPart(kvrJid, &link)) {
        mAgentJid.clear();
        emit signalConnectionError(tr("kvr url is not valid"));
        return false;
    }
    qDebug("token: '%s', company: '%s', domain: '%s'", "***", qPrintable(logging::LogExcerpt::of(link.company)),
           qPrintable(logging::LogExcerpt::of(link.domain)));

    if (!mXmppClient) {
        qWarning("Error: unexpected call for uninitialized mXmppClient. Fn: slotConnectToServer");
        return false;
    }
    if (mXmppClient->client()->isConnected()) {
        mXmppClient->extension()->stopChannelConnection(mXmppClient->peerJid());
        mXmppClient->client()->disconnectFromServer();
    }

    mAgentJid = link.agentJid;

    settings::ProxySettings proxy;
    settings::Configuration::loadUserSettingsNode(proxy);
    const XmppConnectionData data = connectionDataFor(link, token, xmppOptions, proxy);

    if (!turnCredential.isEmpty())
        mXmppClient->extension()->helper()->setTurnParams(turnCredential);

    connect(mXmppClient.get(), &XmppClient::xmppConnected, this, &RfbHandler::slotCheckClient, Qt::UniqueConnection);
    connect(mXmppClient.get(), &XmppClient::closeAll, this, &RfbHandler::signalCloseAll, Qt::UniqueConnection);

    // Options saved while no stream ran take effect with this connection.
    applyEncodingSettings();
    return mXmppClient->connectToServer(data);
}

XmppConnectionData RfbHandler::connectionDataFor(const KvrLink::ServerPart &link, const QString &token,
                                                const settings::XmppOptions &options,
                                                const settings::ProxyOptions &proxy)
{
    XmppConnectionData data;
    if (token.isEmpty()) {
        qWarning("use autogenerated token");
        data.resource = QStringLiteral("kestrel-") + QXmppUtils::generateStanzaHash(32);
    } else {
        data.resource = QStringLiteral("kestrel-") + token;
    }
    data.company = link.company;
    data.domain = link.domain;
    if (!proxy.enabled)
        data.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    else if (proxy.authEnabled)
        data.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, proxy.port, proxy.user, proxy.password);
    else
        data.proxy = QNetworkProxy(QNetworkProxy::HttpProxy, proxy.host, proxy.port);
    data.useDirectConnectionFallback = proxy.directFallback;
    data.host = options.host;
    data.port = options.port;
    data.password = options.password;
    data.tlsMode = options.tlsMode;
    return data;
}

void RfbHandler::slotCheckClient()
{
    if (!mXmppClient) {
        qWarning("Error: unexpected call for uninitialized mXmppClient. fn slotCheckClient");
        return;
    }
    // Once per sign-in: a reconnection of the library does not check again.
    disconnect(mXmppClient.get(), &XmppClient::xmppConnected, this, &RfbHandler::slotCheckClient);
    emit signalConnectionStateChanged(ConnectionState::Checking, QString());
    connect(mXmppClient.get(), &XmppClient::peerCheckSuccess, this, &RfbHandler::slotClientVerified,
            Qt::UniqueConnection);
    mXmppClient->extension()->helper()->sendPing(mAgentJid, mTimings.pingTimeout);
}

void RfbHandler::slotClientVerified(const QString &jid, XmppPingCheckResult status)
{
    qDebug("Client %s verification status: %s (%d)", qPrintable(PeerLogText::of(jid)), statusName(status), int(status));
    if (!mXmppClient) {
        qWarning("Error: unexpected call for uninitialized mXmppClient");
        return;
    }
    if (!XmppAddress::same(jid, QXmppUtils::jidToBareJid(mAgentJid)))
        return; // not the agent's result; it is still to come
    disconnect(mXmppClient.get(), &XmppClient::peerCheckSuccess, this, &RfbHandler::slotClientVerified);
    if (status == XmppPingCheckResult::PingOk) {
        startWebRtcConnection();
        return;
    }
    // Shown a moment after the check.
    mRefusal = status;
    mRefusalTimer->start(mTimings.refusalDelay);
}

void RfbHandler::reportRefusal()
{
    switch (mRefusal) {
    case XmppPingCheckResult::PingTimeout:
    case XmppPingCheckResult::XmppServiceUnavailable:
        emit signalConnectionStateChanged(ConnectionState::Error, tr("Device is offline or inaccessible"));
        break;
    case XmppPingCheckResult::AuthError:
        emit signalConnectionStateChanged(ConnectionState::Error_Auth,
                                          tr("Device rejected connection. Takeover again..."));
        break;
    case XmppPingCheckResult::BusyError:
        emit signalConnectionStateChanged(ConnectionState::Error_Busy,
                                          tr("Another viewer is already connected to target device"));
        break;
    case XmppPingCheckResult::AccessDenied:
        emit signalConnectionStateChanged(ConnectionState::Error_Deny, tr("Access denied"));
        break;
    default:
        emit signalConnectionStateChanged(ConnectionState::Error_UnexpectedResponse,
                                          tr("Target sent unexpected answer"));
        break;
    }
}

// ------------------------------------------------------------------ the data channel

void RfbHandler::startWebRtcConnection()
{
    if (!mXmppClient) {
        qWarning("Error: unexpected call for uninitialized mXmppClient. Fn: startWebRtcConnection");
        return;
    }
    WebRtcHelper *helper = mXmppClient->extension()->helper();
    if (helper->isChannelConnected(mXmppClient->peerJid(), mXmppClient->channelLabel()))
        return;
    if (!mXmppClient->client()->isConnected()) {
        emit signalConnectionStateChanged(ConnectionState::Error, tr("Not connected to XMPP server"));
        return;
    }
    emit signalConnectionStateChanged(ConnectionState::Connecting, tr("Establishing connection..."));
    mChannelRequested = true;
    mChannelDeadline->start(mTimings.channelDeadline);

    XmppClient *session = mXmppClient.get();
    connect(session, &XmppClient::channelConnected, this, &RfbHandler::slotChannelConnected, Qt::UniqueConnection);
    connect(session, &XmppClient::channelDisconnected, this, &RfbHandler::slotChannelDisconnected,
            Qt::UniqueConnection);
    connect(session, &XmppClient::channelPayloadReceivedRfbData, this, &RfbHandler::slotReceiveFromVncServer,
            Qt::UniqueConnection);
    connect(session, &XmppClient::statsNotify, this, &RfbHandler::slotStatsNotify, Qt::UniqueConnection);
    connect(session, &XmppClient::actionDataReceived, this, &RfbHandler::slotActionDataReceived,
            Qt::UniqueConnection);
    connect(session, &XmppClient::webRtcError, this, &RfbHandler::slotWebRtcError, Qt::UniqueConnection);

    session->setPeerJid(mAgentJid);
    helper->setPeer(session->peerJid());
    if (!session->extension()->startChannelConnection())
        failSetUp(QStringLiteral("the channel could not be started"), tr("Not connected to XMPP server"));
}

void RfbHandler::slotChannelConnected()
{
    if (!mXmppClient) {
        qWarning("Error: unexpected call for uninitialized mXmppClient. Fn: slotChannelConnected");
        return;
    }
    disconnect(mXmppClient.get(), &XmppClient::channelConnected, this, &RfbHandler::slotChannelConnected);
    mChannelDeadline->stop();
    mChannelOpen = true;
    mStatsGivenUp = false;
    mTransport.clearReceived();
    mEngine->clearInput();
    // The screen server's handshake is due from now on, streaming or not.
    mEngine->beginSession();
    mHandshakeCheck->start(mTimings.handshakeCheck);
    mStatsClock.start();
    mXmppClient->requestChannelStats();
    mXmppClient->extension()->helper()->startClientOnPeer(QHostAddress(QHostAddress::LocalHost), kScreenServerPort);
}

void RfbHandler::requestStats()
{
    if (mXmppClient && mChannelOpen)
        mXmppClient->requestChannelStats();
}

void RfbHandler::slotStatsNotify(const QJsonObject &stats)
{
    qDebug("DataChannel stats: %s", QJsonDocument(stats).toJson(QJsonDocument::Indented).constData());
    const ChannelVerdict verdict = judgeChannel(stats);
    if (!verdict.hasPair) {
        if (!mXmppClient) {
            qWarning("Error: unexpected call for uninitialized mXmppClient. Fn: slotStatsNotify");
            return;
        }
        if (!mChannelOpen || mStatsGivenUp)
            return; // nothing is asked any more
        if (mStatsClock.elapsed() >= mTimings.statsDeadline) {
            // Statistics are for the status only: a channel that carries the
            // stream is not ended for want of them, and one that carries
            // nothing fails the set-up deadline.
            mStatsGivenUp = true;
            qWarning("No candidate pair in the channel statistics within %d ms; they are not asked for any more",
                     mTimings.statsDeadline);
            return;
        }
        mStatsRetry->start(mTimings.statsRetry);
        return;
    }
    if (mXmppClient)
        disconnect(mXmppClient.get(), &XmppClient::statsNotify, this, &RfbHandler::slotStatsNotify);
    mStatsRetry->stop();
    if (verdict.isGood()) {
        emit signalConnectionStateChanged(verdict.relay ? ConnectionState::Connected_Relay
                                                        : ConnectionState::Connected_P2P,
                                          tr("Starting SKV session..."));
        return;
    }
    qWarning().noquote() << QStringLiteral("Bad channel: active = %1, readable = %2, writable = %3")
                                .arg(int(verdict.active))
                                .arg(int(verdict.readable))
                                .arg(int(verdict.writable));
    emit signalConnectionStateChanged(ConnectionState::Error, QStringLiteral("Bad channel"));
}

RfbHandler::ChannelVerdict RfbHandler::judgeChannel(const QJsonObject &stats)
{
    ChannelVerdict verdict;
    const QJsonValue pairValue = stats.value(QStringLiteral("googCandidatePair"));
    if (pairValue.isUndefined())
        return verdict;
    verdict.hasPair = true;
    // Flags of another type count as false, candidate types of another type as empty.
    const QJsonObject pair = pairValue.toObject();
    verdict.active = pair.value(QStringLiteral("googActiveConnection")).toBool();
    verdict.readable = pair.value(QStringLiteral("googReadable")).toBool();
    verdict.writable = pair.value(QStringLiteral("googWritable")).toBool();
    const QString remoteType = pair.value(QStringLiteral("googRemoteCandidateType")).toString();
    const QString localType = pair.value(QStringLiteral("googLocalCandidateType")).toString();
    verdict.relay = remoteType == QLatin1String("relay") || localType == QLatin1String("relay");
    return verdict;
}

void RfbHandler::slotChannelDisconnected()
{
    disconnectChannelSignals();
    mStatsRetry->stop();
    const bool wasOpen = mChannelOpen;
    mChannelOpen = false;
    if (!mServerInitDone) {
        // Before the screen server has spoken nothing can be resumed: a new attempt.
        failSetUp(wasOpen ? QStringLiteral("the channel closed before the screen server answered")
                          : QStringLiteral("the channel closed while it was being opened"),
                  tr("The connection to the device was closed"));
        return;
    }
    // What the channel brought whole is still decoded; then the engine asks
    // for the reconnection.
    mTransport.channelLost();
}

void RfbHandler::onChannelClosed(const QString &jid)
{
    Q_UNUSED(jid)
    // The plug-in gave up the peer while the channel was being opened.
    if (mChannelRequested && !mChannelOpen && !mServerInitDone)
        failSetUp(QStringLiteral("the WebRTC engine closed the peer"), tr("The connection to the device was closed"));
}

void RfbHandler::onServerInit()
{
    mServerInitDone = true;
    mHandshakeCheck->stop();
}

void RfbHandler::onChannelDeadline()
{
    failSetUp(QStringLiteral("no channel within %1 ms").arg(mTimings.channelDeadline),
              tr("The device did not open the connection in time"));
}

void RfbHandler::checkHandshake()
{
    if (mServerInitDone || mEngine->hasFailed()) {
        mHandshakeCheck->stop();
        return;
    }
    const RfbState state = mEngine->state();
    {
        // The set-up reports this failure itself, as an error state: the
        // engine's own call for a reconnection is not passed on.
        const QSignalBlocker quiet(mEngine);
        mEngine->slotCheckServerTimeout();
    }
    if (mEngine->hasFailed())
        failSetUp(QStringLiteral("the screen server did not complete its handshake (state %1)")
                      .arg(RfbEngine::stateName(state)),
                  tr("The device's screen did not answer"));
}

void RfbHandler::failSetUp(const QString &what, const QString &message)
{
    stopSetUpTimers();
    if (mSetUpFailed)
        return;
    mSetUpFailed = true;
    qWarning("Session set-up failed: %s", qPrintable(what));
    emit signalConnectionStateChanged(ConnectionState::Error, message);
}

void RfbHandler::stopSetUpTimers()
{
    mChannelDeadline->stop();
    mHandshakeCheck->stop();
    mStatsRetry->stop();
}

void RfbHandler::disconnectChannelSignals()
{
    if (!mXmppClient)
        return;
    XmppClient *session = mXmppClient.get();
    disconnect(session, &XmppClient::webRtcError, this, &RfbHandler::slotWebRtcError);
    disconnect(session, &XmppClient::channelPayloadReceivedRfbData, this, &RfbHandler::slotReceiveFromVncServer);
    disconnect(session, &XmppClient::channelDisconnected, this, &RfbHandler::slotChannelDisconnected);
    disconnect(session, &XmppClient::actionDataReceived, this, &RfbHandler::slotActionDataReceived);
}

void RfbHandler::slotWebRtcError(const QString &error)
{
    qDebug().noquote() << "WebRtcError: " << PeerLogText::of(error);
    // The error state starts a new attempt: nothing of this one is waited for.
    stopSetUpTimers();
    mSetUpFailed = true;
    if (error == QLatin1String("peer_is_busy")) {
        emit signalConnectionStateChanged(ConnectionState::Error_Busy,
                                          tr("Another viewer is already connected to target device"));
    } else if (error == QLatin1String("skv_socket_error")) {
        emit signalConnectionStateChanged(ConnectionState::Error_Skv, tr("Skv server connection error"));
    } else {
        emit signalConnectionStateChanged(ConnectionState::Error, tr("Error: %1").arg(error));
    }
}

// ------------------------------------------------------------------ curtain and user name

void RfbHandler::slotCurtainModeActivate(bool activate)
{
    if (!mXmppClient)
        return;
    mXmppClient->extension()->helper()->sendActionData(mXmppClient->peerJid(),
                                                       CurtainReply::request(activate, mOrvoUserName));
}

void RfbHandler::slotActionDataReceived(const QString &jid, const QJsonObject &data)
{
    // The signalling layer passes actions from the agent only.
    Q_UNUSED(jid)
    CurtainReply reply;
    if (CurtainReply::parse(data, &reply))
        emit signalCurtainModeActivated(reply.activate, int(reply.result));
}

void RfbHandler::slotOrvoUserNameChanged(const QString &userName)
{
    mOrvoUserName = userName;
    // Without a session object the name is handed over when the thread starts.
    if (mXmppClient)
        mXmppClient->slotOrvoUserNameChanged(userName);
}

// ------------------------------------------------------------------ the protocol engine

void RfbHandler::slotSetPseudoEncoding(SkvViewer::RfbPseudoEncoding enc)
{
    Q_UNUSED(enc)
}

void RfbHandler::slotReceiveFromVncServer(const QByteArray &data)
{
    // To the engine as it has room; the rest waits in the transport.
    mTransport.receive(data);
}

void RfbHandler::slotSendMessageToVncServer(const QByteArray &data)
{
    // Input before the stream runs (or after its channel went) would land in
    // the middle of a handshake.
    if (!mEngine->canTalkToServer()) {
        qDebug("Client message of %d bytes dropped in state %s", int(data.size()),
               qPrintable(RfbEngine::stateName(mEngine->state())));
        return;
    }
    mEngine->slotSendMessageToVncServer(data);
}

void RfbHandler::applyEncodingSettings()
{
    mEngine->setEncodingOptions(loadEncodingOptions());
}

void RfbHandler::slotUpdateEncoderOptions()
{
    applyEncodingSettings();
    if (mEngine->canTalkToServer())
        mEngine->slotUpdateEncoderOptions();
}

void RfbHandler::slotUpdatePixelFormat()
{
    applyEncodingSettings();
    mEngine->slotUpdatePixelFormat();
}

void RfbHandler::slotConnectionStateChanged(SkvViewer::ConnectionState state, const QString &userMessage)
{
    Q_UNUSED(state)
    Q_UNUSED(userMessage)
}

} // namespace SkvViewer
