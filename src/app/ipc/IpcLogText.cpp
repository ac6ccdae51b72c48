#include "IpcLogText.h"

#include "app/ipc/IpcCommandTable.h"
#include "logging/LogMasking.h"
#include "settings/IpcCommands.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace remote::ipc {

namespace {
const QString kMask = QStringLiteral("***");

using Secret = IpcCommandTable::Secret;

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

Secret secretOf(const IpcMessage &message)
{
    if (const IpcCommandTable::Row *row = IpcCommandTable::find(message))
        return row->secret;
    // The log sender takes any channel name: a record under a name without
    // a row is masked all the same.
    if (message.command.startsWith(QLatin1String("LOG_")))
        return Secret::Record;
    return Secret::None;
}
} // namespace

QString ipcLogText(const IpcMessage &message)
{
    const QString prefix = message.command + QLatin1Char(':');
    switch (secretOf(message)) {
    case Secret::None:
        break;
    case Secret::Payload:
        return prefix + kMask;
    case Secret::StartMembers: {
        // Parsed as the START handler parses it; anything else is masked whole.
        const QJsonDocument doc = QJsonDocument::fromJson(message.payload.toString().toUtf8());
        if (!doc.isObject())
            return prefix + kMask;
        return prefix + QString::fromUtf8(QJsonDocument(maskedStart(doc.object())).toJson(QJsonDocument::Compact));
    }
    case Secret::Record: {
        const QJsonDocument record = QJsonDocument::fromJson(message.payload.toString().toUtf8());
        if (!record.isObject())
            break;
        return prefix + QString::fromUtf8(logging::recordLogText(record.object()));
    }
    }
    return message.toText();
}

QString ipcLogText(const QString &text)
{
    const IpcMessage decoded = IpcMessage::fromText(text);
    return secretOf(decoded) == Secret::None ? text : ipcLogText(decoded);
}

QByteArray ipcLogText(const QByteArray &message)
{
    return ipcLogText(QString::fromUtf8(message)).toUtf8();
}

} // namespace remote::ipc
