/*
 * Builds the session-information JSON events and formats the texts that go with them. The
 * two-argument build() stamps the event with the current local time and hands it to the
 * three-argument one, which takes the time as given. The session id is a fresh UUID without
 * dashes. The time zone is a whole-hour offset, and the duration is split into days and a clock
 * time.
 */
#include "SessionInformation.h"

#include "settings/ProductIdentity.h"

#include <QTime>
#include <QUuid>

namespace {
constexpr qint64 kDayMs = 86400000;
}

QString SessionInformation::makeSessionId()
{
    // The UUID's text without braces has 36 characters with four dashes; upper-casing it and
    // removing the dashes leaves 32 hexadecimal digits.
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
    // A zero value is left out altogether, not sent as "0".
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
    // 19800 s (UTC+5:30) gives 5, shown as "+5"; -12600 s gives -3, shown as "-3"; 1800 s gives 0
    // but is positive, so it is shown as "+0".
    const int hours = offsetSeconds / 3600; // C++ division truncates toward zero
    return offsetSeconds > 0 ? QStringLiteral("+%1").arg(hours) : QString::number(hours);
}

QString SessionInformation::durationText(qint64 milliseconds)
{
    if (milliseconds < 0)
        milliseconds = 0;
    // Shown every second while a session runs: plain arithmetic, not the
    // locale's date formatting.
    const qint64 days = milliseconds / kDayMs;
    // Days are taken off first, so the hours stay below 24 and seconds fits in an int: 90061000 ms
    // is 1 day with 3661 s left, shown as "1.01:01:01".
    const int seconds = int((milliseconds - days * kDayMs) / 1000);
    const QString time = QString::asprintf("%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return days != 0 ? QString::number(days) + QLatin1Char('.') + time : time;
}
