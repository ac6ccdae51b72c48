#pragma once

#include "signalling/WebRtcPluginInterface.h"

#include <QHash>
#include <QObject>
#include <QStringList>

class LoopbackPeer;

// Stand-in for the WebRTC engine: the whole plug-in interface over loopback
// TCP connections, with the signalling (offer, answer, candidates) running for
// real. Environment switches for tests, read when the operation runs:
//   OSPRAY_LOOPBACK_REFUSE_PEER=1   connectPeer and handleOffer refuse
//   OSPRAY_LOOPBACK_FAIL_ANSWER=1   handleAnswer refuses
//   OSPRAY_LOOPBACK_BAD_CHANNEL=1   the statistics report a channel that is not writable
//   OSPRAY_LOOPBACK_WRONG_TOKEN=1   the answering side presents a wrong token
//   OSPRAY_LOOPBACK_REFUSE_SEND_AFTER=N   (read when a peer is made) sendData
//                                   refuses every message after the peer's first N
class LoopbackEngine : public QObject, public WebRtcPluginInterface
{
    Q_OBJECT
    Q_INTERFACES(WebRtcPluginInterface)
    // Readable by name across the plug-in boundary (tests).
    Q_PROPERTY(QStringList iceServers READ iceServers)
    Q_PROPERTY(bool relayConfigured READ relayConfigured)

public:
    explicit LoopbackEngine(QObject *parent = nullptr);
    ~LoopbackEngine() override;

    void init() override;
    void shutdown() override;
    bool connectPeer(const QString &peer) override;
    bool handleOffer(const QString &peer, const QString &sdp, const QJsonObject &options) override;
    bool handleAnswer(const QString &peer, const QString &sdp) override;
    void addIceCandidate(const QString &peer, const QString &candidate) override;
    bool sendData(const QString &peer, const QString &label, const QByteArray &bytes) override;
    void closePeer(const QString &peer) override;
    void createPeer(const QString &peer, const QString &localUser) override;
    void getStats(const QString &peer) override;
    bool isChannelConnected(const QString &peer, const QString &label) override;
    bool isChannelBusy(const QString &peer) override;
    quint64 bufferedAmount(const QString &peer, const QString &label) override;
    void addStunServer(const QString &url) override;
    void addTurnServer(const QString &url, const QString &user, const QString &password) override;
    void setConfiguration(const QJsonDocument &config) override;
    void clearIceServers() override;
    void setLogging(bool enabled, int level) override;

    // What the engine was configured with (the TURN password is not kept).
    QStringList iceServers() const { return mIceServers; }
    bool relayConfigured() const { return mRelay; }

    // A message larger than this is refused by sendData.
    static int maxMessageSize();

signals:
    void sdpReady(const QString &peer_jid, const QString &type, const QString &sdp_data);
    void payloadReceived(const QString &peer_jid, const QString &label, const QByteArray &payload);
    void dataChannelOpen(const QString &peer_jid, const QString &label);
    void dataChannelClosed(const QString &peer_jid, const QString &label);
    void statsReceived(const QString &peer_jid, const QJsonObject &stats);
    void bufferedAmountChange(const QString &peer_jid, const QString &label, qulonglong previous_amount);
    void iceCandidate(const QString &peer_jid, const QJsonObject &ice_candidate);
    void iceDisconnected(const QString &peer_jid);

private:
    LoopbackPeer *findPeer(const QString &peer, const QString &label = QString()) const;
    LoopbackPeer *addPeer(const QString &peer, int role);
    void removePeer(const QString &peer);
    void wirePeer(LoopbackPeer *peer);
    void log(const QString &text) const;

    QHash<QString, LoopbackPeer *> mPeers;
    QHash<QString, QString> mLocalUsers;
    QStringList mIceServers;
    bool mRelay = false;
    bool mLogging = false;
    int mLogLevel = 5;
};
