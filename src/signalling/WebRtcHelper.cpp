#include "signalling/WebRtcHelper.h"
#include "settings/ProductIdentity.h"

#include "signalling/AgentToken.h"
#include "signalling/ChannelCodec.h"
#include "signalling/RfbPacket.h"
#include "signalling/SignalKeys.h"
#include "signalling/TurnParams.h"
#include "signalling/WebRtcPluginInterface.h"
#include "signalling/XmppAddress.h"
#include "settings/Configuration.h"
#include "settings/DebugSettings.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>
#include <QVersionNumber>

#include <QXmppUtils.h>

namespace {

const char kPluginFile[] = "webrtc-plugin";
const char kPluginObjectName[] = "WebrtcPlugin";
const char kChannelParam[] = "CHANNEL_PARAM";
const char kChannelLabel[] = "CHANNEL_LABEL";
const char kReconnecting[] = "RECONNECTING";
constexpr int kStarDelayMs = 1500;
constexpr int kStarPauseMs = 1000;
constexpr int kProxyRetryMs = 300;
constexpr int kProxyReconnectMs = 100;

QString gPluginFileOverride;

// The agent's address carries the link's token in its local part: tokens
// never reach the log.
QString redacted(const QString &text)
{
    return AgentToken::redacted(text);
}

QString compactJson(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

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

QString bareOf(const QString &jid)
{
    return QXmppUtils::jidToBareJid(jid);
}

} // namespace

WebRtcHelper::WebRtcHelper(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<ProtocolVersion>("ProtocolVersion");
    qRegisterMetaType<XmppPingCheckResult>("XmppPingCheckResult");
    qRegisterMetaType<WebRtcLoggingData>("WebRtcLoggingData");
    qRegisterMetaType<DataSourceType>("DataSourceType");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<RtcIq>("RtcIq");
    mThread.setObjectName(QStringLiteral("webrtc_helper_thread"));
    setProtocolVersion(kProtocolRaw);
    qDebug("WebRTC channel mode: Initiator");
    mChannelMode = Initiator;
    connect(&mThread, &QThread::started, this, &WebRtcHelper::onThreadStarted);
    connect(&mThread, &QThread::finished, this, &WebRtcHelper::onThreadFinished);
}

WebRtcHelper::~WebRtcHelper()
{
    stopThreadAndUnloadPlugin();
}

QString WebRtcHelper::pluginFileName()
{
    if (!gPluginFileOverride.isEmpty())
        return gPluginFileOverride;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kPluginFile));
}

void WebRtcHelper::setPluginFileNameForTesting(const QString &fileName)
{
    gPluginFileOverride = fileName;
}

// ---------------------------------------------------------------------------
// Thread, loading and teardown

void WebRtcHelper::startThreadAndWaitForPlugin()
{
    QMutexLocker locker(&mLoadMutex);
    if (mThread.isRunning())
        return;
    qDebug("WebRtcHelper thread starting...");
    // Moved first, so that onThreadStarted runs on the helper's thread.
    moveToThread(&mThread);
    mThread.start(QThread::currentThread()->priority());
    while (!mLoadDone)
        mLoadCondition.wait(&mLoadMutex);
}

void WebRtcHelper::onThreadStarted()
{
    qDebug("WebRtcHelper thread started");
    if (!mPlugin && !loadPlugin() && !mPluginInUseElsewhere)
        emit error(QStringLiteral("plugin_error"));
    QMutexLocker locker(&mLoadMutex);
    mLoadDone = true;
    mLoadCondition.wakeAll();
}

void WebRtcHelper::onThreadFinished()
{
    qDebug("WebRtcHelper thread stopped");
    disconnect();
}

bool WebRtcHelper::loadPlugin()
{
    if (mPlugin && mPluginLoader.isLoaded())
        return true;
    mPluginLoader.setFileName(pluginFileName());
    const QJsonValue iid = mPluginLoader.metaData().value(QStringLiteral("IID"));
    if (iid.isUndefined()) {
        qWarning("Plugin not found");
        return false;
    }
    if (iid.toString() != QLatin1String(WebRtcPluginInterface_iid)) {
        qWarning("Incompatible plugin IID: %s", qPrintable(iid.toString()));
        return false;
    }
    QObject *object = mPluginLoader.instance();
    if (!object) {
        qWarning("Error loading plugin: %s", qPrintable(mPluginLoader.errorString()));
        return false;
    }
    if (object->thread() != QThread::currentThread()) {
        // The file gives one object per process; another session drives it
        // on its own thread. Nothing here may touch it.
        qCritical("The WebRTC plug-in is in use by another session; this one runs without it");
        mPluginInUseElsewhere = true;
        mPluginLoader.unload();
        return false;
    }
    object->setObjectName(QLatin1String(kPluginObjectName));
    // Bound by name: the plug-in's signals reach the on_WebrtcPlugin_ slots.
    object->setParent(this);
    QMetaObject::connectSlotsByName(this);
    object->setParent(nullptr);
    mPluginObject = object;
    auto *plugin = qobject_cast<WebRtcPluginInterface *>(object);
    if (!plugin) {
        qWarning("Casting plugin type to interface failed.");
        releasePluginObject();
        mPluginLoader.unload();
        return false;
    }
    mPlugin = plugin;
    qDebug("Loaded: %s", WebRtcPluginInterface_iid);
    mPlugin->setLogging(mLoggingData.enabled, mLoggingData.level);
    mPlugin->init();
    if (!mTurnParams.isEmpty())
        setTurnParams(mTurnParams);
    return true;
}

