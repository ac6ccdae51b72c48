#pragma once

#include "telemetry/LogProvider.h"

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

namespace telemetry {

// Hands the records of the attached providers to the controller's IPC link:
// each record becomes commandDataReady(command name, compact JSON). Options
// never leave the process.
class IpcLogSender : public QObject
{
    Q_OBJECT
public:
    using CommandMap = QMap<internal::LogProvider::_id, QString>;

    explicit IpcLogSender(QObject *parent = nullptr);

    // Listens to the provider (queued) and sends its records as `command`;
    // attaching again only replaces the command.
    void attachProvider(internal::LogProvider *provider, const QString &command);
    void detachProvider(internal::LogProvider *provider);

    CommandMap commands() const { return mCommands; }

public slots:
    void onSendEvent(telemetry::internal::LogProvider::_id id, const QJsonObject &event);
    void onSendOptions(telemetry::internal::LogProvider::_id id, const QJsonObject &options);

signals:
    void commandDataReady(const QString &cmdName, const QByteArray &data);

private:
    CommandMap mCommands;
};

} // namespace telemetry
