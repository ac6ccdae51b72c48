#pragma once

#include "telemetry/LogProvider.h"

#include <QMap>
#include <QMutex>

#include <functional>

namespace telemetry {
namespace audit {

// The audit channel (LOG_AUDIT). Each record is the event with the stored
// values merged in, a "createdAt" that strictly increases within the process,
// and flat search texts built from "extraInfo", "oldValue" and "newValue".
class AuditLogger : public internal::LogProvider
{
    Q_OBJECT
public:
    // Milliseconds since 1970-01-01 UTC.
    using Clock = std::function<qint64()>;

    explicit AuditLogger(QObject *parent = nullptr);

    // The provider of the process, made on first use.
    static AuditLogger &instance();

    QJsonValue value(const QString &key) const override;

    // Starts the createdAt sequence again from the clock.
    void resetLastCreatedAt();
    // Replaces the system clock (tests).
    void setClock(Clock clock);

    // The search text of an "extraInfo" object and of an "oldValue" or
    // "newValue" object; empty when there is nothing to search.
    static QString extraInfoSearch(const QJsonObject &extraInfo);
    static QString valueSearch(const QJsonObject &values);

public slots:
    void setOptions(const QJsonObject &options) override;
    void log(const QJsonObject &event) override;
    void setValues(const QJsonObject &values) override;
    // An empty list forgets every stored value.
    void removeValues(const QStringList &keys) override;

private:
    mutable QMutex mMutex;
    QMap<QString, QJsonValue> mValues;
    qint64 mLastCreatedAt = 0;
    Clock mClock;
};

} // namespace audit
} // namespace telemetry
