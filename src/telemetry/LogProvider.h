#pragma once

#include "settings/Initializer.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QStringList>

#include <atomic>

namespace telemetry {
namespace internal {

// One telemetry channel: application code feeds it events and stored values,
// it turns each event into the channel's record and emits it with its id.
// Options may carry access tokens: they are handed on by signal and never
// written to the log.
class LogProvider : public QObject, public common::Initializer
{
    Q_OBJECT
public:
    // Identity of a provider within the process, carried by its signals.
    using _id = quint32;

    explicit LogProvider(QObject *parent = nullptr);
    ~LogProvider() override;

    // Registers "LogProvider::_id" as the 32-bit unsigned type, so that ids
    // travel through queued connections made by name as well.
    static void registerMetaTypes();

    // A number drawn from a per-process counter at construction: unlike an
    // address cut to 32 bits it never collides with another provider's.
    virtual _id id() const;

    virtual QJsonValue value(const QString &key) const = 0;

    bool isEnabled() const { return enabled.load(); }
    void setInitialized(bool value) { initialized.store(value); }

    // Asks the senders to flush, then switches the provider off until it is
    // enabled again by setOptions. Returns whether it was initialized.
    bool deinitialize() override;

public slots:
    // Reads the bool "enabled" and hands the options on by sendOptions.
    virtual void setOptions(const QJsonObject &options) = 0;
    virtual void log(const QJsonObject &event) = 0;
    virtual void setValues(const QJsonObject &values) = 0;
    virtual void removeValues(const QStringList &keys) = 0;

signals:
    void sendEvent(telemetry::internal::LogProvider::_id id, const QJsonObject &record);
    void sendOptions(telemetry::internal::LogProvider::_id id, const QJsonObject &options);
    void flushQueues();

protected:
    // Takes options["enabled"] when it is a bool.
    void applyEnabledOption(const QJsonObject &options);

    std::atomic<bool> enabled{true};

private:
    const _id mId;
};

} // namespace internal
} // namespace telemetry
