#pragma once

#include "rfb/ConnectionState.h"
#include "rfb/RfbDisplayInfo.h"
#include "rfb/RfbDisplayList.h"
#include "rfb/RfbEncoding.h"
#include "rfb/RfbServerSettings.h"
#include "session/DataChannelTransport.h"
#include "settings/KvrLink.h"
#include "settings/ProxyOptions.h"
#include "settings/XmppOptions.h"
#include "signalling/XmppConnectionData.h"
#include "signalling/XmppPingCheckResult.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class RfbFrameBuffer;
class XmppClient;

namespace SkvViewer {

class RfbEngine;

// The set-up of the viewer's remote session: it signs in to the XMPP server
// with an identity taken from the connection link, checks the device's agent,
// has the data channel opened, judges the channel, asks the agent to connect
// the screen server, and feeds the channel's bytes to its RFB engine. The
// engine (engine()) is the protocol's own Qt face: the window connects to its
// signals and slots directly (its signalUpdateRfbData and
// signalPauseDisplaying blocking-queued, the rest queued), and reads the view
// port from its display list under its mutex. Here are only what the set-up
// adds: the connection states, the link check, the curtain requests, and the
// client messages, which are dropped while no stream runs.
//
// The window's session creates it with the view's framebuffer record, which
// it shares (a thread left to end after its window keeps the record it
// writes), and moves it to the thread "rfb_handler_thread": the thread's started
// signal runs slotStartHandler (which builds the XMPP session), its finished
// signal runs slotFinishHandler (which tears it down again, on this thread
// while it ends). Each start is one connection attempt.
class RfbHandler : public QObject
{
    Q_OBJECT
public:
    // Time limits of the set-up, in milliseconds; tests shorten them.
    struct Timings
    {
        int refusalDelay = 3600;    // a refused peer check is reported this much later
        int channelDeadline = 30000; // from Connecting to an open channel
        int handshakeCheck = 250;   // how often the engine's handshake deadline is checked
        int statsRetry = 100;       // statistics without a candidate pair are asked again
        int statsDeadline = 5000;   // ... for this long, then no more
        int pingTimeout = 150000;   // the agent's answer to the peer check
    };

    // The address and port the agent connects its screen-server client to.
    static constexpr quint16 kScreenServerPort = 5910;

    explicit RfbHandler(std::shared_ptr<RfbFrameBuffer> frameBuffer);
    ~RfbHandler() override;

    // For tests and tools; all of it belongs to the handler's thread.
    RfbEngine *engine() const { return mEngine; }
    XmppClient *xmppClient() const { return mXmppClient.get(); }
    QString agentJid() const { return mAgentJid; }
    QString orvoUserName() const { return mOrvoUserName; }
    void setTimings(const Timings &timings) { mTimings = timings; }
    Timings timings() const { return mTimings; }
    // How far received bytes may get ahead of the engine before the stream
    // ends (DataChannelTransport::kMaxWaitingBytes unless set).
    void setMaxWaitingBytes(qint64 bytes) { mTransport.setMaxWaitingBytes(bytes); }
    // The command line the XMPP session reads its data-channel options from
    // (the program's own when empty). Set before the thread starts.
    void setXmppArguments(const QStringList &arguments) { mXmppArguments = arguments; }

    // What the XMPP session signs in with for a link: the resource
    // "kestrel-" + token (a generated one when the token is empty), the link's
    // company and domain, the session's server options and the proxy settings.
    static XmppConnectionData connectionDataFor(const KvrLink::ServerPart &link, const QString &token,
                                                const settings::XmppOptions &options,
                                                const settings::ProxyOptions &proxy);

    // What the channel statistics say: whether they hold a candidate pair,
    // its three flags and whether either end is a relay.
    struct ChannelVerdict
    {
        bool hasPair = false;
        bool active = false;
        bool readable = false;
        bool writable = false;
        bool relay = false;
        bool isGood() const { return active && readable && writable; }
    };
    static ChannelVerdict judgeChannel(const QJsonObject &stats);


signals:
    // Never emitted: the view polls the framebuffer, and the channel closes
    // with the thread's finish.
    void signalImageUpdated();
    void signalCloseChannelConnection();
    void signalHandlerStarted();
    void signalHandlerStoped();
    void signalConnectionError(const QString &message);
    void signalConnectionStateChanged(SkvViewer::ConnectionState connectionType, const QString &message = QString());
    void signalCloseAll();
    void signalCurtainModeActivated(bool activate, int result);

public slots:
    void slotSetPseudoEncoding(SkvViewer::RfbPseudoEncoding enc);
    void slotReceiveFromVncServer(const QByteArray &data);
    // To the engine while the stream runs; dropped otherwise.
    void slotSendMessageToVncServer(const QByteArray &data);
    void slotStartHandler();
    void slotFinishHandler();
    // The encoding options of the settings store, handed to the engine.
    void slotUpdateEncoderOptions();
    void slotUpdatePixelFormat();
    void slotOrvoUserNameChanged(const QString &userName);
    bool slotConnectToServer(const QString &kvrJid, const QString &token, const QString &turnCredential,
                             const settings::XmppOptions &xmppOptions);
    void slotCurtainModeActivate(bool activate);
    void slotCheckClient();
    void slotClientVerified(const QString &jid, XmppPingCheckResult status);
    void slotChannelConnected();
    void slotChannelDisconnected();
    void slotStatsNotify(const QJsonObject &stats);
    void slotActionDataReceived(const QString &jid, const QJsonObject &data);
    void slotWebRtcError(const QString &error);
    void slotConnectionStateChanged(SkvViewer::ConnectionState state, const QString &userMessage = QString());

private:
    void startWebRtcConnection();
    void onChannelClosed(const QString &jid);
    void onServerInit();
    void onChannelDeadline();
    void checkHandshake();
    void requestStats();
    void reportRefusal();
    // Ends this attempt with the Error state (once); the window starts a new one.
    void failSetUp(const QString &what, const QString &message);
    void stopSetUpTimers();
    void disconnectChannelSignals();
    void applyEncodingSettings();

    std::shared_ptr<RfbFrameBuffer> mFrameBuffer;
    RfbEngine *mEngine = nullptr; // child, deleted while the record is held
    DataChannelTransport mTransport;
    std::unique_ptr<XmppClient> mXmppClient;
    QString mAgentJid;
    QString mOrvoUserName;
    QStringList mXmppArguments;
    Timings mTimings;

    // Set-up progress of the current start of the thread.
    bool mChannelRequested = false;
    bool mChannelOpen = false;
    bool mServerInitDone = false;
    bool mSetUpFailed = false;
    // No candidate pair came within the statistics bound: they are not asked for again.
    bool mStatsGivenUp = false;
    XmppPingCheckResult mRefusal = XmppPingCheckResult::PingOk;
    // Children, so that they move to the handler's thread with it.
    QTimer *mRefusalTimer = nullptr;
    QTimer *mChannelDeadline = nullptr;
    QTimer *mHandshakeCheck = nullptr;
    QTimer *mStatsRetry = nullptr;
    QElapsedTimer mStatsClock;
};

} // namespace SkvViewer
