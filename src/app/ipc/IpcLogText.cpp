#include "IpcLogText.h"

#include "logging/LogMasking.h"
#include "settings/IpcCommands.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace remote::ipc {

namespace {
const QString kMask = QStringLiteral("***");

QJsonObject maskedStart(QJsonObject start)
{
    if (start.contains(QLatin1String(IPCCommands::kLink)))
        start.insert(QLatin1String(IPCCommands::kLink), kMask);
    if (start.value(QLatin1String(IPCCommands::kXmpp)).isObject()) {
        QJsonObject xmpp = start.value(QLatin1String(IPCCommands::kXmpp)).toObject();
        if (xmpp.contains(QLatin1String("password")))
            xmpp.insert(QStringLiteral("password"), kMask);
        start.insert(QLatin1String(IPCCommands::kXmpp), xmpp);
    }
    return start;
}

bool isTelemetryRecord(const IpcMessage &message)
{
    return message.command.startsWith(QLatin1String("LOG_"));
}
} // namespace

QString ipcLogText(const IpcMessage &message)
{
    if (isTelemetryRecord(message)) {
        const QJsonDocument record = QJsonDocument::fromJson(message.payload.toString().toUtf8());
        if (!record.isObject())
            return message.toText();
        return message.command + QLatin1Char(':') + QString::fromUtf8(logging::recordLogText(record.object()));
    }
    if (!message.isCommand(IPCCommands::START))
        return message.toText();
    // Parsed as the START handler parses it; anything else is masked whole.
    const QJsonDocument doc = QJsonDocument::fromJson(message.payload.toString().toUtf8());
    if (!doc.isObject())
        return message.command + QLatin1Char(':') + kMask;
    return message.command + QLatin1Char(':')
        + QString::fromUtf8(QJsonDocument(maskedStart(doc.object())).toJson(QJsonDocument::Compact));
}

QString ipcLogText(const QString &text)
{
    const IpcMessage decoded = IpcMessage::fromText(text);
    return decoded.isCommand(IPCCommands::START) || isTelemetryRecord(decoded) ? ipcLogText(decoded) : text;
}

QByteArray ipcLogText(const QByteArray &message)
{
    return ipcLogText(QString::fromUtf8(message)).toUtf8();
}

} // namespace remote::ipc
