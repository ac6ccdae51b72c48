#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QByteArray>
#include <QtPlugin>

#define WebRtcPluginInterface_iid "com.ostrela.webrtc.plugin/1.1.0.5"

// The WebRTC engine is a separate plug-in file loaded at run time. Its root
// object implements this interface and, as a QObject, emits the signals below;
// the driver binds them by the object name "WebrtcPlugin":
//   sdpReady(QString peer_jid, QString type, QString sdp_data)
//   payloadReceived(QString peer_jid, QString label, QByteArray payload)
//   dataChannelOpen(QString peer_jid, QString label)
//   dataChannelClosed(QString peer_jid, QString label)
//   statsReceived(QString peer_jid, QJsonObject stats)
//   bufferedAmountChange(QString peer_jid, QString label, qulonglong previous_amount)
//   iceCandidate(QString peer_jid, QJsonObject ice_candidate)
//   iceDisconnected(QString peer_jid)
// Every operation is called on the thread the plug-in object lives on.
// The order of the virtual operations is part of the binary contract.
class WebRtcPluginInterface
{
public:
    virtual ~WebRtcPluginInterface() = default;

    virtual void init() = 0;
    virtual void shutdown() = 0;
    // Starts the peer connection as offerer; the offer arrives as sdpReady "offer".
    virtual bool connectPeer(const QString &peer) = 0;
    virtual bool handleOffer(const QString &peer, const QString &sdp, const QJsonObject &options) = 0;
    virtual bool handleAnswer(const QString &peer, const QString &sdp) = 0;
    // candidate is the JSON text received from the remote side.
    virtual void addIceCandidate(const QString &peer, const QString &candidate) = 0;
    virtual void reserved1() {}
    // Queues one data-channel message.
    virtual bool sendData(const QString &peer, const QString &label, const QByteArray &bytes) = 0;
    virtual void closePeer(const QString &peer) = 0;
    // localUser is the user part of the own XMPP address.
    virtual void createPeer(const QString &peer, const QString &localUser) = 0;
    virtual void reserved2() {}
    virtual void reserved3() {}
    // Answered later by statsReceived.
    virtual void getStats(const QString &peer) = 0;
    virtual bool isChannelConnected(const QString &peer, const QString &label) = 0;
    virtual bool isChannelBusy(const QString &peer) = 0;
    // Bytes queued in the channel and not yet sent.
    virtual quint64 bufferedAmount(const QString &peer, const QString &label) = 0;
    virtual void addStunServer(const QString &url) = 0;
    virtual void addTurnServer(const QString &url, const QString &user, const QString &password) = 0;
    // {"ice_servers": [urls]} or an empty object.
    virtual void setConfiguration(const QJsonDocument &config) = 0;
    virtual void clearIceServers() = 0;
    virtual void setLogging(bool enabled, int level) = 0;
};

Q_DECLARE_INTERFACE(WebRtcPluginInterface, WebRtcPluginInterface_iid)
