/*
 * Splits a line of the controller link at its first colon into a trimmed command and a trimmed
 * payload, and joins them back. For example, " START : {} " gives command "START" and payload
 * "{}". Text with no colon is all command, with an empty payload.
 */
#include "IpcMessage.h"

#include <QByteArray>

QVariant ipcMessagePart(const QString &text, int which)
{
    if (text.isEmpty())
        return QString();
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return which == 0 ? text.trimmed() : QString();
    return which == 0 ? text.left(colon).trimmed() : text.mid(colon + 1).trimmed();
}

IpcMessage IpcMessage::fromText(const QString &text)
{
    return IpcMessage{ipcMessagePart(text, 0).toString(), ipcMessagePart(text, 1)};
}

QString IpcMessage::toText() const
{
    QString payloadText;
    // A byte payload is cut at its first NUL, so only the bytes before it reach the text.
    if (payload.userType() == QMetaType::QByteArray) {
        const QByteArray bytes = payload.toByteArray();
        const int end = bytes.indexOf('\0');
        payloadText = QString::fromUtf8(end < 0 ? bytes : bytes.left(end));
    } else if (payload.canConvert<QString>()) {
        payloadText = payload.toString();
    }
    return command + QLatin1Char(':') + payloadText;
}
