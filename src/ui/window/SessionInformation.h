#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The session-information events the window reports and the texts that go
// with a session: its identifier, the event's date and time zone, the
// duration shown in the status bar.
class SessionInformation
{
public:
    QString sessionId;
    QString subdomain;
    QString agentId;

    // 32 upper-case hexadecimal digits from a fresh UUID.
    static QString makeSessionId();

    // The event object: "sessionId", "eventDate", "timeZone", "subdomain",
    // "viewerVersion", "agentId", "eventType", "eventName" and, when
    // eventData is not 0, "eventData", all as text. `now` is local time.
    QJsonObject build(const QString &eventName, qint64 eventData, const QDateTime &now) const;
    QJsonObject build(const QString &eventName, qint64 eventData = 0) const;

    // "yyyy-MM-ddTHH:mm:ss.zzz" of a local time.
    static QString eventDateText(const QDateTime &localTime);

    // The offset from UTC in whole hours, truncated toward zero, with "+"
    // before a positive offset: +5 for UTC+5:30, -3 for UTC-3:30, 0 for UTC,
    // +0 for UTC+0:30.
    static QString timeZoneText(int offsetSeconds);

    // "HH:mm:ss", preceded by the days and "." from one day on; a negative
    // duration counts as 0.
    static QString durationText(qint64 milliseconds);
};
