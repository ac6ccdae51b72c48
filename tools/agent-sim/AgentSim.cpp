/*
 * Runs a scripted device agent for tests: an XMPP client whose rtc IQs arrive through
 * AgentStanzas::received into onReceived, which prints each one and reacts by answering pings and
 * actions and feeding the ICE list, offer and candidates to the LoopbackEngine. Engine signals
 * flow back out as sdp3 and ice_cand IQs to the peer the engine names. A star request and the data
 * channel's opening may come in either order: onStar stores the target in mPendingStar, and
 * whichever of the two comes second calls startBridge, which builds one AgentBridge between the
 * channel and a local RFB port. mViewer, the peer last seen in a ping, offer or star, is where the
 * commands typed on stdin go. Events are printed one line each on stdout for the test to read.
 */
#include "AgentSim.h"

#include "AgentBridge.h"
#include "AgentStanzas.h"
#include "LoopbackEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTextStream>

#include <QXmppClient.h>
#include <QXmppConfiguration.h>
#include <QXmppLogger.h>

#include <unistd.h>

namespace {

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// The ICE list with the secret part of every URL replaced, for printing.
QString maskedCred(const QString &body)
{
    QString shown = body;
    shown.replace(QRegularExpression(QStringLiteral("(turns?://[^:@\"]*:)[^@\"]*@")), QStringLiteral("\\1***@"));
    return shown;
}

// Maps the --condition name to a stanza error condition; any other name, including a misspelt one,
// yields item-not-found.
QXmppStanza::Error::Condition conditionFor(const QString &name)
{
    if (name == QLatin1String("service-unavailable"))
        return QXmppStanza::Error::ServiceUnavailable;
    if (name == QLatin1String("not-allowed"))
        return QXmppStanza::Error::NotAllowed;
    if (name == QLatin1String("forbidden"))
        return QXmppStanza::Error::Forbidden;
    return QXmppStanza::Error::ItemNotFound;
}

} // namespace

AgentSim::AgentSim(const Options &options, QObject *parent)
    : QObject(parent)
    , mOptions(options)
    , mClient(new QXmppClient(this))
    , mStanzas(new AgentStanzas)
    , mEngine(new LoopbackEngine(this))
{
    // Registered here, before start signs in, so every rtc IQ from the first one on passes through
    // AgentStanzas and reaches onReceived.
    mClient->addExtension(mStanzas);
    mClient->setLogger(new QXmppLogger(mClient));
    // The library's traffic log on stderr only when asked for (it shows the sign-in).
    mClient->logger()->setLoggingType(qEnvironmentVariableIsSet("OSPRAY_AGENT_TRACE") ? QXmppLogger::StdoutLogging
                                                                                       : QXmppLogger::NoLogging);
    connect(mStanzas, &AgentStanzas::received, this, &AgentSim::onReceived);
    connect(mClient, &QXmppClient::connected, this,
            [this] { print(QStringLiteral("signed-in %1").arg(mClient->configuration().jid())); });
    connect(mClient, &QXmppClient::disconnected, this, [this] { print(QStringLiteral("signed-out")); });
    connect(mClient, &QXmppClient::error, this, [this](QXmppClient::Error error) {
        print(QStringLiteral("xmpp-error %1").arg(int(error)));
    });

    // Only answers leave the agent, as an sdp3 get IQ to the peer the engine names; any other SDP
    // type reported by the engine is dropped, as this agent only answers offers received via sdp2.
    connect(mEngine, &LoopbackEngine::sdpReady, this, [this](const QString &peer, const QString &type, const QString &sdp) {
        if (type == QLatin1String("answer")) {
            send(peer, QStringLiteral("sdp3"), sdp, QXmppIq::Get);
            print(QStringLiteral("answer-sent"));
        }
    });
    // Each local candidate goes out at once as compact JSON in its own ice_cand IQ, without
    // batching.
    connect(mEngine, &LoopbackEngine::iceCandidate, this, [this](const QString &peer, const QJsonObject &candidate) {
        send(peer, QStringLiteral("ice_cand"), compact(candidate), QXmppIq::Get);
    });
    // Keeps the channel label for the bridge; if a star arrived before the channel opened, its
    // stored target is bridged now.
    connect(mEngine, &LoopbackEngine::dataChannelOpen, this, [this](const QString &, const QString &label) {
        mLabel = label;
        mChannelOpen = true;
        print(QStringLiteral("channel-open %1").arg(label));
        if (!mPendingStar.isEmpty())
            startBridge();
    });
    // After ICE is lost the bridge is gone, and a later star waits for a new channel-open before
    // anything is bridged.
    connect(mEngine, &LoopbackEngine::iceDisconnected, this, [this](const QString &) {
        mChannelOpen = false;
        print(QStringLiteral("channel-closed"));
        stopBridge();
    });
    // Viewer data is printed if asked and handed to the bridge only when one exists; before a star
    // is bridged it goes nowhere.
    connect(mEngine, &LoopbackEngine::payloadReceived, this, [this](const QString &, const QString &, const QByteArray &payload) {
        if (mOptions.printChannel)
            printChannelMessage(payload);
        if (mBridge)
            mBridge->fromChannel(payload);
    });
}

