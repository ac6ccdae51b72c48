#include "signalling/XmppClient.h"

#include "logging/FileLogger.h"
#include "settings/Configuration.h"
#include "settings/DebugSettings.h"
#include "settings/Deployment.h"
#include "settings/SettingsKeys.h"
#include "signalling/AgentToken.h"
#include "signalling/SignalKeys.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppConnector.h"
#include "signalling/XmppSocketGuard.h"
#include "signalling/XmppStanzaGuard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDebug>
#include <QLoggingCategory>
#include <QSettings>

#include <QXmppPresence.h>

namespace {

Q_LOGGING_CATEGORY(lcXmppTraffic, "xmpp", QtDebugMsg)

constexpr char kDeploymentGroup[] = "Xmpp";
constexpr char kFallbackPasswordKey[] = "FallbackPassword";
constexpr char kStunHostKey[] = "StunHost";
constexpr int kStunPort = 19302;

WebRtcLoggingData readLoggingData()
{
    settings::DebugSettings debug;
    settings::Configuration::loadUserSettingsNode(debug);
    WebRtcLoggingData data;
    data.flag = true;
    data.enabled = debug.enabled;
    data.level = debug.webRtcLogLevel;
    data.logFilePath = logging::logFilePathFor(QStringLiteral("Kestrel.remoting.log"));
    return data;
}

QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;"));
}

} // namespace

XmppClient::XmppClient()
{
    init(QCoreApplication::arguments());
}

XmppClient::XmppClient(const QStringList &arguments)
{
    init(arguments);
}

void XmppClient::init(const QStringList &arguments)
{
    mClient = std::make_unique<QXmppClient>();

    mExtension = new WebRtcExtention(readLoggingData());
    connect(mExtension, &WebRtcExtention::error, this, &XmppClient::onWebRtcError);
    connect(mExtension, &WebRtcExtention::statsNotify, this, &XmppClient::statsNotify);
    connect(mExtension, &WebRtcExtention::channelPayloadReceivedRfbData, this,
            &XmppClient::channelPayloadReceivedRfbData);
    connect(mExtension, &WebRtcExtention::channelDisconnected, this, &XmppClient::channelDisconnected);
    connect(mExtension, &WebRtcExtention::peerCheckSuccess, this, &XmppClient::peerCheckSuccess);
    connect(mExtension, &WebRtcExtention::actionDataReceived, this, &XmppClient::actionDataReceived);
    connect(mExtension, &WebRtcExtention::closeAll, this, &XmppClient::closeAll);
    connect(mExtension, &WebRtcExtention::channelConnected, this, &XmppClient::onChannelConnected);

    parseCommandLine(arguments);
    mExtension->helper()->setProtocolVersion(mProtocolVersion);

    // Errors reach the session through the connector, which keeps the
    // fallback's own error to itself and runs the reconnection schedule.
    mConnector = new XmppConnector(mClient.get());
    connect(mClient.get(), &QXmppLoggable::logMessage, this, &XmppClient::onXmppLogMessage);
    connect(mClient.get(), &QXmppClient::connected, this, &XmppClient::xmppConnected);
    connect(mClient.get(), &QXmppClient::disconnected, this, &XmppClient::xmppDisconnected);
    connect(mConnector, &XmppConnector::errorOccurred, this, &XmppClient::onXmppError);

    // The library's default logger is one for the whole process; each
    // session gets its own, which only emits.
    mLogger = new QXmppLogger(mClient.get());
    mLogger->setLoggingType(QXmppLogger::SignalLogging);
    mClient->setLogger(mLogger);

    // The library's parser reads only stanzas it can read at once, within
    // bounds. Should this library's stream not take the socket's guard, the
    // first extension still drops a stanza nested too deep before the
    // library reads it, and the thread's stack holds what the parser takes
    // first.
    if (!XmppSocketGuard::install(mClient.get()))
        qWarning("XMPP: the socket's guard does not fit this library; stanzas reach its parser unchecked, and deep "
                 "ones are dropped only after it");
    mClient->insertExtension(0, new XmppStanzaGuard);
    mClient->addExtension(mExtension);

    // The default ICE entry: a public STUN server named by the deployment.
    const QString stunHost = settings::Deployment::valueOrWarn(QLatin1String(kDeploymentGroup), QLatin1String(kStunHostKey),
                                                               QStringLiteral("the default STUN server"));
    if (!stunHost.isEmpty())
        mExtension->helper()->setTurnParams(QStringLiteral("stun:%1:%2").arg(stunHost).arg(kStunPort));
}

XmppClient::~XmppClient()
{
    mConnector->disconnectFromServer();
    mClient->removeExtension(mExtension); // deletes it
    mExtension = nullptr;
    mClient.reset();
}

