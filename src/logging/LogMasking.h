#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace logging {

// A telemetry record as it may appear in the log. The agent identifier
// ("agentId", the token part of the agent's XMPP address) is masked as
// "***" wherever it stands in the record; the record itself travels
// unchanged.
QJsonObject maskedRecord(const QJsonObject &record);
QByteArray recordLogText(const QJsonObject &record, QJsonDocument::JsonFormat format = QJsonDocument::Compact);

} // namespace logging