AgentSim::~AgentSim()
{
    // Shuts the engine down while it and the bridge still exist; as a child of this object it is
    // deleted only after this destructor body returns.
    mEngine->shutdown();
}

void AgentSim::print(const QString &line)
{
    // Flushed on every line so a test reading the pipe sees each event as it happens rather than
    // when a buffer fills.
    QTextStream out(stdout);
    out << line << '\n';
    out.flush();
}

void AgentSim::start()
{
    QXmppConfiguration config;
    // The given CA file is added to the default list, not put in its place, so the usual
    // authorities stay trusted as well.
    if (!mOptions.caFile.isEmpty())
        config.setCaCertificates(QSslConfiguration::defaultConfiguration().caCertificates() + QSslCertificate::fromPath(mOptions.caFile));
    config.setHost(mOptions.host);
    config.setPort(mOptions.port);
    config.setDomain(mOptions.domain);
    config.setUser(mOptions.user);
    config.setPassword(mOptions.password);
    config.setResource(mOptions.resource);
    config.setIgnoreSslErrors(false);
    // With reconnection off, a lost server link shows once as signed-out and stays down, where the
    // test can see it.
    config.setAutoReconnectionEnabled(false);
    config.setStreamSecurityMode(mOptions.tls ? QXmppConfiguration::TLSRequired : QXmppConfiguration::TLSDisabled);
    mClient->connectToServer(config);

    // Stdin is watched only from here on, after signing in has begun.
    mStdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(mStdin, &QSocketNotifier::activated, this, &AgentSim::onStdin);
}