void XmppClient::parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("kvr"), QStringLiteral("kvr"));
    const QCommandLineOption protocolOption({QStringLiteral("p"), QStringLiteral("prot-ver")},
                                            QStringLiteral("Protocol version"), QStringLiteral("protocol"));
    const QCommandLineOption stressOption({QStringLiteral("s"), QStringLiteral("stress")},
                                          QStringLiteral("run stress test"));
    parser.addOption(protocolOption);
    parser.addOption(stressOption);

    // parse(), not process(): process() ends the process from this thread.
    if (!parser.parse(arguments)) {
        qCritical().noquote() << parser.errorText();
        requestExit(1);
        return;
    }

    const QString text = parser.value(protocolOption);
    uint version = 0;
    if (!text.isEmpty()) {
        bool ok = false;
        version = text.toUInt(&ok, 10);
        if (!ok) {
            qWarning().noquote().nospace() << "Invalid protocol number: " << text;
            version = 0;
        }
    }
    if (version > kMaxProtocolVersion) {
        qCritical().noquote().nospace() << "Protocol version not supported: " << version << " Max :"
                                        << kMaxProtocolVersion;
        requestExit(1);
        return;
    }
    mProtocolVersion = static_cast<ProtocolVersion>(version);
}

void XmppClient::requestExit(int code)
{
    // Handed to the main loop: this object lives on the RFB thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [code] { QCoreApplication::exit(code); }, Qt::QueuedConnection);
}

QXmppConfiguration XmppClient::configurationFor(const XmppConnectionData &data)
{
    QXmppConfiguration config;
    config.setHost(data.host.isEmpty() ? QStringLiteral("xmpp.") + data.domain : data.host);
    config.setDomain(data.domain);
    config.setUser(data.resource + QLatin1Char('.') + data.company);
    QString password = data.password;
    if (password.isEmpty())
        password = settings::Deployment::valueOrWarn(QLatin1String(kDeploymentGroup),
                                                     QLatin1String(kFallbackPasswordKey),
                                                     QStringLiteral("the XMPP sign-in without a session password"));
    config.setPassword(password);
    config.setPort(data.port == 0 ? 443 : data.port);
    config.setNetworkProxy(data.proxy);
    switch (data.tlsMode) {
    case 0:
        config.setStreamSecurityMode(QXmppConfiguration::TLSEnabled);
        break;
    case 1:
        config.setStreamSecurityMode(QXmppConfiguration::TLSDisabled);
        break;
    default:
        // 2, and any value out of range: an unknown mode never weakens TLS.
        config.setStreamSecurityMode(QXmppConfiguration::TLSRequired);
        break;
    }
    // Certificate errors always fail the connection (also the library's
    // default in this version, stated here on purpose).
    config.setIgnoreSslErrors(false);
    // SASL only, in the library's order of mechanisms (SCRAM first).
    config.setUseSASLAuthentication(true);
    config.setUseNonSASLAuthentication(false);
    // The connector runs the reconnection schedule.
    config.setAutoReconnectionEnabled(false);
    return config;
}

bool XmppClient::connectToServer(const XmppConnectionData &data)
{
    const QXmppConfiguration config = configurationFor(data);

    // The password also as XML would carry it, for library texts that quote
    // a stanza.
    QStringList secrets{config.password(), xmlEscaped(config.password())};
    // The resource carries the link's token after its first hyphen.
    const int hyphen = data.resource.indexOf(QLatin1Char('-'));
    if (hyphen >= 0)
        secrets << data.resource.mid(hyphen + 1);
    mLogMasker.setSecrets(secrets);

    qDebug().noquote().nospace() << mLogMasker.text(QStringLiteral("Xmpp connect: ") + config.user() + QLatin1Char('@')
                                                    + config.domain());
    mConnector->connectToServer(config, QXmppPresence(QXmppPresence::Available), data.useDirectConnectionFallback);
    return true;
}

void XmppClient::setPeerJid(const QString &jid)
{
    mPeerJid = jid;
    mExtension->setExpectedPeer(jid);
}

bool XmppClient::sendRfbData(const QByteArray &data)
{
    return mExtension->helper()->sendChannelPayload(mPeerJid, mChannelLabel, data, kSourceRfbData);
}

void XmppClient::requestChannelStats()
{
    mExtension->helper()->getStats(mPeerJid);
}

void XmppClient::slotOrvoUserNameChanged(const QString &userName)
{
    mExtension->helper()->setUserName(userName);
}

void XmppClient::slotActionDataSent(const QJsonObject &data)
{
    mExtension->helper()->sendActionData(mPeerJid, data);
}

void XmppClient::setReconnectionDelays(const XmppReconnectionDelays &delays)
{
    mConnector->setDelays(delays);
}

void XmppClient::onChannelConnected(const QString &peer_jid, const QString &label)
{
    Q_UNUSED(peer_jid)
    mChannelLabel = label;
    emit channelConnected();
}

void XmppClient::onXmppError(QXmppClient::Error error)
{
    qDebug().noquote().nospace() << "Connection error: " << static_cast<int>(error);
}

void XmppClient::onWebRtcError(const QString &error)
{
    if (error == QLatin1String(SignalKeys::Error::kPlugin)) {
        requestExit(2);
        return;
    }
    emit webRtcError(error);
}

void XmppClient::onXmppLogMessage(QXmppLogger::MessageType type, const QString &msg)
{
    const bool received = type & QXmppLogger::ReceivedMessage;
    if (received || type & QXmppLogger::SentMessage) {
        // White space between stanzas is no stanza: it has no entry.
        const QString entry = mLogMasker.stanzas(msg);
        if (!entry.isEmpty())
            qCDebug(lcXmppTraffic).noquote().nospace() << (received ? "• <<< • " : "• >>> • ") << entry;
        return;
    }
    qCDebug(lcXmppTraffic).noquote().nospace() << "• " << mLogMasker.text(msg);
}