void WebRtcHelper::releasePluginObject()
{
    mPlugin = nullptr;
    if (mPluginObject) {
        mPluginObject->disconnect(this);
        delete mPluginObject.data();
    }
    mPluginObject = nullptr;
}

void WebRtcHelper::teardownPlugin()
{
    // Runs on the helper's thread, where the plug-in object lives.
    mStopping = true;
    if (mPlugin) {
        mPlugin->shutdown();
        mPlugin->setLogging(false, 5);
    }
    releasePluginObject();
    for (QTcpSocket *socket : qAsConst(mProxies)) {
        socket->disconnect(this);
        socket->abort();
        delete socket;
    }
    mProxies.clear();
}

void WebRtcHelper::stopThreadAndUnloadPlugin()
{
    if (mThread.isRunning()) {
        if (QThread::currentThread() == &mThread)
            teardownPlugin();
        else if (!mStopping)
            QMetaObject::invokeMethod(this, "teardownPlugin", Qt::BlockingQueuedConnection);
        mStopping = true;
        qDebug("WebRtcHelper thread is stopping...");
        mThread.quit();
        if (QThread::currentThread() != &mThread)
            mThread.wait();
    } else {
        // The thread never ran or has ended: nothing else uses the object now.
        mStopping = true;
        releasePluginObject();
    }
    if (mPluginLoader.isLoaded() && QThread::currentThread() != &mThread)
        mPluginLoader.unload();
}

bool WebRtcHelper::onHelperThread() const
{
    return QThread::currentThread() == thread();
}

bool WebRtcHelper::canBlockOnHelper(const char *operation) const
{
    if (mThread.isRunning() && !mStopping)
        return true;
    qWarning("WebRtcHelper::%s: the helper thread is not running, call dropped", operation);
    return false;
}

// ---------------------------------------------------------------------------
// Settings

void WebRtcHelper::setLoggingData(const WebRtcLoggingData &data)
{
    if (!onHelperThread()) {
        if (canBlockOnHelper("setLoggingData"))
            QMetaObject::invokeMethod(this, "setLoggingData", Qt::BlockingQueuedConnection, Q_ARG(WebRtcLoggingData, data));
        return;
    }
    mLoggingData = data;
}

void WebRtcHelper::setProtocolVersion(ProtocolVersion version)
{
    if (!onHelperThread()) {
        if (canBlockOnHelper("setProtocolVersion"))
            QMetaObject::invokeMethod(this, "setProtocolVersion", Qt::BlockingQueuedConnection, Q_ARG(ProtocolVersion, version));
        return;
    }
    if (version > kMaxProtocolVersion) {
        qCritical("WebRTC: invalid protocol version (%u)", unsigned(version));
        return;
    }
    mProtocolVersion = version;
    qDebug("WebRTC ProtocolVersion: %u", unsigned(version));
}

void WebRtcHelper::setChannelMode(int mode)
{
    if (!onHelperThread()) {
        if (canBlockOnHelper("setChannelMode"))
            QMetaObject::invokeMethod(this, "setChannelMode", Qt::BlockingQueuedConnection, Q_ARG(int, mode));
        return;
    }
    if (mode == Initiator || mode == Proxy)
        mChannelMode = mode;
}

void WebRtcHelper::setPeer(const QString &pair_jid)
{
    if (!onHelperThread()) {
        if (canBlockOnHelper("setPeer"))
            QMetaObject::invokeMethod(this, "setPeer", Qt::BlockingQueuedConnection, Q_ARG(QString, pair_jid));
        return;
    }
    if (knownPeer(pair_jid).isEmpty())
        mPeers.append(pair_jid);
}

bool WebRtcHelper::setUser(const QString &user_jid)
{
    if (!onHelperThread()) {
        bool result = false;
        if (canBlockOnHelper("setUser"))
            QMetaObject::invokeMethod(this, "setUser", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result), Q_ARG(QString, user_jid));
        return result;
    }
    mUserJid = user_jid;
    return !mUserJid.isEmpty();
}

QString WebRtcHelper::getUser()
{
    if (!onHelperThread()) {
        QString result;
        if (canBlockOnHelper("getUser"))
            QMetaObject::invokeMethod(this, "getUser", Qt::BlockingQueuedConnection, Q_RETURN_ARG(QString, result));
        return result;
    }
    return mUserJid;
}

bool WebRtcHelper::setUserName(const QString &user_name)
{
    if (!onHelperThread()) {
        bool result = false;
        if (canBlockOnHelper("setUserName"))
            QMetaObject::invokeMethod(this, "setUserName", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result), Q_ARG(QString, user_name));
        return result;
    }
    mUserName = user_name;
    return !mUserName.isEmpty();
}

void WebRtcHelper::setChannelEnabled(bool enabled)
{
    if (!onHelperThread()) {
        if (canBlockOnHelper("setChannelEnabled"))
            QMetaObject::invokeMethod(this, "setChannelEnabled", Qt::BlockingQueuedConnection, Q_ARG(bool, enabled));
        return;
    }
    mChannelEnabled = enabled;
    qDebug("%s", enabled ? " VNC channel ENABLED" : " VNC channel DISABLED");
}

