#include "SessionInformation.h"

#include "settings/ProductIdentity.h"

#include <QTime>
#include <QUuid>

namespace {
constexpr qint64 kDayMs = 86400000;
}

QString SessionInformation::makeSessionId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().remove(QLatin1Char('-'));
}

QJsonObject SessionInformation::build(const QString &eventName, qint64 eventData, const QDateTime &now) const
{
    QJsonObject object{
        {QStringLiteral("sessionId"), sessionId},
        {QStringLiteral("eventDate"), eventDateText(now)},
        {QStringLiteral("timeZone"), timeZoneText(now.offsetFromUtc())},
        {QStringLiteral("subdomain"), subdomain},
        {QStringLiteral("viewerVersion"), QLatin1String(ProductIdentity::kVersion)},
        {QStringLiteral("agentId"), agentId},
        {QStringLiteral("eventType"), QStringLiteral("SessionInformation")},
        {QStringLiteral("eventName"), eventName},
    };
    if (eventData != 0)
        object.insert(QStringLiteral("eventData"), QString::number(eventData));
    return object;
}

QJsonObject SessionInformation::build(const QString &eventName, qint64 eventData) const
{
    return build(eventName, eventData, QDateTime::currentDateTime());
}

QString SessionInformation::eventDateText(const QDateTime &localTime)
{
    return localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString SessionInformation::timeZoneText(int offsetSeconds)
{
    const int hours = offsetSeconds / 3600; // C++ division truncates toward zero
    return offsetSeconds > 0 ? QStringLiteral("+%1").arg(hours) : QString::number(hours);
}

QString SessionInformation::durationText(qint64 milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    const qint64 days = milliseconds / kDayMs;
    const QString time = QTime::fromMSecsSinceStartOfDay(int(milliseconds - days * kDayMs)).toString(QStringLiteral("HH:mm:ss"));
    return days != 0 ? QString::number(days) + QLatin1Char('.') + time : time;
}
