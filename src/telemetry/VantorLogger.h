#pragma once

#include "telemetry/LogProvider.h"

#include <QMap>
#include <QMutex>

#include <functional>

namespace telemetry {
namespace vantor {

// The security-monitoring channel (LOG_VANTOR). Each record is an envelope
// around the event filled with the source information and the stored values.
class VantorLogger : public internal::LogProvider
{
    Q_OBJECT
public:
    // Who sends the records; filled once by the telemetry set-up.
    struct SourceInfo
    {
        QString vendor;
        QString prod_name;
        QString app_name;
        QString prod_version;
        QString user; // carried by no record
        QString src_host;
        QString externalId;
    };

    // Milliseconds since 1970-01-01 UTC.
    using Clock = std::function<qint64()>;

    explicit VantorLogger(QObject *parent = nullptr);

    static VantorLogger &instance();

    SourceInfo sourceInfo() const;
    void setSourceInfo(const SourceInfo &info);

    // A missing key gives an empty text value.
    QJsonValue value(const QString &key) const override;

    // Logs the event with its "type" set to "info".
    void logInfo(const QJsonObject &event);

    // Replaces the system clock and the operating-system name (tests).
    void setClock(Clock clock);
    void setOsName(const QString &osName);

public slots:
    // Hands on the options with "request_header" added; the token travels
    // only inside the signal.
    void setOptions(const QJsonObject &options) override;
    void log(const QJsonObject &event) override;
    void setValues(const QJsonObject &values) override;
    // An empty list removes nothing.
    void removeValues(const QStringList &keys) override;

private:
    mutable QMutex mMutex;
    SourceInfo mSourceInfo;
    QMap<QString, QJsonValue> mValues;
    std::atomic<qint64> mPriority{0};
    Clock mClock;
    QString mOsName;
};

} // namespace vantor
} // namespace telemetry