void WebRtcHelper::setTurnParams(const QString &turn_params)
{
    // Without an engine nothing is stored, so the text is not applied later.
    if (!mPlugin)
        return;
    if (!onHelperThread()) {
        if (canBlockOnHelper("setTurnParams"))
            QMetaObject::invokeMethod(this, "setTurnParams", Qt::BlockingQueuedConnection, Q_ARG(QString, turn_params));
        return;
    }
    if (!mPlugin)
        return;
    mTurnParams = turn_params;
    mPlugin->clearIceServers();
    QStringList stunServers;
    QList<TurnParams::TurnServer> turnServers;
    TurnParams::parse(turn_params, &stunServers, &turnServers);
    for (const QString &url : qAsConst(stunServers))
        mPlugin->addStunServer(url);
    for (const TurnParams::TurnServer &server : qAsConst(turnServers))
        mPlugin->addTurnServer(server.url, server.user, server.password);
}

bool WebRtcHelper::buildIceServerUrls(QStringList *urls) const
{
    urls->clear();
    if (mTurnParams.isEmpty())
        return false;
    *urls = TurnParams::iceServerUrls(mTurnParams);
    return true;
}

// ---------------------------------------------------------------------------
// Channel queries and data

bool WebRtcHelper::isChannelConnected(const QString &peer_jid, const QString &label)
{
    if (!onHelperThread()) {
        bool result = false;
        if (canBlockOnHelper("isChannelConnected"))
            QMetaObject::invokeMethod(this, "isChannelConnected", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(QString, peer_jid), Q_ARG(QString, label));
        return result;
    }
    return mPlugin && mPlugin->isChannelConnected(peer_jid, label);
}

bool WebRtcHelper::isChannelBusy(const QString &peer_jid)
{
    if (!onHelperThread()) {
        bool result = false;
        if (canBlockOnHelper("isChannelBusy"))
            QMetaObject::invokeMethod(this, "isChannelBusy", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(QString, peer_jid));
        return result;
    }
    if (!mChannelEnabled)
        return true;
    return mPlugin && mPlugin->isChannelBusy(peer_jid);
}

void WebRtcHelper::getStats(const QString &peer_jid)
{
    if (!onHelperThread()) {
        QMetaObject::invokeMethod(this, "getStats", Qt::QueuedConnection, Q_ARG(QString, peer_jid));
        return;
    }
    if (mPlugin)
        mPlugin->getStats(peer_jid);
}

quint64 WebRtcHelper::channelBufferedAmount(const QString &peer_jid, const QString &label)
{
    if (!onHelperThread()) {
        quint64 result = 0;
        if (canBlockOnHelper("channelBufferedAmount"))
            QMetaObject::invokeMethod(this, "channelBufferedAmount", Qt::BlockingQueuedConnection, Q_RETURN_ARG(quint64, result),
                                      Q_ARG(QString, peer_jid), Q_ARG(QString, label));
        return result;
    }
    return mPlugin ? mPlugin->bufferedAmount(peer_jid, label) : 0;
}

bool WebRtcHelper::sendChannelPayload(const QString &peer_jid, const QString &label, const QByteArray &payload,
                                      DataSourceType srcType)
{
    if (!mPlugin)
        return false;
    if (!onHelperThread()) {
        bool result = false;
        if (canBlockOnHelper("sendChannelPayload"))
            QMetaObject::invokeMethod(this, "sendChannelPayload", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(QString, peer_jid), Q_ARG(QString, label), Q_ARG(QByteArray, payload),
                                      Q_ARG(DataSourceType, srcType));
        return result;
    }
    QByteArray message;
    if (!mPlugin || !wuqchannel::ChannelCodec::encode(mProtocolVersion, srcType, payload, &message))
        return false;
    return mPlugin->sendData(peer_jid, label, message);
}

bool WebRtcHelper::sendChannelPacket(const QString &peer_jid, const QString &label, const QByteArray &buffer)
{
    if (!onHelperThread()) {
        bool result = false;
        if (canBlockOnHelper("sendChannelPacket"))
            QMetaObject::invokeMethod(this, "sendChannelPacket", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(QString, peer_jid), Q_ARG(QString, label), Q_ARG(QByteArray, buffer));
        return result;
    }
    return mPlugin && mPlugin->sendData(peer_jid, label, buffer);
}

void WebRtcHelper::viewerDataChannelPayloadReceived(const QByteArray &payload)
{
    QByteArray rfb;
    if (wuqchannel::ChannelCodec::decode(mProtocolVersion, payload, &rfb))
        emit channelPayloadReceivedRfbData(rfb);
}

// ---------------------------------------------------------------------------
// Peers and addresses

QString WebRtcHelper::knownPeer(const QString &jid) const
{
    for (const QString &peer : mPeers) {
        if (XmppAddress::same(peer, jid))
            return peer;
    }
    return QString();
}

QString WebRtcHelper::firstPeer() const
{
    return mPeers.isEmpty() ? QString() : mPeers.first();
}

QString WebRtcHelper::pendingPingKey(const QString &jid) const
{
    for (auto it = mPendingPings.cbegin(); it != mPendingPings.cend(); ++it) {
        if (XmppAddress::sameBare(it.key(), jid))
            return it.key();
    }
    return QString();
}

bool WebRtcHelper::isAgentAddress(const QString &jid) const
{
    return !knownPeer(jid).isEmpty() || !pendingPingKey(jid).isEmpty();
}

QString WebRtcHelper::localUserPart() const
{
    return QXmppUtils::jidToUser(mUserJid);
}

