/*
 * Runs the viewer's application object: it creates the window, talks to a local controller over
 * IPC and turns controller messages into window changes and window events into commands sent back.
 * Incoming text is decoded once in sltReceiveMessage and handed to the command table, which
 * dispatches it on this object; outgoing commands go through sendCommand. A link given to start
 * replaces the controller's START message and no IPC client is created, so every send is then
 * skipped. The loggers feed an IpcLogSender whose records leave through sendRecord, and
 * shutdownTelemetry flushes and detaches them on aboutToQuit before the link closes.
 */
#include "MainApplication.h"

#include "app/ConfigReader.h"
#include "settings/ProductIdentity.h"
#include "app/ipc/IpcCommandTable.h"
#include "app/ipc/IpcLocalClient.h"
#include "app/ipc/IpcLogText.h"
#include "app/ipc/IpcMessage.h"
#include "app/ipc/IpcServerName.h"
#include "settings/KvrLink.h"
#include "platform/identity/PeerCredentials.h"
#include "platform/identity/ProcessIdentity.h"
#include "platform/identity/WindowActivation.h"
#include "settings/CEnvironment.h"
#include "telemetry/AuditLogger.h"
#include "telemetry/IpcLogSender.h"
#include "telemetry/TelvoLogger.h"
#include "telemetry/VantorLogger.h"
#include "ui/window/ConnectionStateTable.h"
#include "ui/window/DeviceNameText.h"
#include "ui/window/SkvViewerWindow.h"

#include <QCommandLineParser>
#include <QDebug>
#include <QJsonDocument>
#include <QTimer>

using telemetry::audit::AuditLogger;
using telemetry::telvo::TelvoLogger;
using telemetry::vantor::VantorLogger;

namespace {
// Upper bound on waiting for queued log data to be written at shutdown.
constexpr int kFlushTimeoutMs = 3000;
} // namespace

// Registered by name so these types can travel through queued connections.
MainApplication::MainApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    qRegisterMetaType<IPCCommands::ViewerTerminationReason>("IPCCommands::ViewerTerminationReason");
    qRegisterMetaType<ViewerConnectionType>("ViewerConnectionType");
}

// The telemetry sender is released before the window.
MainApplication::~MainApplication()
{
    mTelemetrySender.reset();
    mWindow.reset();
}

// Replaces any earlier window; always returns true.
bool MainApplication::start(const QString &link)
{
    mWindow.reset();
    mWindow = std::make_unique<SkvViewerWindow>();

    // Wire before the link can report anything: a controller that is absent
    // fails the connection attempt, and that must close the window.
    connect(this, &MainApplication::closeViewer, this, &MainApplication::closeWindow);
    connect(mWindow.get(), &SkvViewerWindow::signalShowAboutDialog, this, &MainApplication::sltSendShowAboutDialogReq);
    connect(mWindow.get(), &SkvViewerWindow::signalAboutToClose, this, &MainApplication::sltSendAboutToClose);
    connect(mWindow.get(), &SkvViewerWindow::signalUpdateStatus, this, &MainApplication::sltViewerStatusUpdated);
    connect(mWindow.get(), &SkvViewerWindow::signalConnectionTypeChanged, this, &MainApplication::sltConnectionTypeChanged);

    // With a link, START is handled right here, before telemetry starts, and mIpcClient stays
    // null, so READY, STATUS and every later command are skipped.
    if (!link.isEmpty()) {
        const QJsonObject start{{QLatin1String(IPCCommands::kLink), link}};
        sltReceiveMessage(QLatin1String(IPCCommands::START) + QLatin1Char(':')
                          + QString::fromUtf8(QJsonDocument(start).toJson(QJsonDocument::Compact)));
    } else {
        mIpcClient = new remote::ipc::IpcLocalClient(this);
        connect(mIpcClient, &remote::ipc::IpcLocalClient::onReceiveMessage, this, &MainApplication::sltReceiveMessage,
                Qt::QueuedConnection);
        connect(mIpcClient, &remote::ipc::IpcLocalClient::onIpcConnected, this, &MainApplication::sltIpcConnected);
        connect(mIpcClient, &remote::ipc::IpcLocalClient::onIpcDisconnected, this, &MainApplication::sltIpcDisconnected);
        mIpcClient->setServerName(remote::ipc::ipcServerName());
        // Opened from the event loop, so that a failure closes a window whose
        // closing can end that loop.
        QTimer::singleShot(0, mIpcClient, &remote::ipc::IpcLocalClient::open);
    }

    initTelemetry();
    return true;
}

