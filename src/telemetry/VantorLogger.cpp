#include "telemetry/VantorLogger.h"

#include <QDateTime>
#include <QMutexLocker>
#include <QSysInfo>

namespace telemetry {
namespace vantor {

VantorLogger::VantorLogger(QObject *parent)
    : internal::LogProvider(parent)
    , mClock([] { return QDateTime::currentMSecsSinceEpoch(); })
    , mOsName(QSysInfo::prettyProductName())
{
}

VantorLogger &VantorLogger::instance()
{
    static VantorLogger provider;
    return provider;
}

VantorLogger::SourceInfo VantorLogger::sourceInfo() const
{
    QMutexLocker lock(&mMutex);
    return mSourceInfo;
}

void VantorLogger::setSourceInfo(const SourceInfo &info)
{
    QMutexLocker lock(&mMutex);
    mSourceInfo = info;
}

QJsonValue VantorLogger::value(const QString &key) const
{
    QMutexLocker lock(&mMutex);
    return mValues.value(key, QJsonValue(QString()));
}

void VantorLogger::logInfo(const QJsonObject &event)
{
    QJsonObject copy = event;
    copy.insert(QStringLiteral("type"), QStringLiteral("info"));
    log(copy);
}

void VantorLogger::setClock(Clock clock)
{
    QMutexLocker lock(&mMutex);
    mClock = std::move(clock);
}

void VantorLogger::setOsName(const QString &osName)
{
    QMutexLocker lock(&mMutex);
    mOsName = osName;
}

void VantorLogger::setOptions(const QJsonObject &options)
{
    applyEnabledOption(options);
    QJsonObject header{{QStringLiteral("tokenParam"), options.value(QStringLiteral("token")).toString()}};
    const QJsonValue userAgent = options.value(QStringLiteral("user-agent"));
    if (userAgent.isString())
        header.insert(QStringLiteral("User-Agent"), userAgent);
    QJsonObject handedOn = options;
    handedOn.insert(QStringLiteral("request_header"), header);
    emit sendOptions(id(), handedOn);
}

void VantorLogger::log(const QJsonObject &event)
{
    if (!enabled.load())
        return;

    QJsonObject filled;
    {
        QMutexLocker lock(&mMutex);
        filled.insert(QStringLiteral("type"), QStringLiteral("event"));
        filled.insert(QStringLiteral("src_host"), mSourceInfo.src_host);
        filled.insert(QStringLiteral("prod_name"), mSourceInfo.prod_name);
        filled.insert(QStringLiteral("prod_version"), mSourceInfo.prod_version);
        filled.insert(QStringLiteral("app_name"), mSourceInfo.app_name);
        filled.insert(QStringLiteral("externalId"), mSourceInfo.externalId);
        filled.insert(QStringLiteral("agent_time"), mClock());
        filled.insert(QStringLiteral("priority"), mPriority.fetch_add(1) + 1);
        filled.insert(QStringLiteral("co_4label"), QStringLiteral("device_os"));
        filled.insert(QStringLiteral("co_4"), mOsName);
        for (auto it = mValues.cbegin(); it != mValues.cend(); ++it)
            filled.insert(it.key(), it.value());
    }
    for (auto it = event.constBegin(); it != event.constEnd(); ++it)
        filled.insert(it.key(), it.value());

    QJsonObject envelope;
    {
        QMutexLocker lock(&mMutex);
        envelope = QJsonObject{
            {QStringLiteral("time"), filled.value(QStringLiteral("agent_time"))},
            {QStringLiteral("host"), mSourceInfo.src_host},
            {QStringLiteral("vendor"), mSourceInfo.vendor},
            {QStringLiteral("source"), QStringLiteral("Default")},
            {QStringLiteral("version"), mSourceInfo.prod_version},
            {QStringLiteral("keyValue"), filled},
            {QStringLiteral("log"), QString()},
        };
    }

    if (enabled.load())
        emit sendEvent(id(), envelope);
}

void VantorLogger::setValues(const QJsonObject &values)
{
    QMutexLocker lock(&mMutex);
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        mValues.insert(it.key(), it.value());
}

void VantorLogger::removeValues(const QStringList &keys)
{
    QMutexLocker lock(&mMutex);
    for (const QString &key : keys)
        mValues.remove(key);
}

} // namespace vantor
} // namespace telemetry