void WebRtcHelper::closePeer(const QString &peer)
{
    if (mPlugin)
        mPlugin->closePeer(peer);
    const QString known = knownPeer(peer);
    if (!known.isEmpty())
        mPeers.removeAll(known);
    emit channelClosed(peer);
}

// ---------------------------------------------------------------------------
// Commands

void WebRtcHelper::sendRtcCommand(const QString &peer, const QString &command, const QString &body)
{
    RtcIq iq(QXmppIq::Get);
    iq.setTo(peer);
    iq.setFrom(mUserJid);
    iq.setCommand(command);
    iq.setBody(body);
    emit sendRtcMessage(iq);
}

void WebRtcHelper::sendReply(const RtcIq &request, const QString &command, QXmppIq::Type type, const QString &body)
{
    RtcIq iq(type);
    iq.setTo(request.from());
    iq.setFrom(request.to());
    iq.setId(request.id());
    iq.setCommand(command);
    iq.setBody(body);
    emit sendRtcMessage(iq);
}

void WebRtcHelper::replyRefusal(const RtcIq &request, const QString &command)
{
    const QJsonDocument body = QJsonDocument::fromJson(request.body().toUtf8());
    const bool knowsVersion = body.isObject() && body.object().contains(QStringLiteral("kvr_protocol_version"));
    sendReply(request, command, knowsVersion ? QXmppIq::Result : QXmppIq::Error, QString());
}

bool WebRtcHelper::checkPeerAllowed(const RtcIq &request)
{
    if (request.type() == QXmppIq::Error && request.error().type() == QXmppStanza::Error::Cancel)
        return false;
    if (mPeers.isEmpty()) {
        replyRefusal(request, QStringLiteral("autherr"));
        return false;
    }
    if (knownPeer(request.from()).isEmpty()) {
        replyRefusal(request, QStringLiteral("busy"));
        return false;
    }
    return true;
}

void WebRtcHelper::onRtcMessage(const RtcIq &iq)
{
    const QString command = iq.command();
    const QString sender = iq.from();
    // "cred" carries TURN credentials: never logged.
    const QString shownBody = command == QLatin1String("cred") ? QStringLiteral("***") : iq.body();
    qDebug().noquote().nospace() << "cmd:" << command << " m_peer_jid:" << redacted(sender) << " type:" << typeName(iq.type())
                                 << " body:" << redacted(shownBody);

    // Commands that act on the session are taken from the agent only.
    auto fromAgent = [&]() {
        if (isAgentAddress(sender))
            return true;
        qWarning("Ignoring the command %s from a stranger: %s", qPrintable(command), qPrintable(redacted(sender)));
        return false;
    };

    if (command == QLatin1String("ping")) {
        if (!knownPeer(sender).isEmpty())
            sendReply(iq, QStringLiteral("pong"), QXmppIq::Result, QString());
        else
            replyRefusal(iq, QStringLiteral("ping"));
    } else if (command == QLatin1String("pong")) {
        // Only the answer to a ping of ours tells the agent's version.
        if (!pendingPingKey(sender).isEmpty()) {
            QJsonParseError parseError;
            const QJsonDocument body = QJsonDocument::fromJson(iq.body().toUtf8(), &parseError);
            if (parseError.error == QJsonParseError::NoError && body.isObject())
                applyAgentVersion(body.object());
        }
        onPingReplyReceived(sender);
    } else if (command == QLatin1String("usr")) {
        // Sent by the viewer only.
    } else if (command == QLatin1String("cred")) {
        if (!fromAgent())
            return;
        QJsonParseError parseError;
        const QJsonDocument config = QJsonDocument::fromJson(iq.body().toUtf8(), &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            replyRefusal(iq, QStringLiteral("cred"));
            return;
        }
        if (mPlugin)
            mPlugin->setConfiguration(config);
    } else if (command == QLatin1String("sett")) {
        replyRefusal(iq, QStringLiteral("sett"));
    } else if (command == QLatin1String("sdp2")) {
        if (!checkPeerAllowed(iq) || !mPlugin)
            return;
        const QString peer = knownPeer(sender);
        if (!mPlugin->handleOffer(peer, iq.body(), QJsonObject()))
            closePeer(peer);
    } else if (command == QLatin1String("sdp3")) {
        if (mChannelMode != Initiator) {
            replyRefusal(iq, QStringLiteral("sdp3"));
            return;
        }
        const QString peer = knownPeer(sender);
        if (peer.isEmpty()) {
            qWarning("Ignoring an answer from a stranger: %s", qPrintable(redacted(sender)));
            return;
        }
        if (mPlugin && !mPlugin->handleAnswer(peer, iq.body()))
            closePeer(peer);
    } else if (command == QLatin1String("ice_cand")) {
        const QString peer = knownPeer(sender);
        if (peer.isEmpty()) {
            qWarning("Ignoring a candidate from a stranger: %s", qPrintable(redacted(sender)));
            return;
        }
        if (mPlugin)
            mPlugin->addIceCandidate(peer, iq.body());
    } else if (command == QLatin1String("star")) {
        if (!checkPeerAllowed(iq))
            return;
        const QString peer = knownPeer(sender);
        const QString body = iq.body();
        // The agent expects a moment between the request and the bridge step.
        QTimer::singleShot(kStarPauseMs, this, [this, peer, body] { runStar(peer, body); });
    } else if (command == QLatin1String("stop")) {
        if (fromAgent())
            emit closeAll();
    } else if (command == QLatin1String("action")) {
        if (!fromAgent())
            return;
        QJsonObject data = QJsonDocument::fromJson(iq.body().toUtf8()).object();
        data.insert(QLatin1String(SignalKeys::kActionId), iq.id());
        emit actionDataReceived(sender, data);
    } else if (command == QLatin1String("busy")) {
        if (!fromAgent())
            return;
        emit error(QStringLiteral("peer_is_busy"));
        stopChannelConnection(sender);
    } else if (command == QLatin1String("skv_socket_error")) {
        if (!fromAgent())
            return;
        qDebug("connection error with Skv server");
        emit error(QStringLiteral("skv_socket_error"));
    } else if (command == QLatin1String("test_xmpp")) {
        qDebug("test_xmpp message");
    } else {
        qWarning("%s", qPrintable(QStringLiteral("Unknwown commad:") + command));
    }
}