// Example: arguments "viewer -p 2 abc" give "abc": parse skips the program name and -p takes "2"
// as its value, while -s takes none.
QString MainApplication::sessionIdentifier() const
{
    // The first positional argument; the option words of the command line
    // (read later by the XMPP session) are skipped with their values.
    QCommandLineParser parser;
    parser.addOption({{QStringLiteral("p"), QStringLiteral("prot-ver")}, QString(), QStringLiteral("version")});
    parser.addOption({{QStringLiteral("s"), QStringLiteral("stress")}, QString()});
    parser.parse(arguments());
    const QStringList positional = parser.positionalArguments();
    return positional.isEmpty() ? QString() : positional.constFirst();
}

// Acts only from Initial or LinkLost, so a repeated connected report cannot send AUTH twice. A
// controller run by another OS user gets its link closed and the state stays as it was.
void MainApplication::sltIpcConnected()
{
    qDebug() << "slIpcConnected";
    if (mAgentLinkState != Initial && mAgentLinkState != LinkLost)
        return;
    if (!mIpcClient || !platform::PeerCredentials::peerIsSameUser(mIpcClient->socketDescriptor())) {
        qWarning() << "IPC: the controller's socket is served by another user; closing the link";
        if (mIpcClient)
            mIpcClient->closeConnection();
        return;
    }
    mAgentLinkState = Connected;
    const QString session = sessionIdentifier();
    // Without a session identifier the state stays Connected and no AUTH is sent.
    if (!session.isEmpty()) {
        qDebug() << "message to client sent: (" << session << ")";
        VantorLogger::instance().setValues(QJsonObject{{QStringLiteral("session_id"), session}});
        sendCommand(IPCCommands::AUTH, session);
        mAgentLinkState = AuthSent;
    }
}

// Any loss of the controller link closes the viewer.
void MainApplication::sltIpcDisconnected()
{
    qDebug() << "slIpcDisconnected";
    mAgentLinkState = LinkLost;
    emit closeViewer(IPCCommands::ClosedByViewer);
}

void MainApplication::sltReceiveMessage(const QString &data)
{
    // Decoded once: what is logged (masked) is what is dispatched. One line
    // a message, bounded: a message may run to megabytes.
    const IpcMessage message = IpcMessage::fromText(data);
    qDebug().noquote() << "Received command" << remote::ipc::ipcDispatchName(message) << "from Pallock: "
                       << remote::ipc::ipcDispatchLine(message, data);

    // A name without a handler has had its log lines; nothing more.
    remote::ipc::IpcCommandTable::dispatch(*this, message);
}

// A payload that is not a JSON object still shows the window and reports READY; only the
// connection data is skipped.
void MainApplication::handleStart(const QString &payload)
{
    mAgentLinkState = StartReceived;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8());
    if (document.isObject()) {
        const QJsonObject start = document.object();
        KvrLink link;
        link.link = start.value(QLatin1String(IPCCommands::kLink)).toString().trimmed();
        // The trimmed text is kept even when parsing fails; valid records the outcome.
        link.valid = link.parse(link.link);
        // The message's XMPP options are merged first, and the merged set is what the window
        // receives.
        CEnvironment::instance().mergeXmppOptions(start.value(QLatin1String(IPCCommands::kXmpp)).toObject());
        mWindow->setConnectionData(link, CEnvironment::instance().xmppOptions());
        const QString user = start.value(QLatin1String(IPCCommands::kUser)).toString();
        mWindow->setOrvoUser(user);
        emit mWindow->signalOrvoUserChanged(user);
        mWindow->setPolicy(start.value(QLatin1String(IPCCommands::kPolicy)).toInt());
    } else {
        // The payload is not logged: it may carry the link and the password.
        qWarning() << "IPC: Error START parameter: ***";
    }
    mWindow->show();
    if (mIpcClient) {
        sendCommand(IPCCommands::READY);
        sendCommand(IPCCommands::STATUS,
                    QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("statusCode"), 4}}).toJson(QJsonDocument::Indented)));
    }
}

