#pragma once

#include "signalling/DataSourceType.h"
#include "signalling/ProtocolVersion.h"
#include "signalling/RtcIq.h"
#include "signalling/WebRtcLoggingData.h"
#include "signalling/XmppPingCheckResult.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

class QTcpSocket;
class WebRtcPluginInterface;

// Drives the WebRTC engine plug-in on the thread "webrtc_helper_thread":
// loads it, hands it the ICE servers and log settings, turns its events into
// signalling commands and channel signals, keeps the peers and the pending
// peer checks, and moves data-channel bytes both ways.
//
// Public operations called from another thread re-post themselves to the
// helper's thread by name: blocking, except getStats, startClientOnPeer,
// sendPing and sendActionData, which are queued. A blocking call while the
// helper's thread is not running is dropped with a log line instead of
// waiting forever.
class WebRtcHelper : public QObject
{
    Q_OBJECT

public:
    enum ChannelMode {
        Initiator = 1, // the viewer opens the peer connection and sends the offer
        Proxy = 2,     // each data channel is bridged to a local TCP socket
    };
    Q_ENUM(ChannelMode)

    static constexpr int kMaxPieceSize = 16384;
    static constexpr quint64 kProxyHighWater = 8 * 1024 * 1024;

    explicit WebRtcHelper(QObject *parent = nullptr);
    ~WebRtcHelper() override;

    // Where the plug-in file is looked for: the application directory joined
    // with "webrtc-plugin", unless a test named another file.
    static QString pluginFileName();
    static void setPluginFileNameForTesting(const QString &fileName);

    // The owner's side of the start: moves the helper to its thread, starts
    // the thread and waits under the load mutex until the plug-in load
    // attempt has finished (successful or not).
    void startThreadAndWaitForPlugin();
    // The owner's side of the end: shuts the plug-in down and deletes its
    // object on the helper's thread, quits and waits for the thread, then
    // unloads the plug-in file. Safe to call more than once.
    void stopThreadAndUnloadPlugin();

    QThread *helperThread() { return &mThread; }
    QMutex *loadMutex() { return &mLoadMutex; }
    QWaitCondition *loadCondition() { return &mLoadCondition; }
    bool isLoadDone() const { return mLoadDone; }
    bool hasPlugin() const { return mPlugin != nullptr; }
    QObject *pluginObject() const { return mPluginObject.data(); }

    Q_INVOKABLE void setLoggingData(const WebRtcLoggingData &data);
    Q_INVOKABLE void setProtocolVersion(ProtocolVersion version);
    Q_INVOKABLE ProtocolVersion protocolVersion() const { return mProtocolVersion; }
    Q_INVOKABLE void setChannelMode(int mode);
    Q_INVOKABLE void setPeer(const QString &pair_jid);
    Q_INVOKABLE bool setUser(const QString &user_jid);
    Q_INVOKABLE QString getUser();
    Q_INVOKABLE bool setUserName(const QString &user_name);
    Q_INVOKABLE void setTurnParams(const QString &turn_params);
    Q_INVOKABLE void startChannelConnection();
    Q_INVOKABLE void stopChannelConnection(const QString &peer_jid);
    // What stopChannelConnection does, except that the "stop" command is
    // returned instead of emitted, so that the owner can send it at once
    // (an empty command when there is nothing to send).
    Q_INVOKABLE RtcIq prepareStop(const QString &peer_jid);
    Q_INVOKABLE bool isChannelConnected(const QString &peer_jid, const QString &label);
    Q_INVOKABLE bool isChannelBusy(const QString &peer_jid);
    Q_INVOKABLE void setChannelEnabled(bool enabled);
    Q_INVOKABLE void getStats(const QString &peer_jid);
    Q_INVOKABLE quint64 channelBufferedAmount(const QString &peer_jid, const QString &label);
    Q_INVOKABLE bool sendChannelPayload(const QString &peer_jid, const QString &label, const QByteArray &payload,
                                        DataSourceType srcType = kSourceUnchanged);
    Q_INVOKABLE bool sendChannelPacket(const QString &peer_jid, const QString &label, const QByteArray &buffer);
    Q_INVOKABLE bool handleRtcAnswer(const QString &stanzaId, const RtcIq &iq);
    Q_INVOKABLE void sendPing(const QString &peer_jid, int timeout);
    Q_INVOKABLE void sendActionData(const QString &peer_jid, const QJsonObject &data);
    Q_INVOKABLE void startClientOnPeer(const QHostAddress &targetAddress, ushort targetPort);

    // The ICE server URLs for the peer configuration and the "cred" command;
    // false when no TURN text was applied.
    bool buildIceServerUrls(QStringList *urls) const;

public slots:
    void onRtcMessage(const RtcIq &iq);
    void onPingReplyReceived(const QString &peer_jid);
    void onHandshakeApproved(const RtcIq &iq);
    void onHandshakeRejected(const RtcIq &iq, const QString &reason);
    void onEnableDebugLogs(bool value);
    void testXmppClient();