bool WebRtcHelper::handleRtcAnswer(const QString &stanzaId, const RtcIq &iq)
{
    if (!onHelperThread()) {
        bool result = false;
        if (canBlockOnHelper("handleRtcAnswer"))
            QMetaObject::invokeMethod(this, "handleRtcAnswer", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, result),
                                      Q_ARG(QString, stanzaId), Q_ARG(RtcIq, iq));
        return result;
    }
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
    if (command == QLatin1String("autherr")) {
        result = XmppPingCheckResult::AuthError;
    } else if (command == QLatin1String("busy")) {
        result = XmppPingCheckResult::BusyError;
    } else if (command == QLatin1String("deny")) {
        result = XmppPingCheckResult::AccessDenied;
    } else if (iq.type() == QXmppIq::Error) {
        const QXmppStanza::Error::Condition condition = iq.error().condition();
        if (condition == QXmppStanza::Error::ServiceUnavailable) {
            qWarning("%s", qPrintable(QStringLiteral("ServiceUnavailable from jid:") + redacted(jid)));
            result = XmppPingCheckResult::XmppServiceUnavailable;
        } else {
            qWarning().noquote().nospace() << "Unknown Xmpp error answer. Command  '" << command
                                           << " condition: " << int(condition);
            qWarning().noquote().nospace() << "body: " << redacted(iq.body()) << " ";
            result = XmppPingCheckResult::AnyErrorAnswer;
        }
    } else {
        return false;
    }
    // One peer check gives one result: a consumed answer ends the check, so
    // its time-out reports nothing later.
    mPendingPings.remove(jid);
    emit pingError(jid, result);
    return true;
}

void WebRtcHelper::sendPing(const QString &peer_jid, int timeout)
{
    if (!onHelperThread()) {
        QMetaObject::invokeMethod(this, "sendPing", Qt::QueuedConnection, Q_ARG(QString, peer_jid), Q_ARG(int, timeout));
        return;
    }
    const QString bare = bareOf(peer_jid);
    QTimer::singleShot(timeout, this, [this, bare] { pingTimeoutFunctor(bare); });

    const QJsonObject ping{
        {QStringLiteral("max_proto"), int(kMaxProtocolVersion)},
        {QStringLiteral("cur_proto"), int(mProtocolVersion)},
        {QLatin1String(SignalKeys::kKvrProtocolVer), QLatin1String(SignalKeys::kProtocolVersion)},
        {QLatin1String(SignalKeys::kVer), QLatin1String(ProductIdentity::kVersion)},
        {QLatin1String(SignalKeys::kOrvoUser), mUserName},
        {QLatin1String(SignalKeys::kHost), QHostInfo::localHostName().toLower()},
    };
    RtcIq iq(QXmppIq::Get);
    iq.setTo(peer_jid);
    iq.setFrom(mUserJid);
    iq.setCommand(QStringLiteral("ping"));
    iq.setBody(compactJson(ping));
    const QString older = pendingPingKey(bare);
    if (!older.isEmpty())
        mPendingPings.remove(older);
    mPendingPings.insert(bare, iq.id());
    emit sendRtcMessage(iq);
}

void WebRtcHelper::pingTimeoutFunctor(const QString &bare)
{
    const QString key = pendingPingKey(bare);
    if (key.isEmpty())
        return;
    mPendingPings.remove(key);
    emit pingTimeout(key, XmppPingCheckResult::PingTimeout);
}

void WebRtcHelper::onPingReplyReceived(const QString &peer_jid)
{
    qDebug("WebRtcHelper::onPingReplyReceived");
    const QString key = pendingPingKey(peer_jid);
    if (key.isEmpty()) {
        qWarning("%s", qPrintable(QStringLiteral("Unexpected pong reply from ") + redacted(peer_jid)));
        return;
    }
    mPendingPings.remove(key);
    emit pingReplyReceived(key, XmppPingCheckResult::PingOk);
}

void WebRtcHelper::applyAgentVersion(const QJsonObject &pong)
{
    // Dotted numbers compared segment by segment: 6.5 is below 6.42.
    const QVersionNumber version = QVersionNumber::fromString(pong.value(QLatin1String(SignalKeys::kVer)).toString());
    const QVersionNumber starDelayBelow(SignalKeys::kStarDelayBelowMajor, SignalKeys::kStarDelayBelowMinor);
    const QVersionNumber noUsrFrom(SignalKeys::kNoUsrFromMajor, SignalKeys::kNoUsrFromMinor);
    mNeedsStarDelay = version < starDelayBelow;
    if (mNeedsStarDelay)
        qDebug("Agent needs delay for star command");
    mUsrRemoved = !version.isNull() && version >= noUsrFrom;
    if (mUsrRemoved)
        qDebug("Agent has usr command removed");
}