void AgentSim::onStdin()
{
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    // Zero is end of file and negative a read error; both mean the driving test closed its end.
    if (n <= 0) {
        // The test went away: end quietly.
        mStdin->setEnabled(false);
        QCoreApplication::quit();
        return;
    }
    // Bytes build up across reads and only complete lines are handled, so a command split over two
    // reads still works; a trailing partial line waits for the next read.
    mStdinBuffer.append(buffer, int(n));
    int newline;
    while ((newline = mStdinBuffer.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(mStdinBuffer.left(newline)).trimmed();
        mStdinBuffer.remove(0, newline + 1);
        if (line == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else if (line == QLatin1String("drop")) {
            dropChannel();
        } else if (line.startsWith(QLatin1String("action-result "))) {
            // 14 is the length of "action-result "; e.g. "action-result -" stores "-", so later
            // action answers leave action_result out.
            mOptions.actionResult = line.mid(14).trimmed();
            print(QStringLiteral("action-result set %1").arg(mOptions.actionResult));
        } else if (line == QLatin1String("stop") || line == QLatin1String("busy") || line == QLatin1String("skv_socket_error")) {
            // These commands need a peer, set by the last ping, offer or star; they go out as a
            // get IQ whose command is the typed word and whose body is empty.
            if (mViewer.isEmpty()) {
                print(QStringLiteral("no-viewer"));
                continue;
            }
            send(mViewer, line, QString(), QXmppIq::Get);
            print(QStringLiteral("sent %1").arg(line));
        } else if (!line.isEmpty()) {
            print(QStringLiteral("unknown-input %1").arg(line));
        }
    }
}

void AgentSim::send(const QString &to, const QString &command, const QString &body, int type, const QString &id, int condition)
{
    AgentIq iq;
    iq.setType(QXmppIq::Type(type));
    // Requests pass no id and keep whatever the IQ has; replies pass the request's id so the
    // viewer can pair them.
    if (!id.isEmpty())
        iq.setId(id);
    iq.setTo(to);
    iq.command = command;
    iq.body = body;
    // A negative condition means no error element; only error-type replies are given a condition
    // by the callers here.
    if (condition >= 0)
        iq.setError(QXmppStanza::Error(QXmppStanza::Error::Cancel, QXmppStanza::Error::Condition(condition)));
    mClient->sendPacket(iq);
}

void AgentSim::onReceived(const QString &id, const QString &type, const QString &from, const QString &command,
                          const QString &body, const QString &errorCondition)
{
    // An empty command marks an error IQ without an rtc element, or an rtc without a command; it
    // is printed and nothing more.
    if (command.isEmpty()) {
        print(QStringLiteral("error-answer %1 %2").arg(id, errorCondition));
        return;
    }
    if (command == QLatin1String("ping")) {
        print(QStringLiteral("ping from %1 %2").arg(from, body));
        // A ping makes its sender the viewer, the target of stdin commands and of skv_socket_error
        // reports.
        mViewer = from;
        answerPing(id, from);
    } else if (command == QLatin1String("usr")) {
        print(QStringLiteral("usr %1").arg(body));
    } else if (command == QLatin1String("cred")) {
        print(QStringLiteral("cred %1").arg(maskedCred(body)));
        // The ICE list is printed masked but handed to the engine unmasked; a body that is not
        // JSON gives the engine a null document.
        mEngine->setConfiguration(QJsonDocument::fromJson(body.toUtf8()));
    } else if (command == QLatin1String("sett")) {
        print(QStringLiteral("sett %1").arg(body));
    } else if (command == QLatin1String("sdp2")) {
        print(QStringLiteral("offer from %1").arg(from));
        mViewer = from;
        // The offer's sender becomes the viewer; the engine's answer comes back through sdpReady.
        if (!mEngine->handleOffer(from, body, QJsonObject()))
            print(QStringLiteral("offer-refused"));
    } else if (command == QLatin1String("ice_cand")) {
        print(QStringLiteral("candidate from %1").arg(from));
        mEngine->addIceCandidate(from, body);
    } else if (command == QLatin1String("star")) {
        print(QStringLiteral("star %1").arg(body));
        onStar(from, body);
    } else if (command == QLatin1String("stop")) {
        print(QStringLiteral("stop from %1").arg(from));
        // The bridge is closed first, then the engine's connection to that peer.
        stopBridge();
        mEngine->closePeer(from);
    } else if (command == QLatin1String("action")) {
        print(QStringLiteral("action %1 %2").arg(type, body));
        if (type == QLatin1String("get")) {
            // Only get actions are answered: the reply echoes the request's JSON fields and adds
            // action_result unless it is "-"; e.g. body {"a":1} with "ok" gives
            // {"a":1,"action_result":"ok"}, and a body that is not a JSON object gives just
            // {"action_result":"ok"}.
            QJsonObject reply = QJsonDocument::fromJson(body.toUtf8()).object();
            if (mOptions.actionResult != QLatin1String("-"))
                reply.insert(QStringLiteral("action_result"), mOptions.actionResult);
            send(from, QStringLiteral("action"), compact(reply), QXmppIq::Result, id);
        }
    } else {
        print(QStringLiteral("command %1 %2 %3").arg(command, type, body));
    }
}

void AgentSim::answerPing(const QString &id, const QString &from)
{
    // silence sends no reply at all; each other kind ends with an answered line.
    const QString &answer = mOptions.answer;
    if (answer == QLatin1String("silence")) {
        print(QStringLiteral("ping-ignored"));
        return;
    }
    if (answer == QLatin1String("pong")) {
        // max_proto is always 1 and cur_proto is the --protocol value, which main limits to 0 or
        // 1.
        const QJsonObject pong{{QStringLiteral("ver"), mOptions.pongVersion},
                               {QStringLiteral("kvr_protocol_ver"), QStringLiteral("0.0")},
                               {QStringLiteral("max_proto"), 1},
                               {QStringLiteral("cur_proto"), mOptions.protocol}};
        send(from, QStringLiteral("pong"), compact(pong), QXmppIq::Result, id);
    } else if (answer == QLatin1String("error")) {
        // The error answer carries no command, only the chosen condition, on an error-type IQ with
        // the ping's id.
        send(from, QString(), QString(), QXmppIq::Error, id, int(conditionFor(mOptions.errorCondition)));
    } else {
        // busy, autherr, deny or any other word becomes the reply's command itself, as a result IQ
        // or, with --as-error, as an error IQ with not-allowed.
        send(from, answer, QString(), mOptions.answerAsError ? QXmppIq::Error : QXmppIq::Result, id,
             mOptions.answerAsError ? int(QXmppStanza::Error::NotAllowed) : -1);
    }
    print(QStringLiteral("answered %1").arg(answer));
}

void AgentSim::onStar(const QString &from, const QString &body)
{
    mViewer = from;
    // A second star before the channel opens replaces the first one's target.
    mPendingStar = body;
    if (mChannelOpen)
        startBridge();
}

void AgentSim::startBridge()
{
    const QString body = mPendingStar;
    // Cleared first so each star is bridged at most once, whether startBridge is reached from
    // onStar or from channel-open.
    mPendingStar.clear();
    const int colon = body.lastIndexOf(QLatin1Char(':'));
    const QString host = body.left(colon);
    quint16 port = quint16(body.mid(colon + 1).toUInt());
    // The viewer always names the screen server's usual address; tests run theirs elsewhere.
    if (host == QLatin1String("127.0.0.1") && port == 5910)
        port = mOptions.rfbPort;
    // Only the loopback address is bridged; a refused target is reported to the viewer as
    // skv_socket_error, the same command a failed connect sends.
    if (host != QLatin1String("127.0.0.1") || port == 0) {
        print(QStringLiteral("star-refused %1").arg(body));
        send(mViewer, QStringLiteral("skv_socket_error"), QString(), QXmppIq::Get);
        return;
    }
    // Any earlier bridge is closed first so only the new one stays connected.
    stopBridge();
    mBridge = new AgentBridge(mEngine, mViewer, mLabel, mOptions.protocol, this);
    connect(mBridge, &AgentBridge::connected, this, [this, port] { print(QStringLiteral("rfb-connected %1").arg(port)); });
    connect(mBridge, &AgentBridge::closed, this, [this] { print(QStringLiteral("rfb-closed")); });
    // A failed connect is reported twice: as rfb-error on stdout and as skv_socket_error to the
    // viewer.
    connect(mBridge, &AgentBridge::failed, this, [this](const QString &reason) {
        print(QStringLiteral("rfb-error %1").arg(reason));
        send(mViewer, QStringLiteral("skv_socket_error"), QString(), QXmppIq::Get);
    });
    mBridge->connectTo(host, port);
}

void AgentSim::dropChannel()
{
    // Needs both a known viewer and an open channel; otherwise it prints no-channel and changes
    // nothing.
    if (mViewer.isEmpty() || !mChannelOpen) {
        print(QStringLiteral("no-channel"));
        return;
    }
    stopBridge();
    // The peer's connection just closes: the viewer hears no "stop".
    mEngine->closePeer(mViewer);
    // Marked closed here, so a star after the drop waits for a new channel-open instead of
    // bridging at once.
    mChannelOpen = false;
    print(QStringLiteral("dropped"));
}

void AgentSim::printChannelMessage(const QByteArray &payload)
{
    // Under protocol 0 the channel carries raw bytes with no header, so only the size is shown.
    if (mOptions.protocol == 0) {
        print(QStringLiteral("channel-message raw bytes=%1").arg(payload.size()));
        return;
    }
    // The 15-byte header: magic, type, length, sequence (little-endian).
    if (payload.size() < 15) {
        print(QStringLiteral("channel-message short bytes=%1").arg(payload.size()));
        return;
    }
    // Byte 2 is the type and bytes 7 to 14 the sequence, little-endian: e.g. bytes 7 and 8 of 0x01
    // and 0x02 with the rest zero give sequence 513.
    const auto *bytes = reinterpret_cast<const uchar *>(payload.constData());
    quint64 sequence = 0;
    for (int i = 0; i < 8; ++i)
        sequence |= quint64(bytes[7 + i]) << (8 * i);
    print(QStringLiteral("channel-message type=%1 bytes=%2 seq=%3").arg(int(bytes[2])).arg(payload.size()).arg(sequence));
}

void AgentSim::stopBridge()
{
    if (mBridge) {
        // deleteLater defers deletion to the event loop; mBridge, a QPointer, reads null only once
        // that deletion has happened.
        mBridge->close();
        mBridge->deleteLater();
    }
}