    // Plug-in events, bound by the plug-in object's name "WebrtcPlugin".
    void on_WebrtcPlugin_sdpReady(const QString &peer_jid, const QString &type, const QString &sdp_data);
    void on_WebrtcPlugin_payloadReceived(const QString &peer_jid, const QString &label, const QByteArray &payload);
    void on_WebrtcPlugin_dataChannelOpen(const QString &peer_jid, const QString &label);
    void on_WebrtcPlugin_dataChannelClosed(const QString &peer_jid, const QString &label);
    void on_WebrtcPlugin_statsReceived(const QString &peer_jid, const QJsonObject &stats);
    void on_WebrtcPlugin_bufferedAmountChange(const QString &peer_jid, const QString &label, qulonglong previous_amount);
    void on_WebrtcPlugin_iceCandidate(const QString &peer_jid, const QJsonObject &ice_candidate);
    void on_WebrtcPlugin_iceDisconnected(const QString &peer_jid);

    void viewerDataChannelPayloadReceived(const QByteArray &payload);

    // Bridge mode.
    void agentDataChannelPayloadReceived(const QString &peer_jid, const QByteArray &payload);
    void readFromProxy(QTcpSocket *dc_proxy);
    void slProxySocketConnected();
    void slProxySocketReadyRead();
    void slProxySocketDisconnected();
    void slProxySocketError(QAbstractSocket::SocketError err);

signals:
    void error(const QString &error);
    void channelConnected(const QString &jid, const QString &label);
    void channelDisconnected(const QString &jid, const QString &label);
    void channelClosed(const QString &jid);
    void userInfoReceived(const QString &jid, const QString &user, const QString &host);
    void actionDataReceived(const QString &jid, const QJsonObject &data);
    void channelPayloadReceived(const QByteArray &payload);
    void channelPayloadReceivedRfbData(const QByteArray &payload);
    void sendRtcMessage(const RtcIq &rtcIq);
    void pingReplyReceived(const QString &pair_jid, XmppPingCheckResult status);
    void handshakeRequest(const RtcIq &rtcIq);
    void pingTimeout(const QString &pair_jid, XmppPingCheckResult status);
    void pingError(const QString &pair_jid, XmppPingCheckResult status);
    void statsNotify(const QJsonObject &stats);
    void closeAll();

private slots:
    void onThreadStarted();
    void onThreadFinished();
    void teardownPlugin();

private:
    bool onHelperThread() const;
    bool canBlockOnHelper(const char *operation) const;
    bool loadPlugin();
    void releasePluginObject();

    // The stored peer address that names the same account and resource as
    // jid (letter case aside), or an empty text.
    QString knownPeer(const QString &jid) const;
    QString firstPeer() const;
    // A peer, or the bare address of a pending peer check.
    bool isAgentAddress(const QString &jid) const;
    QString localUserPart() const;

    void sendRtcCommand(const QString &peer, const QString &command, const QString &body);
    void sendReply(const RtcIq &request, const QString &command, QXmppIq::Type type, const QString &body);
    void replyRefusal(const RtcIq &request, const QString &command);
    bool checkPeerAllowed(const RtcIq &request);
    void closePeer(const QString &peer);
    void pingTimeoutFunctor(const QString &bare);
    void delayedStarFunctor(const QString &body);
    void applyAgentVersion(const QJsonObject &pong);
    QString pendingPingKey(const QString &jid) const;
    void runStar(const QString &peer, const QString &body);
    void runBridgeStep(const QString &peer, const QString &body);
    void createProxy(const QString &peer, const QString &label);
    void discardProxy(const QString &peer);
    QTcpSocket *proxyFor(const QString &peer) const;

    bool mChannelEnabled = true;
    int mChannelMode = Initiator;
    QString mUserJid;
    QString mTurnParams;
    WebRtcPluginInterface *mPlugin = nullptr;
    QPointer<QObject> mPluginObject;
    QPluginLoader mPluginLoader;
    QStringList mPeers;
    QMap<QString, QTcpSocket *> mProxies;
    QMap<QString, QString> mPendingPings; // bare address -> id of the ping
    QMap<QString, QString> mPendingStars; // peer -> "address:port" waiting for the channel
    QThread mThread;
    QMutex mLoadMutex;
    QWaitCondition mLoadCondition;
    bool mLoadDone = false;
    bool mPluginInUseElsewhere = false;
    std::atomic<bool> mStopping{false};
    ProtocolVersion mProtocolVersion = kProtocolRaw;
    QString mUserName;
    WebRtcLoggingData mLoggingData;
    bool mNeedsStarDelay = false;
    bool mUsrRemoved = false;
};