void WebRtcHelper::startChannelConnection()
{
    if (!onHelperThread()) {
        if (canBlockOnHelper("startChannelConnection"))
            QMetaObject::invokeMethod(this, "startChannelConnection", Qt::BlockingQueuedConnection);
        return;
    }
    if (mPeers.isEmpty())
        return;
    const QString peer = firstPeer();
    if (!mUsrRemoved)
        sendRtcCommand(peer, QStringLiteral("usr"), mUserName);

    QStringList urls;
    QJsonObject ice;
    if (buildIceServerUrls(&urls))
        ice.insert(QStringLiteral("ice_servers"), QJsonArray::fromStringList(urls));
    if (mPlugin)
        mPlugin->setConfiguration(QJsonDocument(ice));
    sendRtcCommand(peer, QStringLiteral("cred"), compactJson(ice));

    settings::DebugSettings debug;
    settings::Configuration::loadUserSettingsNode(debug);
    const QJsonObject sett{
        {QStringLiteral("webrtc_log_enabled"), debug.enabled},
        {QStringLiteral("webrtc_log_level"), debug.webRtcLogLevel},
    };
    sendRtcCommand(peer, QStringLiteral("sett"), compactJson(sett));

    if (!mPlugin)
        return;
    mPlugin->createPeer(peer, localUserPart());
    if (!mPlugin->connectPeer(peer))
        closePeer(peer);
}

void WebRtcHelper::stopChannelConnection(const QString &peer_jid)
{
    if (!onHelperThread()) {
        if (canBlockOnHelper("stopChannelConnection"))
            QMetaObject::invokeMethod(this, "stopChannelConnection", Qt::BlockingQueuedConnection, Q_ARG(QString, peer_jid));
        return;
    }
    const RtcIq stop = prepareStop(peer_jid);
    if (!stop.command().isEmpty())
        emit sendRtcMessage(stop);
}

RtcIq WebRtcHelper::prepareStop(const QString &peer_jid)
{
    if (!onHelperThread()) {
        RtcIq result;
        result.setCommand(QString());
        if (canBlockOnHelper("prepareStop"))
            QMetaObject::invokeMethod(this, "prepareStop", Qt::BlockingQueuedConnection, Q_RETURN_ARG(RtcIq, result),
                                      Q_ARG(QString, peer_jid));
        return result;
    }
    qDebug("stopChannelConnection: %s", qPrintable(redacted(peer_jid)));
    const QString peer = knownPeer(peer_jid);
    if (peer.isEmpty())
        return RtcIq();
    RtcIq stop(QXmppIq::Get);
    stop.setTo(peer);
    stop.setFrom(mUserJid);
    stop.setCommand(QStringLiteral("stop"));
    if (mChannelMode == Initiator) {
        // The plug-in peer ends when the owner shuts the plug-in down.
        return stop;
    }
    closePeer(peer);
    discardProxy(peer);
    return stop;
}

void WebRtcHelper::startClientOnPeer(const QHostAddress &targetAddress, ushort targetPort)
{
    if (!onHelperThread()) {
        QMetaObject::invokeMethod(this, "startClientOnPeer", Qt::QueuedConnection, Q_ARG(QHostAddress, targetAddress),
                                  Q_ARG(ushort, targetPort));
        return;
    }
    const QString body = targetAddress.toString() + QLatin1Char(':') + QString::number(targetPort);
    if (mNeedsStarDelay)
        QTimer::singleShot(kStarDelayMs, this, [this, body] { delayedStarFunctor(body); });
    else
        delayedStarFunctor(body);
}

void WebRtcHelper::delayedStarFunctor(const QString &body)
{
    if (mPeers.isEmpty())
        return;
    sendRtcCommand(firstPeer(), QStringLiteral("star"), body);
}

void WebRtcHelper::sendActionData(const QString &peer_jid, const QJsonObject &data)
{
    if (!onHelperThread()) {
        QMetaObject::invokeMethod(this, "sendActionData", Qt::QueuedConnection, Q_ARG(QString, peer_jid), Q_ARG(QJsonObject, data));
        return;
    }
    const bool isReply = data.contains(QLatin1String(SignalKeys::kActionResult));
    RtcIq iq(isReply ? QXmppIq::Result : QXmppIq::Get);
    const QString actionId = data.value(QLatin1String(SignalKeys::kActionId)).toString();
    if (!actionId.isEmpty())
        iq.setId(actionId);
    iq.setTo(peer_jid);
    iq.setFrom(mUserJid);
    iq.setCommand(QStringLiteral("action"));
    iq.setBody(compactJson(data));
    emit sendRtcMessage(iq);
}

void WebRtcHelper::onHandshakeApproved(const RtcIq &iq)
{
    qDebug("WebRtcHelper::onHandshakeApproved");
    if (knownPeer(iq.from()).isEmpty())
        mPeers.append(iq.from());
    const QJsonObject pong{
        {QStringLiteral("max_proto"), int(kMaxProtocolVersion)},
        {QStringLiteral("cur_proto"), int(mProtocolVersion)},
        {QLatin1String(SignalKeys::kKvrProtocolVer), QLatin1String(SignalKeys::kProtocolVersion)},
        {QLatin1String(SignalKeys::kVer), QStringLiteral("KVR_VERSION")},
        {QLatin1String(SignalKeys::kError), QString()},
    };
    sendReply(iq, QStringLiteral("pong"), QXmppIq::Result, compactJson(pong));
}

