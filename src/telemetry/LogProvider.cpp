/*
 * Gives each provider an id unique within the process and the common switch-off logic; subclasses
 * supply the channel's behaviour.
 */
#include "telemetry/LogProvider.h"

#include <QMetaType>

namespace telemetry {
namespace internal {

namespace {

// Starts at 1 and is atomic, so providers built on different threads still get distinct ids.
std::atomic<LogProvider::_id> gNextId{1};

} // namespace

LogProvider::LogProvider(QObject *parent)
    : QObject(parent)
    , mId(gNextId.fetch_add(1))
{
    registerMetaTypes();
}

LogProvider::~LogProvider() = default;

void LogProvider::registerMetaTypes()
{
    // Both spellings are registered because queued connections look the type up by the name
    // written in the signal.
    qRegisterMetaType<LogProvider::_id>("LogProvider::_id");
    qRegisterMetaType<LogProvider::_id>("telemetry::internal::LogProvider::_id");
}

LogProvider::_id LogProvider::id() const
{
    return mId;
}

bool LogProvider::deinitialize()
{
    emit flushQueues();
    enabled.exchange(false);
    return initialized.exchange(false);
}

void LogProvider::applyEnabledOption(const QJsonObject &options)
{
    const QJsonValue value = options.value(QStringLiteral("enabled"));
    if (value.isBool())
        enabled.store(value.toBool());
}

} // namespace internal
} // namespace telemetry
