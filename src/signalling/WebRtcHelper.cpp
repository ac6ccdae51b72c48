/*
 * Runs a WebRTC engine plug-in on a dedicated thread and connects it to the rest of the program.
 * The helper moves itself onto mThread and loads the plug-in there, binding the plug-in's signals
 * by object name to the on_WebrtcPlugin_ slots. Public calls are re-posted to that thread through
 * the blocking and queued templates. Outgoing bytes pass through mSendQueue, with a single-shot
 * timer that looks again while the queue waits. In Initiator mode, received bytes and channel
 * events are gathered in mReceiveQueue and emitted on the creating thread through mReceiveContext.
 * Signalling work goes to mCommands and Proxy-mode work to mBridge; the owner calls
 * startThreadAndWaitForPlugin first and stopThreadAndUnloadPlugin at the end, which the destructor
 * also does.
 */
#include "signalling/WebRtcHelper.h"

#include "signalling/ChannelCodec.h"
#include "signalling/PacketHeader.h"
#include "signalling/PeerLogText.h"
#include "signalling/SignalKeys.h"
#include "signalling/TurnParams.h"
#include "signalling/WebRtcBridge.h"
#include "signalling/WebRtcCommands.h"
#include "signalling/WebRtcPluginInterface.h"
#include "signalling/XmppAddress.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QTcpSocket>

#include <QXmppUtils.h>

namespace {

const char kPluginFile[] = "webrtc-plugin";
// connectSlotsByName matches slots named on_<objectName>_<signal>, so this text must equal the
// middle part of every on_WebrtcPlugin_ slot name.
const char kPluginObjectName[] = "WebrtcPlugin";

// Process-wide and shared by every helper; empty means the application-directory default.
QString gPluginFileOverride;

} // namespace

// mCommands and mBridge are declared last, so they are built after every other member they may
// reach through the reference.
WebRtcHelper::WebRtcHelper(QObject *parent)
    : QObject(parent)
    , mCommands(std::make_unique<WebRtcCommands>(*this))
    , mBridge(std::make_unique<WebRtcBridge>(*this))
{
    // Registered names let these types travel through queued signal-slot connections between the
    // helper's thread and others.
    qRegisterMetaType<ProtocolVersion>("ProtocolVersion");
    qRegisterMetaType<XmppPingCheckResult>("XmppPingCheckResult");
    qRegisterMetaType<WebRtcLoggingData>("WebRtcLoggingData");
    qRegisterMetaType<DataSourceType>("DataSourceType");
    qRegisterMetaType<QHostAddress>("QHostAddress");
    qRegisterMetaType<RtcIq>("RtcIq");
    mThread.setObjectName(QStringLiteral("webrtc_helper_thread"));
    // The object is still on the creating thread here, so onHelperThread() is true and the
    // blocking body runs at once instead of being dropped.
    setProtocolVersion(kProtocolRaw);
    qDebug("WebRTC channel mode: Initiator");
    mChannelMode = Initiator;
    // started is emitted from the new thread, and by then the helper already lives there, so
    // onThreadStarted runs directly on mThread.
    connect(&mThread, &QThread::started, this, &WebRtcHelper::onThreadStarted);
    connect(&mThread, &QThread::finished, this, &WebRtcHelper::onThreadFinished);
    mSendQueue.setRefusalHandler([this](const QString &peer, const QString &label, const QString &text) {
        emit channelSendFailed(peer, label, text);
    });
    // A child, so that it moves to the helper's thread with it.
    mSendRecheck.setParent(this);
    // Each timeout re-arms through watchSendQueue while the queue still waits, so the queue is
    // polled every 50 ms until it drains.
    mSendRecheck.setSingleShot(true);
    mSendRecheck.setInterval(kSendRecheckMs);
    connect(&mSendRecheck, &QTimer::timeout, this, [this] {
        mSendQueue.recheck();
        watchSendQueue();
    });
}

