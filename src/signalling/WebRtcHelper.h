#pragma once

#include "signalling/ChannelReceiveQueue.h"
#include "signalling/ChannelSendQueue.h"
#include "signalling/DataSourceType.h"
#include "signalling/ProtocolVersion.h"
#include "signalling/RtcIq.h"
#include "signalling/WebRtcLoggingData.h"
#include "signalling/XmppPingCheckResult.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QPluginLoader>
#include <QPointer>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <atomic>
#include <memory>
#include <utility>

class QTcpSocket;
class WebRtcBridge;
class WebRtcCommands;
class WebRtcPluginInterface;

// Drives the WebRTC engine plug-in on the thread "webrtc_helper_thread":
// loads it, hands it the ICE servers and log settings, turns its events into
// signalling commands and channel signals, keeps the peers, and moves
// data-channel bytes both ways.
//
// This class is the driver and the face of two parts that run on its thread:
// the signalling commands with the peer check (WebRtcCommands) and the bridge
// mode (WebRtcBridge).
//
// Public operations called from another thread re-post themselves to the
// helper's thread: blocking, except getStats, startClientOnPeer, sendPing,
// sendActionData and queueRfbPieces, which are queued. A blocking call while
// the helper's thread is not running is dropped with a log line instead of
// waiting forever.
//
// The framebuffer protocol's bytes go out through queueRfbPieces: no call per
// piece, and no question per piece about the channel's buffered amount,
// which the helper tracks from the plug-in's events (ChannelSendQueue).
//
// In the viewer's mode, received framebuffer bytes (channelPayloadReceivedRfbData)
// and the channel's channelConnected and channelDisconnected are emitted on
// the thread that created the helper, in the order they happened: bytes that
// arrive while a delivery is on its way join it (ChannelReceiveQueue), so
// one queued call carries many data-channel messages, and a channel that
// goes down after a burst reports it after the burst's bytes.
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
    static constexpr int kSendRecheckMs = 50;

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
    bool hasPlugin() const { return mPluginLoaded; }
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
    // Framebuffer-protocol bytes without waiting for the helper's thread:
    // message handed over shared in one queued call, cut into pieces of
    // pieceSize bytes (the last one shorter) and each framed as the protocol
    // version needs on the helper's thread, in order, as the channel has room.
    // False, with nothing handed over, when they cannot be taken (no plug-in,
    // the thread stopping, too much waiting already, or an earlier refusal);
    // a refusal learnt later is emitted as channelSendFailed.
    bool queueRfbPieces(const QString &peer_jid, const QString &label, const QByteArray &message, int pieceSize);
    // Bytes handed to queueRfbPieces that the plug-in has not been given yet.
    qint64 queuedChannelBytes() const { return mSendQueue.queuedBytes(); }
    // The highest buffered amount the helper has tracked for the channel
    // (never below what the plug-in really held).
    quint64 peakChannelBufferedAmount() const { return mSendQueue.peakTrackedAmount(); }
    // Received bytes waiting for the creating thread to take them, and the
    // most that ever waited.
    qint64 pendingReceivedBytes() const { return mReceiveQueue.pendingBytes(); }
    qint64 peakPendingReceivedBytes() const { return mReceiveQueue.peakPendingBytes(); }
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

    // Bridge mode (WebRtcBridge does the work; the socket slots act on the
    // socket that sent the signal).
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
    // The plug-in refused a message handed over by queueRfbPieces: it and
    // everything behind it were dropped, and nothing more is sent.
    void channelSendFailed(const QString &peer_jid, const QString &label, const QString &reason);

private slots:
    void onThreadStarted();
    void onThreadFinished();
    void teardownPlugin();

private:
    // The two parts work on the driver's state, on its thread.
    friend class WebRtcCommands;
    friend class WebRtcBridge;

    bool onHelperThread() const;
    bool canBlockOnHelper(const char *operation) const;

    // Runs `body` on the helper's thread: at once when called there, else
    // through a blocking-queued call whose result is returned; `dropped` when
    // the thread is not running.
    template<typename R, typename Body>
    R blocking(const char *operation, R dropped, Body body)
    {
        if (onHelperThread())
            return body();
        if (canBlockOnHelper(operation))
            QMetaObject::invokeMethod(this, std::move(body), Qt::BlockingQueuedConnection, &dropped);
        return dropped;
    }
    template<typename Body>
    void blocking(const char *operation, Body body)
    {
        if (onHelperThread())
            body();
        else if (canBlockOnHelper(operation))
            QMetaObject::invokeMethod(this, std::move(body), Qt::BlockingQueuedConnection);
    }
    // Runs `body` on the helper's thread: at once when called there, else
    // queued; the caller does not wait.
    template<typename Body>
    void queued(Body body)
    {
        if (onHelperThread())
            body();
        else
            QMetaObject::invokeMethod(this, std::move(body), Qt::QueuedConnection);
    }

    // Keeps the second look at the send queue armed while it waits.
    void watchSendQueue();
    // Helper's thread: asks the creating thread to take what was received.
    void postReceived(bool needed);
    // Creating thread: emits everything received so far, in order.
    void deliverReceived();

    bool loadPlugin();
    void releasePluginObject();
    void applyTurnParams(const QString &turn_params);

    // The stored peer address that names the same account and resource as
    // jid (letter case aside), or an empty text.
    QString knownPeer(const QString &jid) const;
    QString firstPeer() const;
    QString localUserPart() const;
    void closePeer(const QString &peer);

    bool mChannelEnabled = true;
    int mChannelMode = Initiator;
    QString mUserJid;
    QString mTurnParams;
    WebRtcPluginInterface *mPlugin = nullptr;
    // mPlugin is set and cleared on the helper's thread; other threads ask this.
    std::atomic<bool> mPluginLoaded{false};
    QPointer<QObject> mPluginObject;
    QPluginLoader mPluginLoader;
    QStringList mPeers;
    QThread mThread;
    QMutex mLoadMutex;
    QWaitCondition mLoadCondition;
    bool mLoadDone = false;
    bool mPluginInUseElsewhere = false;
    std::atomic<bool> mStopping{false};
    // Written on the helper's thread; framing reads it on the sender's.
    std::atomic<ProtocolVersion> mProtocolVersion{kProtocolRaw};
    ChannelSendQueue mSendQueue;
    ChannelReceiveQueue mReceiveQueue;
    // Stays on the creating thread: deliveries of received traffic run there.
    QObject mReceiveContext;
    bool mDeliveringReceived = false;
    // While messages wait for the buffer to drain: a second look in case the
    // plug-in's event does not come.
    QTimer mSendRecheck;
    QString mUserName;
    WebRtcLoggingData mLoggingData;
    std::unique_ptr<WebRtcCommands> mCommands;
    std::unique_ptr<WebRtcBridge> mBridge;
};