void WebRtcHelper::onHandshakeRejected(const RtcIq &iq, const QString &reason)
{
    qDebug("WebRtcHelper::onHandshakeRejected");
    replyRefusal(iq, reason.isEmpty() ? QStringLiteral("autherr") : reason);
}

void WebRtcHelper::onEnableDebugLogs(bool value)
{
    if (mPlugin)
        mPlugin->setLogging(value, 1);
}

void WebRtcHelper::testXmppClient()
{
}

// ---------------------------------------------------------------------------
// Plug-in events

void WebRtcHelper::on_WebrtcPlugin_sdpReady(const QString &peer_jid, const QString &type, const QString &sdp_data)
{
    if (type == QLatin1String("offer"))
        sendRtcCommand(peer_jid, QStringLiteral("sdp2"), sdp_data);
    else if (type == QLatin1String("answer"))
        sendRtcCommand(peer_jid, QStringLiteral("sdp3"), sdp_data);
    else
        qDebug("%s", qPrintable(QStringLiteral("Unknown offer type: ") + type));
}

void WebRtcHelper::on_WebrtcPlugin_iceCandidate(const QString &peer_jid, const QJsonObject &ice_candidate)
{
    sendRtcCommand(peer_jid, QStringLiteral("ice_cand"), compactJson(ice_candidate));
}

void WebRtcHelper::on_WebrtcPlugin_statsReceived(const QString &, const QJsonObject &stats)
{
    qDebug("WebRtcHelper::slStatsReceived");
    emit statsNotify(stats);
}

void WebRtcHelper::on_WebrtcPlugin_dataChannelOpen(const QString &peer_jid, const QString &label)
{
    if (mChannelMode == Proxy)
        createProxy(peer_jid, label);
    emit channelConnected(peer_jid, label);
    // A "star" that came before the channel runs now, once.
    const QString peer = knownPeer(peer_jid).isEmpty() ? peer_jid : knownPeer(peer_jid);
    if (mPendingStars.contains(peer)) {
        const QString body = mPendingStars.take(peer);
        runBridgeStep(peer, body);
    }
}

void WebRtcHelper::on_WebrtcPlugin_iceDisconnected(const QString &peer_jid)
{
    if (mChannelMode == Initiator) {
        emit channelDisconnected(peer_jid, localUserPart());
        return;
    }
    if (QTcpSocket *socket = proxyFor(peer_jid))
        emit channelDisconnected(peer_jid, socket->property(kChannelLabel).toString());
}

void WebRtcHelper::on_WebrtcPlugin_payloadReceived(const QString &peer_jid, const QString &, const QByteArray &payload)
{
    if (mChannelMode == Initiator)
        viewerDataChannelPayloadReceived(payload);
    else
        agentDataChannelPayloadReceived(peer_jid, payload);
}

void WebRtcHelper::on_WebrtcPlugin_dataChannelClosed(const QString &peer_jid, const QString &)
{
    if (mChannelMode == Initiator)
        return;
    if (proxyFor(peer_jid)) {
        qDebug("Disconnecting proxy for '%s'", qPrintable(redacted(peer_jid)));
        discardProxy(peer_jid);
        return;
    }
    qDebug("Channel proxy not found for '%s'", qPrintable(redacted(peer_jid)));
    QTimer::singleShot(0, this, [this, peer_jid] { closePeer(peer_jid); });
}

void WebRtcHelper::on_WebrtcPlugin_bufferedAmountChange(const QString &peer_jid, const QString &label, qulonglong previous_amount)
{
    if (mChannelMode == Initiator || !mPlugin)
        return;
    const quint64 current = mPlugin->bufferedAmount(peer_jid, label);
    QTcpSocket *socket = proxyFor(peer_jid);
    if (socket && current <= kProxyHighWater && current < previous_amount)
        QTimer::singleShot(0, socket, [this, socket] { readFromProxy(socket); });
}

// ---------------------------------------------------------------------------
// Star and bridge mode

void WebRtcHelper::runStar(const QString &peer, const QString &body)
{
    if (proxyFor(peer))
        runBridgeStep(peer, body);
    else
        mPendingStars.insert(peer, body);
}

void WebRtcHelper::runBridgeStep(const QString &peer, const QString &body)
{
    static const QRegularExpression addressPattern(QStringLiteral("^(.*):(\\d+)$"));
    const QRegularExpressionMatch match = addressPattern.match(body);
    bool portOk = false;
    const uint port = match.hasMatch() ? match.captured(2).toUInt(&portOk) : 0;
    const QString host = match.captured(1);
    if (!match.hasMatch() || !portOk || port > 65535 || host.isEmpty()) {
        qDebug("Bad host address: '%s'", qPrintable(redacted(body)));
        stopChannelConnection(peer);
        return;
    }
    QTcpSocket *socket = proxyFor(peer);
    if (!socket) {
        stopChannelConnection(peer);
        return;
    }
    qDebug("Proxies state:");
    const QMetaEnum states = QMetaEnum::fromType<QAbstractSocket::SocketState>();
    for (auto it = mProxies.cbegin(); it != mProxies.cend(); ++it) {
        qDebug("[%s]: %s (%d)", qPrintable(redacted(it.key())), states.valueToKey(it.value()->state()), int(it.value()->state()));
    }
    if (socket->state() == QAbstractSocket::ConnectedState) {
        socket->setProperty(kReconnecting, true);
        socket->disconnectFromHost();
        qDebug("Proxy should be reconnected to restart streaming");
        QTimer::singleShot(kProxyReconnectMs, socket, [socket, host, port] { socket->connectToHost(host, quint16(port)); });
        return;
    }
    qDebug("Connecting to %s:%hu", qPrintable(host), quint16(port));
    socket->connectToHost(host, quint16(port));
}