WebRtcHelper::~WebRtcHelper()
{
    // Also safe after an earlier explicit stop: the thread is no longer running, so only the else
    // branch runs.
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
    // The mutex is held across the start; QWaitCondition::wait releases it, so onThreadStarted can
    // take it to set mLoadDone. A second call while running returns at once.
    QMutexLocker locker(&mLoadMutex);
    if (mThread.isRunning())
        return;
    qDebug("WebRtcHelper thread starting...");
    // Moved first, so that onThreadStarted runs on the helper's thread.
    moveToThread(&mThread);
    // The helper thread inherits the calling thread's priority.
    mThread.start(QThread::currentThread()->priority());
    // Looping on the flag guards against spurious wake-ups and against a wakeAll that came before
    // the wait.
    while (!mLoadDone)
        mLoadCondition.wait(&mLoadMutex);
}

void WebRtcHelper::onThreadStarted()
{
    qDebug("WebRtcHelper thread started");
    // The error is emitted only when loading failed for a reason other than another session owning
    // the plug-in.
    if (!mPlugin && !loadPlugin() && !mPluginInUseElsewhere)
        emit error(QLatin1String(SignalKeys::Error::kPlugin));
    // The flag is set and wakeAll is called under the same mutex the owner checks with, so the
    // wake-up cannot be lost.
    QMutexLocker locker(&mLoadMutex);
    mLoadDone = true;
    mLoadCondition.wakeAll();
}

void WebRtcHelper::onThreadFinished()
{
    qDebug("WebRtcHelper thread stopped");
    // Disconnecting with no arguments cuts every connection from this object's signals once the
    // thread ends.
    disconnect();
}

bool WebRtcHelper::loadPlugin()
{
    if (mPlugin && mPluginLoader.isLoaded())
        return true;
    mPluginLoader.setFileName(pluginFileName());
    // metaData() reads the plug-in's JSON without loading the library; an undefined IID means the
    // file or its metadata is missing.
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
    // setParent and connectSlotsByName below need the object on this thread, and this check
    // enforces that.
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
    // The parent is set only while the name lookup runs, so the helper never owns the object;
    // deletion goes through releasePluginObject.
    object->setParent(nullptr);
    mPluginObject = object;
    auto *plugin = qobject_cast<WebRtcPluginInterface *>(object);
    if (!plugin) {
        qWarning("Casting plugin type to interface failed.");
        // The object is deleted and disconnected before the library is unloaded.
        releasePluginObject();
        mPluginLoader.unload();
        return false;
    }
    mPlugin = plugin;
    // The order is: the queue gets the plug-in, the loaded flag is set, logging is applied, then
    // init. Only after that is the stored TURN text replayed.
    mSendQueue.setPlugin(mPlugin);
    mPluginLoaded = true;
    qDebug("Loaded: %s", WebRtcPluginInterface_iid);
    mPlugin->setLogging(mLoggingData.enabled, mLoggingData.level);
    mPlugin->init();
    // mTurnParams is non-empty only if it was applied with a plug-in before, which happens on a
    // reload after release.
    if (!mTurnParams.isEmpty())
        applyTurnParams(mTurnParams);
    return true;
}

