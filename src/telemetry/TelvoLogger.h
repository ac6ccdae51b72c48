#pragma once

#include "telemetry/LogProvider.h"

namespace telemetry {
namespace telvo {

// The remote-management channel (LOG_TELVO): events go out unchanged; it
// stores no values.
class TelvoLogger : public internal::LogProvider
{
    Q_OBJECT
public:
    explicit TelvoLogger(QObject *parent = nullptr);

    static TelvoLogger &instance();

    // Always a null value.
    QJsonValue value(const QString &key) const override;

public slots:
    // Hands on {"url", "method", "request_header"} built from the options;
    // the token travels only inside the signal.
    void setOptions(const QJsonObject &options) override;
    void log(const QJsonObject &event) override;
    void setValues(const QJsonObject &values) override;
    void removeValues(const QStringList &keys) override;
};

} // namespace telvo
} // namespace telemetry