QTcpSocket *WebRtcHelper::proxyFor(const QString &peer) const
{
    for (auto it = mProxies.cbegin(); it != mProxies.cend(); ++it) {
        if (XmppAddress::same(it.key(), peer))
            return it.value();
    }
    return nullptr;
}

void WebRtcHelper::createProxy(const QString &peer, const QString &label)
{
    if (QTcpSocket *existing = proxyFor(peer)) {
        qDebug("Proxy already exists for '%s'", qPrintable(redacted(peer)));
        if (existing->state() == QAbstractSocket::ConnectedState) {
            existing->setProperty(kReconnecting, true);
            existing->disconnectFromHost();
        }
        return;
    }
    qDebug("Creating proxy for '%s'", qPrintable(redacted(peer)));
    auto *socket = new QTcpSocket(this);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    socket->setProperty(kChannelParam, peer);
    socket->setProperty(kChannelLabel, label);
    connect(socket, &QTcpSocket::connected, this, &WebRtcHelper::slProxySocketConnected);
    connect(socket, &QTcpSocket::readyRead, this, &WebRtcHelper::slProxySocketReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, &WebRtcHelper::slProxySocketDisconnected);
    connect(socket, &QTcpSocket::errorOccurred, this, &WebRtcHelper::slProxySocketError);
    mProxies.insert(peer, socket);
}

void WebRtcHelper::discardProxy(const QString &peer)
{
    for (auto it = mProxies.begin(); it != mProxies.end(); ++it) {
        if (XmppAddress::same(it.key(), peer)) {
            QTcpSocket *socket = it.value();
            mProxies.erase(it);
            socket->disconnect(this);
            socket->close();
            socket->deleteLater();
            return;
        }
    }
}

void WebRtcHelper::readFromProxy(QTcpSocket *dc_proxy)
{
    if (!dc_proxy || !mProxies.values().contains(dc_proxy))
        return;
    const QString peer = dc_proxy->property(kChannelParam).toString();
    const QString label = dc_proxy->property(kChannelLabel).toString();
    while (dc_proxy->bytesAvailable() > 0) {
        const quint64 buffered = mPlugin ? mPlugin->bufferedAmount(peer, label) : 0;
        if (buffered > kProxyHighWater) {
            qDebug("There are %lld bytes in buffer, postponing read", qint64(buffered));
            QTimer::singleShot(kProxyRetryMs, dc_proxy, [this, dc_proxy] { readFromProxy(dc_proxy); });
            return;
        }
        const QByteArray piece = dc_proxy->read(kMaxPieceSize);
        bool sent = false;
        if (mProtocolVersion == kProtocolPackets) {
            wuqchannel::RfbPacket packet(piece);
            QByteArray bytes;
            sent = packet.serialize(bytes) && sendChannelPacket(peer, label, bytes);
        } else if (mProtocolVersion == kProtocolRaw) {
            sent = sendChannelPayload(peer, label, piece, kSourceUnchanged);
        } else {
            qCritical("Invalid protocol %d", int(mProtocolVersion));
            return;
        }
        if (!sent) {
            qDebug("Failed to send data to channel '%s' is not connected, disconnecting proxy...", qPrintable(redacted(peer)));
            dc_proxy->close();
            return;
        }
    }
}

void WebRtcHelper::agentDataChannelPayloadReceived(const QString &peer_jid, const QByteArray &payload)
{
    QTcpSocket *socket = proxyFor(peer_jid);
    if (!socket) {
        qCritical("Proxy object does not exist!");
        return;
    }
    QByteArray bytes;
    if (!wuqchannel::ChannelCodec::decode(mProtocolVersion, payload, &bytes) || bytes.isEmpty())
        return;
    if (socket->write(bytes) <= 0)
        qDebug("ERROR: can not write to vnc socket.");
}

void WebRtcHelper::slProxySocketConnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    qDebug("Channel proxy connected for '%s'", qPrintable(redacted(socket->property(kChannelParam).toString())));
    socket->setProperty(kReconnecting, QVariant());
}

void WebRtcHelper::slProxySocketReadyRead()
{
    readFromProxy(qobject_cast<QTcpSocket *>(sender()));
}

void WebRtcHelper::slProxySocketDisconnected()
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    const QString peer = socket->property(kChannelParam).toString();
    qDebug("Channel proxy disconnected --> '%s'", qPrintable(redacted(peer)));
    if (!socket->property(kReconnecting).toBool())
        stopChannelConnection(peer);
}

void WebRtcHelper::slProxySocketError(QAbstractSocket::SocketError)
{
    auto *socket = qobject_cast<QTcpSocket *>(sender());
    if (!socket)
        return;
    sendRtcCommand(socket->property(kChannelParam).toString(), QStringLiteral("skv_socket_error"), QString());
}