// Empty or non-object JSON is ignored. The reader points at the local object, which lives for this
// call only; a missing deviceId gives -1.
void MainApplication::handleDeviceInfo(const QString &payload)
{
    qDebug() << "Received command DEVICE_INFO";
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8());
    if (document.isEmpty() || !document.isObject())
        return;
    const QJsonObject info = document.object();
    const ConfigReader reader(&info);
    // Every record repeats the name: bounded as the window shows it.
    const QString deviceName = DeviceNameText::shown(reader.readString(QStringLiteral("deviceName"), QString()));
    const int deviceId = reader.readInt(QStringLiteral("deviceId"), -1);
    mWindow->slotRemoteHostNameChanged(deviceName);
    VantorLogger::instance().setValues(QJsonObject{{QStringLiteral("device_name"), deviceName}});
    AuditLogger::instance().setValues(QJsonObject{{QStringLiteral("deviceName"), deviceName}, {QStringLiteral("deviceId"), deviceId}});
}

void MainApplication::handleBringWindowToTop(const QString &payload)
{
    bool ok = false;
    // An unparsable payload becomes handle 0, which is still passed on.
    quintptr handle = quintptr(payload.toULongLong(&ok));
    if (!ok)
        handle = 0;
    qDebug() << "BringWindowToTop:" << handle;
    platform::WindowActivation::bringToTop(handle);
}

void MainApplication::handleShow(const QString &payload)
{
    Q_UNUSED(payload)
    mWindow->setWindowState(Qt::WindowMinimized);
    mWindow->setWindowState(Qt::WindowActive);
    mWindow->raise();
}

void MainApplication::handleClose(const QString &payload)
{
    Q_UNUSED(payload)
    qDebug() << "Received command to close Kestrel";
    // The state is set before closeViewer, whose connected slot closes the window.
    mAgentLinkState = CloseReceived;
    emit closeViewer(IPCCommands::ClosedByViewer);
}

void MainApplication::closeWindow()
{
    if (!mWindow)
        return;
    // Read before close, which hides the window.
    const bool wasVisible = mWindow->isVisible();
    mWindow->close();
    // A window that was never shown does not end the event loop by closing.
    if (!wasVisible)
        QTimer::singleShot(0, this, &QCoreApplication::quit);
}

// Does nothing without an IPC client, as when start was given a link.
void MainApplication::sendCommand(const char *command, const QVariant &payload)
{
    if (mIpcClient)
        mIpcClient->send(IpcMessage{QLatin1String(command), payload}.toText());
}

void MainApplication::sltViewerStatusUpdated()
{
    if (!mIpcClient || !mWindow)
        return;
    // The window reports its status on many occasions (a stop, a device
    // name, a connection error keep the state); the controller hears an
    // outcome only when it changes.
    const char *outcome = ConnectionStateTable::authOutcome(mWindow->lastState());
    // Compared by pointer: a repeated outcome is suppressed only if it comes back as the same
    // pointer. A null outcome is recorded but sends nothing.
    if (outcome == mAuthOutcome)
        return;
    mAuthOutcome = outcome;
    if (outcome)
        sendCommand(outcome);
}

void MainApplication::sltConnectionTypeChanged(ViewerConnectionType type)
{
    sendCommand(IPCCommands::CONNECTION_DIRECTION, int(type));
}

void MainApplication::sltSendAboutToClose(IPCCommands::ViewerTerminationReason reason)
{
    sendCommand(IPCCommands::ABOUT_TO_CLOSE, int(reason));
}

void MainApplication::sltSendShowAboutDialogReq()
{
    sendCommand(IPCCommands::SHOW_ABOUT_DIALOG);
}

