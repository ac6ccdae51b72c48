#include "IpcLogText.h"

#include "app/ipc/IpcCommandTable.h"
#include "logging/LogExcerpt.h"
#include "logging/LogMasking.h"
#include "settings/IpcCommands.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace remote::ipc {

namespace {
const QString kMask = QStringLiteral("***");

using Row = IpcCommandTable::Row;
using Secret = IpcCommandTable::Secret;

// The rows a message may match: those of the way it travels, or every row
// where it may travel either way.
enum class Rows { All, FromController, ToController };

const Row *rowOf(const IpcMessage &message, Rows rows)
{
    using Direction = IpcCommandTable::Direction;
    const Row *row = IpcCommandTable::find(message);
    if (!row || rows == Rows::All)
        return row;
    return row->direction == (rows == Rows::FromController ? Direction::FromController : Direction::ToController) ? row
                                                                                                                 : nullptr;
}

// A name of the table, or one the controller's protocol names, in its own
// spelling, whether its row counts here or not: that tells no more than which
// of the protocol's names was read. Any other name by its length only.
QString nameOf(const IpcMessage &message)
{
    if (const Row *row = IpcCommandTable::find(message))
        return QLatin1String(row->name);
    for (const char *name : IPCCommands::kNamedByProtocol) {
        if (message.isCommand(name))
            return QLatin1String(name);
    }
    if (message.command.isEmpty())
        return QString();
    return QStringLiteral("<%1 characters>").arg(message.command.size());
}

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

QString logText(const IpcMessage &message, Rows rows)
{
    const Row *row = rowOf(message, rows);
    const QString name = nameOf(message);
    const QString prefix = name + QLatin1Char(':');
    // Without a row nothing of the payload shows.
    const QString masked = message.payload.toString().isEmpty() ? prefix : prefix + kMask;
    if (!row)
        return masked;
    switch (row->secret) {
    case Secret::None:
        return IpcMessage{name, message.payload}.toText();
    case Secret::Payload:
        return masked;
    case Secret::StartMembers: {
        // Parsed as the START handler parses it; anything else is masked whole.
        const QJsonDocument doc = QJsonDocument::fromJson(message.payload.toString().toUtf8());
        if (!doc.isObject())
            return masked;
        return prefix + QString::fromUtf8(QJsonDocument(maskedStart(doc.object())).toJson(QJsonDocument::Compact));
    }
    case Secret::Record: {
        // A record is an object; anything else is no record and masked whole.
        const QJsonDocument record = QJsonDocument::fromJson(message.payload.toString().toUtf8());
        if (!record.isObject())
            return masked;
        return prefix + QString::fromUtf8(logging::recordLogText(record.object()));
    }
    }
    return masked;
}

// The payload cut a little past the bound; its full text is never built.
QVariant beginningOf(const QVariant &payload)
{
    constexpr int kChars = kLogBeginning + 1;
    if (payload.userType() == QMetaType::QByteArray)
        return payload.toByteArray().left(4 * kChars); // UTF-8: at most 4 bytes a character
    if (payload.userType() == QMetaType::QString)
        return payload.toString().left(kChars);
    return payload;
}

qint64 utf8Size(const QString &text)
{
    qint64 size = 0;
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return size;
}

QString logLine(const IpcMessage &message, qint64 bytes, Rows rows)
{
    // Only what carries a secret, or has no row, is masked whole before it is cut.
    const Row *row = rowOf(message, rows);
    const QString text = row && row->secret == Secret::None
        ? IpcMessage{QLatin1String(row->name), beginningOf(message.payload)}.toText()
        : logText(message, rows);
    return QStringLiteral("'%1' (%2 bytes)").arg(ipcLogBeginning(text), QString::number(bytes));
}

} // namespace

QString ipcLogText(const IpcMessage &message)
{
    return logText(message, Rows::All);
}

QString ipcLogText(const QString &text)
{
    const IpcMessage decoded = IpcMessage::fromText(text);
    const Row *row = rowOf(decoded, Rows::All);
    return row && row->secret == Secret::None ? text : logText(decoded, Rows::All);
}

QByteArray ipcLogText(const QByteArray &message)
{
    return ipcLogText(QString::fromUtf8(message)).toUtf8();
}

QString ipcLogLine(const QByteArray &message)
{
    return logLine(IpcMessage::fromText(QString::fromUtf8(message)), message.size(), Rows::ToController);
}

QString ipcLogBeginning(const QString &text)
{
    return logging::LogExcerpt::beginning(text, kLogBeginning);
}

QString ipcDispatchLine(const IpcMessage &message, const QString &text)
{
    return logLine(message, utf8Size(text), Rows::FromController);
}

QString ipcDispatchName(const IpcMessage &message)
{
    return nameOf(message);
}

} // namespace remote::ipc