void WebRtcHelper::releasePluginObject()
{
    // The atomic flag is cleared first, so checks on other threads fail before the pointer goes
    // away.
    mPluginLoaded = false;
    mSendQueue.clear();
    mSendQueue.setPlugin(nullptr);
    mPlugin = nullptr;
    if (mPluginObject) {
        // Connections to this helper are removed before the delete, so no queued plug-in event
        // reaches a slot afterwards.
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
    // Bridge sockets are closed after the plug-in is gone.
    mBridge->closeAll();
}

void WebRtcHelper::stopThreadAndUnloadPlugin()
{
    // There are three cases. On the helper thread, teardown runs directly and the thread is not
    // waited for, since waiting on itself would deadlock. From another thread, teardown runs
    // through a blocking call unless a stop is already under way, in which case it is skipped.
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
    // When called on the helper thread itself, the file is left loaded.
    if (mPluginLoader.isLoaded() && QThread::currentThread() != &mThread)
        mPluginLoader.unload();
}

bool WebRtcHelper::onHelperThread() const
{
    // thread() becomes mThread after moveToThread; before that it is the creating thread, so early
    // calls run inline.
    return QThread::currentThread() == thread();
}

bool WebRtcHelper::canBlockOnHelper(const char *operation) const
{
    if (mThread.isRunning() && !mStopping)
        return true;
    // The dropped value is then returned to the caller.
    qWarning("WebRtcHelper::%s: the helper thread is not running, call dropped", operation);
    return false;
}

// ---------------------------------------------------------------------------
// Settings

void WebRtcHelper::setLoggingData(const WebRtcLoggingData &data)
{
    // The settings are only stored here; loadPlugin hands them to the plug-in, so an already
    // loaded plug-in keeps its old settings.
    blocking("setLoggingData", [=] { mLoggingData = data; });
}

void WebRtcHelper::setProtocolVersion(ProtocolVersion version)
{
    blocking("setProtocolVersion", [=] {
        // Out-of-range versions are rejected and the previous version is kept.
        if (version > kMaxProtocolVersion) {
            qCritical("WebRTC: invalid protocol version (%u)", unsigned(version));
            return;
        }
        mProtocolVersion = version;
        qDebug("WebRTC ProtocolVersion: %u", unsigned(version));
    });
}

void WebRtcHelper::setChannelMode(int mode)
{
    blocking("setChannelMode", [=] {
        // Any other value is ignored without a log line.
        if (mode == Initiator || mode == Proxy)
            mChannelMode = mode;
    });
}

void WebRtcHelper::setPeer(const QString &pair_jid)
{
    blocking("setPeer", [=] {
        // Duplicates are matched with XmppAddress::same, and the first stored spelling is kept.
        if (knownPeer(pair_jid).isEmpty())
            mPeers.append(pair_jid);
    });
}

bool WebRtcHelper::setUser(const QString &user_jid)
{
    // False when the JID is empty or when the call was dropped.
    return blocking("setUser", false, [=] {
        mUserJid = user_jid;
        return !mUserJid.isEmpty();
    });
}

QString WebRtcHelper::getUser()
{
    return blocking("getUser", QString(), [=] { return mUserJid; });
}

bool WebRtcHelper::setUserName(const QString &user_name)
{
    return blocking("setUserName", false, [=] {
        mUserName = user_name;
        return !mUserName.isEmpty();
    });
}

void WebRtcHelper::setChannelEnabled(bool enabled)
{
    blocking("setChannelEnabled", [=] {
        mChannelEnabled = enabled;
        qDebug("%s", enabled ? " VNC channel ENABLED" : " VNC channel DISABLED");
    });
}

void WebRtcHelper::setTurnParams(const QString &turn_params)
{
    // Without an engine nothing is stored, so the text is not applied later.
    if (!mPluginLoaded)
        return;
    // The flag is checked on the caller's thread before blocking.
    blocking("setTurnParams", [=] { applyTurnParams(turn_params); });
}

void WebRtcHelper::applyTurnParams(const QString &turn_params)
{
    // The text is stored only when a plug-in exists.
    if (!mPlugin)
        return;
    mTurnParams = turn_params;
    // Clearing first makes each call replace the ICE server list rather than extend it.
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
    // The list is cleared first, so a false result always comes with an empty list.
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
    return blocking("isChannelConnected", false, [=] { return mPlugin && mPlugin->isChannelConnected(peer_jid, label); });
}

bool WebRtcHelper::isChannelBusy(const QString &peer_jid)
{
    // A disabled channel reports busy even when no plug-in is loaded.
    return blocking("isChannelBusy", false,
                    [=] { return !mChannelEnabled || (mPlugin && mPlugin->isChannelBusy(peer_jid)); });
}

void WebRtcHelper::getStats(const QString &peer_jid)
{
    // The caller does not wait; results return through on_WebrtcPlugin_statsReceived as
    // statsNotify.
    queued([=] {
        if (mPlugin)
            mPlugin->getStats(peer_jid);
    });
}

quint64 WebRtcHelper::channelBufferedAmount(const QString &peer_jid, const QString &label)
{
    return blocking("channelBufferedAmount", quint64(0),
                    [=] { return mPlugin ? quint64(mPlugin->bufferedAmount(peer_jid, label)) : quint64(0); });
}

bool WebRtcHelper::sendChannelPayload(const QString &peer_jid, const QString &label, const QByteArray &payload,
                                      DataSourceType srcType)
{
    // A cheap check on the caller's thread avoids a blocking round trip when no plug-in is loaded.
    if (!mPluginLoaded)
        return false;
    return blocking("sendChannelPayload", false, [=] {
        QByteArray message;
        // Encoding failure and a missing plug-in both yield false.
        if (!mPlugin || !wuqchannel::ChannelCodec::encode(mProtocolVersion, srcType, payload, &message))
            return false;
        // Behind whatever queueRfbPieces left waiting, so that bytes keep their order.
        const bool sent = mSendQueue.sendOrAppend(peer_jid, label, message);
        // Called after every send, so the recheck timer runs exactly while the queue waits.
        watchSendQueue();
        return sent;
    });
}

bool WebRtcHelper::queueRfbPieces(const QString &peer_jid, const QString &label, const QByteArray &message,
                                  int pieceSize)
{
    // An empty message counts as accepted, with nothing queued.
    if (message.isEmpty())
        return true;
    // Off the helper thread with the thread stopped, the queued lambda would never run, so the
    // call is refused here.
    if (pieceSize <= 0 || !mPluginLoaded || mStopping || (!onHelperThread() && !mThread.isRunning()))
        return false;
    // The version is read once, so the reservation and the framing agree even if the version
    // changes later.
    const ProtocolVersion protocol = mProtocolVersion;
    if (protocol > kMaxProtocolVersion) {
        qCritical("Invalid protocol %d", int(protocol));
        return false;
    }
    // Ceiling division in 64 bits to avoid overflow: 40000 bytes in 16384-byte pieces gives
    // (40000+16383)/16384 = 3 pieces.
    const int count = int((qint64(message.size()) + pieceSize - 1) / pieceSize);
    const qint64 overhead = protocol == kProtocolPackets ? wuqchannel::PacketHeader::Size : 0;
    // With the packets protocol, each piece adds one header: 40000 + 3*PacketHeader::Size. The
    // reservation happens before queueing, so the refusal can be returned synchronously.
    const qint64 bytes = message.size() + count * overhead;
    if (!mSendQueue.reserve(bytes))
        return false;
    // The message travels shared; its pieces are cut and framed on the
    // helper's thread as the channel takes them.
    queued([this, peer_jid, label, message, pieceSize, protocol, count] {
        // A single raw piece needs no framing and is appended whole.
        if (count == 1 && protocol == kProtocolRaw)
            mSendQueue.append(peer_jid, label, {message});
        else
            mSendQueue.appendPieces(peer_jid, label, message, pieceSize, protocol);
        watchSendQueue();
    });
    return true;
}

void WebRtcHelper::watchSendQueue()
{
    // start() restarts the single-shot timer, so it fires 50 ms after the latest wait was seen.
    if (mSendQueue.isWaiting())
        mSendRecheck.start();
    else
        mSendRecheck.stop();
}

bool WebRtcHelper::sendChannelPacket(const QString &peer_jid, const QString &label, const QByteArray &buffer)
{
    // Goes straight to the plug-in, without the send queue or framing.
    return blocking("sendChannelPacket", false, [=] { return mPlugin && mPlugin->sendData(peer_jid, label, buffer); });
}

void WebRtcHelper::viewerDataChannelPayloadReceived(const QByteArray &payload)
{
    const char *data = nullptr;
    int size = 0;
    // decodeView points data and size into the payload; appendBytes tells whether a delivery must
    // be posted.
    if (wuqchannel::ChannelCodec::decodeView(mProtocolVersion, payload, &data, &size))
        postReceived(mReceiveQueue.appendBytes(data, size));
}

void WebRtcHelper::postReceived(bool needed)
{
    // One delivery on its way at a time: what arrives meanwhile joins it.
    if (needed)
        QMetaObject::invokeMethod(&mReceiveContext, [this] { deliverReceived(); }, Qt::QueuedConnection);
}

void WebRtcHelper::deliverReceived()
{
    // A receiver that runs a nested event loop must not see later bytes
    // before earlier ones: the outer call takes what came in meanwhile.
    if (mDeliveringReceived)
        return;
    mDeliveringReceived = true;
    std::vector<ChannelReceiveQueue::Item> items;
    // Repeats until nothing is left, which also covers items added while signals were being
    // emitted.
    while (mReceiveQueue.takeAll(&items)) {
        for (ChannelReceiveQueue::Item &item : items) {
            switch (item.kind) {
            case ChannelReceiveQueue::Item::Bytes:
                emit channelPayloadReceivedRfbData(item.bytes);
                // The buffer is handed back for reuse once its signal has been emitted.
                mReceiveQueue.recycle(std::move(item.bytes));
                break;
            case ChannelReceiveQueue::Item::Connected:
                emit channelConnected(item.peer, item.label);
                break;
            case ChannelReceiveQueue::Item::Disconnected:
                emit channelDisconnected(item.peer, item.label);
                break;
            }
        }
    }
    mDeliveringReceived = false;
}

// ---------------------------------------------------------------------------
// Peers

QString WebRtcHelper::knownPeer(const QString &jid) const
{
    // A linear search that returns the stored spelling, not the argument.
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

QString WebRtcHelper::localUserPart() const
{
    return QXmppUtils::jidToUser(mUserJid);
}

void WebRtcHelper::closePeer(const QString &peer)
{
    // channelClosed is emitted even when the peer was not in the list.
    if (mPlugin)
        mPlugin->closePeer(peer);
    const QString known = knownPeer(peer);
    if (!known.isEmpty())
        mPeers.removeAll(known);
    emit channelClosed(peer);
}

// ---------------------------------------------------------------------------
// Signalling commands (WebRtcCommands does the work)

void WebRtcHelper::onRtcMessage(const RtcIq &iq)
{
    // These slots are not re-posted; they run wherever the connection delivers them.
    mCommands->dispatch(iq);
}

bool WebRtcHelper::handleRtcAnswer(const QString &stanzaId, const RtcIq &iq)
{
    return blocking("handleRtcAnswer", false, [=] { return mCommands->answer(stanzaId, iq); });
}

void WebRtcHelper::sendPing(const QString &peer_jid, int timeout)
{
    queued([=] { mCommands->sendPing(peer_jid, timeout); });
}

void WebRtcHelper::onPingReplyReceived(const QString &peer_jid)
{
    mCommands->pongReceived(peer_jid);
}

void WebRtcHelper::startChannelConnection()
{
    blocking("startChannelConnection", [=] { mCommands->startChannel(); });
}

void WebRtcHelper::stopChannelConnection(const QString &peer_jid)
{
    blocking("stopChannelConnection", [=] {
        const RtcIq stop = prepareStop(peer_jid);
        // prepareStop runs inline here, since this body is already on the helper's thread.
        if (!stop.command().isEmpty())
            emit sendRtcMessage(stop);
    });
}

RtcIq WebRtcHelper::prepareStop(const QString &peer_jid)
{
    // This command is returned only when the call is dropped.
    RtcIq nothing;
    nothing.setCommand(QString());
    return blocking("prepareStop", nothing, [=] {
        qDebug("stopChannelConnection: %s", qPrintable(PeerLogText::of(peer_jid)));
        const QString peer = knownPeer(peer_jid);
        if (peer.isEmpty())
            return RtcIq();
        // In the viewer's mode the plug-in peer ends when the owner shuts the
        // plug-in down.
        if (mChannelMode != Initiator) {
            // In Proxy mode the peer is closed and its bridge state discarded here; in Initiator
            // mode the peer is left for the owner's shutdown.
            closePeer(peer);
            mBridge->discard(peer);
        }
        return mCommands->stopCommand(peer);
    });
}

void WebRtcHelper::startClientOnPeer(const QHostAddress &targetAddress, ushort targetPort)
{
    queued([=] { mCommands->startClient(targetAddress, targetPort); });
}

void WebRtcHelper::sendActionData(const QString &peer_jid, const QJsonObject &data)
{
    queued([=] { mCommands->sendAction(peer_jid, data); });
}

void WebRtcHelper::onHandshakeApproved(const RtcIq &iq)
{
    mCommands->approveHandshake(iq);
}

void WebRtcHelper::onHandshakeRejected(const RtcIq &iq, const QString &reason)
{
    mCommands->rejectHandshake(iq, reason);
}

void WebRtcHelper::onEnableDebugLogs(bool value)
{
    if (mPlugin)
        mPlugin->setLogging(value, 1);
}

// Intentionally does nothing.
void WebRtcHelper::testXmppClient()
{
}

// ---------------------------------------------------------------------------
// Plug-in events

void WebRtcHelper::on_WebrtcPlugin_sdpReady(const QString &peer_jid, const QString &type, const QString &sdp_data)
{
    mCommands->sdpReady(peer_jid, type, sdp_data);
}

void WebRtcHelper::on_WebrtcPlugin_iceCandidate(const QString &peer_jid, const QJsonObject &ice_candidate)
{
    mCommands->iceCandidate(peer_jid, ice_candidate);
}

void WebRtcHelper::on_WebrtcPlugin_statsReceived(const QString &, const QJsonObject &stats)
{
    qDebug("WebRtcHelper::slStatsReceived");
    // The peer argument is ignored; only the stats are passed on.
    emit statsNotify(stats);
}

void WebRtcHelper::on_WebrtcPlugin_dataChannelOpen(const QString &peer_jid, const QString &label)
{
    // The bridge hears of the opening in both modes, before the pending star is run.
    mBridge->channelOpened(peer_jid, label);
    // In Initiator mode, Connected is queued behind received bytes to keep order; Proxy mode emits
    // it at once on the helper's thread.
    if (mChannelMode == Initiator)
        postReceived(mReceiveQueue.appendEvent(ChannelReceiveQueue::Item::Connected, peer_jid, label));
    else
        emit channelConnected(peer_jid, label);
    mBridge->runPendingStar(peer_jid);
}

void WebRtcHelper::on_WebrtcPlugin_iceDisconnected(const QString &peer_jid)
{
    // Waiting sends for the peer are dropped. In Initiator mode, the Disconnected event carries
    // the local user part in place of a label.
    mSendQueue.channelLost(peer_jid);
    watchSendQueue();
    if (mChannelMode == Initiator)
        postReceived(mReceiveQueue.appendEvent(ChannelReceiveQueue::Item::Disconnected, peer_jid, localUserPart()));
    else
        mBridge->channelLost(peer_jid);
}

void WebRtcHelper::on_WebrtcPlugin_payloadReceived(const QString &peer_jid, const QString &, const QByteArray &payload)
{
    // The channel mode decides whether bytes are decoded for the viewer or passed to the bridge.
    if (mChannelMode == Initiator)
        viewerDataChannelPayloadReceived(payload);
    else
        agentDataChannelPayloadReceived(peer_jid, payload);
}

void WebRtcHelper::on_WebrtcPlugin_dataChannelClosed(const QString &peer_jid, const QString &)
{
    mSendQueue.channelLost(peer_jid);
    watchSendQueue();
    if (mChannelMode != Initiator)
        mBridge->channelClosed(peer_jid);
}

void WebRtcHelper::on_WebrtcPlugin_bufferedAmountChange(const QString &peer_jid, const QString &label, qulonglong previous_amount)
{
    // A drained buffer may let the queue send more, so the timer state is checked again.
    mSendQueue.bufferedAmountChanged();
    watchSendQueue();
    if (mChannelMode != Initiator)
        mBridge->bufferedAmountChanged(peer_jid, label, previous_amount);
}

// ---------------------------------------------------------------------------
// Bridge mode (WebRtcBridge does the work)

void WebRtcHelper::agentDataChannelPayloadReceived(const QString &peer_jid, const QByteArray &payload)
{
    mBridge->payloadReceived(peer_jid, payload);
}

void WebRtcHelper::readFromProxy(QTcpSocket *dc_proxy)
{
    mBridge->readFromProxy(dc_proxy);
}

void WebRtcHelper::slProxySocketConnected()
{
    // qobject_cast yields null when the sender is not a QTcpSocket or the slot was called
    // directly.
    mBridge->socketConnected(qobject_cast<QTcpSocket *>(sender()));
}

void WebRtcHelper::slProxySocketReadyRead()
{
    mBridge->readFromProxy(qobject_cast<QTcpSocket *>(sender()));
}

void WebRtcHelper::slProxySocketDisconnected()
{
    mBridge->socketDisconnected(qobject_cast<QTcpSocket *>(sender()));
}

void WebRtcHelper::slProxySocketError(QAbstractSocket::SocketError)
{
    mBridge->socketError(qobject_cast<QTcpSocket *>(sender()));
}
