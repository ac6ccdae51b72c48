/*
 * Forwards the records of attached providers as commands: attachProvider connects the provider's
 * signals queued and remembers its command name by id, onSendEvent turns each record into compact
 * JSON under that name, and detachProvider undoes both. Options arrive but are dropped.
 */
#include "telemetry/IpcLogSender.h"

#include "logging/LogMasking.h"

#include <QDebug>
#include <QJsonDocument>

namespace telemetry {

IpcLogSender::IpcLogSender(QObject *parent)
    : QObject(parent)
{
    internal::LogProvider::registerMetaTypes();
}

void IpcLogSender::attachProvider(internal::LogProvider *provider, const QString &command)
{
    if (!provider)
        return;
    // Unique: a second attach must not deliver every record twice.
    const auto type = Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection);
    connect(provider, &internal::LogProvider::sendOptions, this, &IpcLogSender::onSendOptions, type);
    connect(provider, &internal::LogProvider::sendEvent, this, &IpcLogSender::onSendEvent, type);
    // insert overwrites the entry for an id already present, so attaching again only changes the
    // command name.
    mCommands.insert(provider->id(), command);
}

void IpcLogSender::detachProvider(internal::LogProvider *provider)
{
    if (!provider)
        return;
    disconnect(provider, &internal::LogProvider::sendOptions, this, &IpcLogSender::onSendOptions);
    disconnect(provider, &internal::LogProvider::sendEvent, this, &IpcLogSender::onSendEvent);
    mCommands.remove(provider->id());
}

void IpcLogSender::onSendEvent(internal::LogProvider::_id id, const QJsonObject &event)
{
    const auto command = mCommands.constFind(id);
    // A record still in the queue from a provider detached meanwhile finds no command and is
    // dropped.
    if (command == mCommands.cend())
        return;
    const QByteArray json = QJsonDocument(event).toJson(QJsonDocument::Compact);
    qDebug().noquote() << logging::recordLogText(event);
    emit commandDataReady(command.value(), json);
}

void IpcLogSender::onSendOptions(internal::LogProvider::_id, const QJsonObject &)
{
}

} // namespace telemetry
