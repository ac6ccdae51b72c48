#include "LogMasking.h"

#include <QJsonArray>

namespace logging {

namespace {

QJsonValue masked(const QJsonValue &value)
{
    if (value.isObject())
        return maskedRecord(value.toObject());
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(masked(item));
        return array;
    }
    return value;
}

} // namespace

QJsonObject maskedRecord(const QJsonObject &record)
{
    QJsonObject result;
    for (auto it = record.constBegin(); it != record.constEnd(); ++it) {
        if (it.key() == QLatin1String("agentId") && !it.value().toString().isEmpty())
            result.insert(it.key(), QStringLiteral("***"));
        else
            result.insert(it.key(), masked(it.value()));
    }
    return result;
}

QByteArray recordLogText(const QJsonObject &record, QJsonDocument::JsonFormat format)
{
    return QJsonDocument(maskedRecord(record)).toJson(format);
}

} // namespace logging
