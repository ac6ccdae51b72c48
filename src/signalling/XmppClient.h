#pragma once

#include "signalling/ProtocolVersion.h"
#include "signalling/XmppConnectionData.h"
#include "signalling/XmppLogMasker.h"
#include "signalling/XmppPingCheckResult.h"
#include "signalling/XmppReconnectionDelays.h"

#include <QJsonObject>
#include <QObject>
#include <QStringList>

#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppLogger.h>

#include <memory>

class WebRtcExtention;
class XmppConnector;

// The viewer's XMPP session: owns the library client and the signalling
// extension, signs in with an XmppConnectionData record, reads the
// data-channel options of the command line and writes the XMPP traffic to
// the log (category "xmpp") with every secret masked.
//
// Lives on the RFB handler's thread, whose stack is kThreadStackSize; one
// object per connection attempt.
class XmppClient : public QObject
{
    Q_OBJECT

    // Where the socket's guard cannot be put in place (XmppSocketGuard), Qt's
    // DOM parser reads every stanza before anything of ours or of the library
    // sees it, and recurses once per level of nesting (some 340 bytes
    // of stack a level in Qt 5.15, the same in a sanitized build: the parser
    // is not instrumented). The largest stanza a server relays, 512 KiB,
    // opens at most this many levels ("<a>" each), whole or arriving in
    // pieces; what the library does after the parser is kept shallow by
    // XmppStanzaGuard.
    static constexpr uint kDeepestStanzaLevels = 512 * 1024 / 3;
    static constexpr uint kParserStackPerLevel = 400;

public:
    // The stack of a thread that runs a session: an ordinary thread's and
    // what the parser takes for the deepest stanza, so that no stanza a
    // server relays ends the thread.
    static constexpr uint kThreadStackSize = (8u << 20) + kDeepestStanzaLevels * kParserStackPerLevel;

    // Reads the options of the application's command line.
    XmppClient();
    // Reads the options of `arguments` (the program name first).
    explicit XmppClient(const QStringList &arguments);
    ~XmppClient() override;

    // Signs in; the outcome arrives as xmppConnected, xmppDisconnected or an
    // error. Always true.
    bool connectToServer(const XmppConnectionData &data);

    // The library configuration a record gives (no side effects).
    static QXmppConfiguration configurationFor(const XmppConnectionData &data);

    QXmppClient *client() const { return mClient.get(); }
    WebRtcExtention *extension() const { return mExtension; }
    XmppConnector *connector() const { return mConnector; }

    QString peerJid() const { return mPeerJid; }
    // The device agent's address; the extension takes requests only from it.
    void setPeerJid(const QString &jid);
    QString channelLabel() const { return mChannelLabel; }
    ProtocolVersion protocolVersion() const { return mProtocolVersion; }

    void setReconnectionDelays(const XmppReconnectionDelays &delays);

    // Framebuffer-protocol bytes to the agent over the data channel (one
    // piece of at most 16384 bytes per call); false when refused.
    bool sendRfbData(const QByteArray &data);
    // Asks the helper for the channel statistics; answered by statsNotify.
    void requestChannelStats();

public slots:
    void onChannelConnected(const QString &peer_jid, const QString &label);
    void onXmppError(QXmppClient::Error error);
    void onWebRtcError(const QString &error);
    void onXmppLogMessage(QXmppLogger::MessageType type, const QString &msg);
    void slotOrvoUserNameChanged(const QString &userName);
    void slotActionDataSent(const QJsonObject &data);

signals:
    void xmppConnected();
    void xmppDisconnected();
    void closeAll();
    void channelConnected();
    void channelDisconnected();
    void channelPayloadReceivedRfbData(const QByteArray &payload);
    void webRtcError(const QString &message);
    void statsNotify(const QJsonObject &stats);
    void peerCheckSuccess(const QString &jid, XmppPingCheckResult status);
    void actionDataReceived(const QString &jid, const QJsonObject &data);

private:
    void init(const QStringList &arguments);
    void parseCommandLine(const QStringList &arguments);
    static void requestExit(int code);

    QString mPeerJid;
    QString mChannelLabel;
    std::unique_ptr<QXmppClient> mClient;
    WebRtcExtention *mExtension = nullptr; // owned by mClient
    ProtocolVersion mProtocolVersion = kProtocolRaw;
    XmppConnector *mConnector = nullptr;   // child of mClient
    QXmppLogger *mLogger = nullptr;        // child of mClient
    XmppLogMasker mLogMasker;              // knows the session's secrets
};
