#include "IpcLogText.h"

#include "logging/LogMasking.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace remote::ipc {

namespace {
const QString kMask = QStringLiteral("***");

QJsonObject maskedStart(QJsonObject start)
{
    if (start.contains(QLatin1String("link")))
        start.insert(QStringLiteral("link"), kMask);
    if (start.value(QLatin1String("xmpp")).isObject()) {
        QJsonObject xmpp = start.value(QLatin1String("xmpp")).toObject();
        if (xmpp.contains(QLatin1String("password")))
            xmpp.insert(QStringLiteral("password"), kMask);
        start.insert(QStringLiteral("xmpp"), xmpp);
    }
    return start;
}
} // namespace

QByteArray ipcLogText(const QByteArray &message)
{
    const int colon = message.indexOf(':');
    const QByteArray command = (colon < 0 ? message : message.left(colon)).trimmed();
    if (command.startsWith("LOG_") && colon >= 0) {
        const QJsonDocument record = QJsonDocument::fromJson(message.mid(colon + 1));
        return record.isObject() ? command + ":" + logging::recordLogText(record.object()) : message;
    }
    if (command.compare("START", Qt::CaseInsensitive) != 0 || colon < 0)
        return message;
    const QJsonDocument doc = QJsonDocument::fromJson(message.mid(colon + 1));
    if (!doc.isObject())
        return command + ":" + kMask.toLatin1();
    return command + ":" + QJsonDocument(maskedStart(doc.object())).toJson(QJsonDocument::Compact);
}

} // namespace remote::ipc