// The user agent reads "name/version" from the identity set by the launcher.
QJsonObject MainApplication::buildVantorOptions()
{
    const auto vantor = CEnvironment::instance().vantorSettings();
    return QJsonObject{
        {QStringLiteral("host"), vantor.host},
        {QStringLiteral("url"), vantor.url},
        {QStringLiteral("token"), vantor.token},
        {QStringLiteral("enabled"), vantor.enabled},
        {QStringLiteral("user-agent"),
         QStringLiteral("%1/%2").arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion())},
    };
}

void MainApplication::initTelemetry()
{
    mTelemetrySender = std::make_shared<telemetry::IpcLogSender>();
    telemetry::internal::LogProvider::registerMetaTypes();
    mTelemetrySender->attachProvider(&VantorLogger::instance(), QLatin1String(IPCCommands::LOG_VANTOR));
    mTelemetrySender->attachProvider(&AuditLogger::instance(), QLatin1String(IPCCommands::LOG_AUDIT));
    mTelemetrySender->attachProvider(&TelvoLogger::instance(), QLatin1String(IPCCommands::LOG_TELVO));
    // Direct, so each record goes out on the thread that emits it, at the moment it is ready.
    connect(mTelemetrySender.get(), &telemetry::IpcLogSender::commandDataReady, this, &MainApplication::sendRecord,
            Qt::DirectConnection);

    VantorLogger::SourceInfo source;
    source.vendor = QLatin1String(ProductIdentity::kOrganization);
    source.prod_name = QLatin1String(ProductIdentity::kDisplayName);
    source.app_name = QLatin1String(ProductIdentity::kComponentName);
    source.prod_version = QCoreApplication::applicationVersion();
    source.user = platform::ProcessIdentity::accountName();
    // Falls back to "DOMAIN\USER" built from the environment when no account name is available.
    if (source.user.isEmpty())
        source.user = QString::fromLocal8Bit(qgetenv("USERDOMAIN") + '\\' + qgetenv("USERNAME"));
    source.src_host = platform::ProcessIdentity::hostName().toLower();
    VantorLogger::instance().setSourceInfo(source);
    VantorLogger::instance().setOptions(buildVantorOptions());
    VantorLogger::instance().setInitialized(true);

    AuditLogger::instance().resetLastCreatedAt();
    AuditLogger::instance().setInitialized(true);

    TelvoLogger::instance().setInitialized(true);
    TelvoLogger::instance().setOptions(QJsonObject{{QStringLiteral("enabled"), true}});
}

// The text ends at the first NUL byte. Example: data "abc\0xyz" with command C sends "C:abc".
void MainApplication::sendRecord(const QString &command, const QByteArray &data)
{
    if (!mIpcClient) {
        qDebug() << "Tcp client is udefined!";
        return;
    }
    const int end = data.indexOf('\0');
    const QString text = command + QLatin1Char(':') + QString::fromUtf8(end < 0 ? data : data.left(end));
    if (!mIpcClient->sendData(text.toUtf8()))
        qDebug() << "Error of data sending!";
}

void MainApplication::shutdownTelemetry()
{
    // Waits for queued writes before the loggers stop, so records already handed over can still
    // leave.
    if (mIpcClient && !mIpcClient->waitForBytesWritten(kFlushTimeoutMs))
        qDebug() << "log data was not sent!";

    VantorLogger::instance().deinitialize();
    AuditLogger::instance().deinitialize();
    TelvoLogger::instance().deinitialize();
    if (mTelemetrySender) {
        mTelemetrySender->detachProvider(&VantorLogger::instance());
        mTelemetrySender->detachProvider(&AuditLogger::instance());
        mTelemetrySender->detachProvider(&TelvoLogger::instance());
    }
    mTelemetrySender.reset();
    // Removes every connection from this object's signals, among them closeViewer to closeWindow.
    disconnect(this, nullptr, nullptr, nullptr);

    if (mIpcClient) {
        mIpcClient->disconnect(this);
        // Signals are blocked so that closing the link cannot reach sltIpcDisconnected and emit
        // closeViewer during the quit.
        mIpcClient->blockSignals(true);
        mIpcClient->closeConnection();
    }
}
