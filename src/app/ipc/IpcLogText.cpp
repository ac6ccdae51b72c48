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

// What of the message a log may show: a row's secret; for a name without a
// row, nothing of the payload.
Secret secretOf(const IpcMessage &message, const IpcCommandTable::Row *row)
{
    if (row)
        return row->secret;
    // The log sender takes any channel name: a record under a name without
    // a row is masked all the same.
    if (message.command.startsWith(QLatin1String("LOG_")))
        return Secret::Record;
    return Secret::Payload;
}

Secret secretOf(const IpcMessage &message)
{
    return secretOf(message, IpcCommandTable::find(message));
}

bool isCommandWord(const QString &name)
{
    constexpr int kMaxWord = 32;
    if (name.isEmpty() || name.size() > kMaxWord || name.at(0) < QLatin1Char('A') || name.at(0) > QLatin1Char('Z'))
        return false;
    for (const QChar c : name) {
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
              || c == QLatin1Char('_')))
            return false;
    }
    return true;
}
} // namespace

QString ipcLogName(const IpcMessage &message)
{
    if (IpcCommandTable::find(message))
        return ipcLogBeginning(message.command);
    if (message.command.isEmpty() || isCommandWord(message.command))
        return message.command;
    return QStringLiteral("<%1 characters>").arg(message.command.size());
}

QString ipcLogText(const IpcMessage &message)
{
    const IpcCommandTable::Row *row = IpcCommandTable::find(message);
    const QString prefix = (row ? message.command : ipcLogName(message)) + QLatin1Char(':');
    switch (secretOf(message, row)) {
    case Secret::None:
        break;
    case Secret::Payload:
        if (message.payload.toString().isEmpty())
            return prefix;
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
            return row ? message.toText() : prefix + kMask;
        return prefix + QString::fromUtf8(logging::recordLogText(record.object()));
    }
    }
    return message.toText();
}

QString ipcLogBeginning(const QString &text)
{
    QString shown;
    shown.reserve(kLogBeginning + 16);
    int i = 0;
    for (; i < text.size() && i < kLogBeginning; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            shown += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QLatin1String("\\r");
        else if (c == QLatin1Char('\t'))
            shown += QLatin1String("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    if (i < text.size()) {
        // Never half a surrogate pair.
        if (text.at(i - 1).isHighSurrogate())
            shown.chop(1);
        shown += QLatin1String("...");
    }
    return shown;
}

namespace {

// The message cut a little past the bound; its full text is never built.
IpcMessage beginningOf(const IpcMessage &message)
{
    constexpr int kChars = kLogBeginning + 1;
    QVariant payload = message.payload;
    if (payload.userType() == QMetaType::QByteArray)
        payload = payload.toByteArray().left(4 * kChars); // UTF-8: at most 4 bytes a character
    else if (payload.userType() == QMetaType::QString)
        payload = payload.toString().left(kChars);
    return IpcMessage{message.command.left(kChars), payload};
}

qint64 utf8Size(const QString &text)
{
    qint64 size = 0;
    for (const QChar c : text)
        size += c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 || c.isSurrogate() ? 2 : 3;
    return size;
}

QString logLine(const IpcMessage &message, qint64 bytes)
{
    // Only what carries a secret is masked whole before it is cut.
    const QString text = secretOf(message) == Secret::None ? beginningOf(message).toText() : ipcLogText(message);
    return QStringLiteral("'%1' (%2 bytes)").arg(ipcLogBeginning(text), QString::number(bytes));
}

} // namespace

QString ipcLogLine(const IpcMessage &message, const QString &text)
{
    return logLine(message, utf8Size(text));
}

QString ipcLogLine(const QByteArray &message)
{
    return logLine(IpcMessage::fromText(QString::fromUtf8(message)), message.size());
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
