#include "telemetry/TelvoLogger.h"

namespace telemetry {
namespace telvo {

TelvoLogger::TelvoLogger(QObject *parent)
    : internal::LogProvider(parent)
{
}

TelvoLogger &TelvoLogger::instance()
{
    static TelvoLogger provider;
    return provider;
}

QJsonValue TelvoLogger::value(const QString &) const
{
    return QJsonValue(QJsonValue::Null);
}

void TelvoLogger::setOptions(const QJsonObject &options)
{
    applyEnabledOption(options);
    QJsonObject header{
        {QStringLiteral("rd-api-key"), options.value(QStringLiteral("token")).toString()},
        {QStringLiteral("Content-Type"), QStringLiteral("application/json")},
    };
    const QJsonValue userAgent = options.value(QStringLiteral("user-agent"));
    if (userAgent.isString())
        header.insert(QStringLiteral("User-Agent"), userAgent);
    emit sendOptions(id(), QJsonObject{
                               {QStringLiteral("url"), options.value(QStringLiteral("url")).toString()},
                               {QStringLiteral("method"), options.value(QStringLiteral("method")).toString()},
                               {QStringLiteral("request_header"), header},
                           });
}

void TelvoLogger::log(const QJsonObject &event)
{
    if (!enabled.load())
        return;
    emit sendEvent(id(), event);
}

void TelvoLogger::setValues(const QJsonObject &)
{
}

void TelvoLogger::removeValues(const QStringList &)
{
}

} // namespace telvo
} // namespace telemetry
