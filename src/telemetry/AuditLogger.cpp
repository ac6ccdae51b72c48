/*
 * Builds audit records for a process-wide provider. log() copies an event, merges in the shared
 * values kept by setValues() and removeValues(), stamps a createdAt that never repeats or goes
 * back, adds flattened search texts for extraInfo, oldValue and newValue, and emits the record
 * with the provider's id. The shared values, the clock and the last timestamp are only touched
 * under one mutex.
 */
#include "telemetry/AuditLogger.h"

#include <QDateTime>
#include <QJsonArray>
#include <QMutexLocker>

#include <cmath>
#include <limits>

namespace telemetry {
namespace audit {

namespace {

// "value" of an extraInfo entry: bools as enable/disable, whole numbers in
// decimal (anything else numeric as 0), texts as they are.
QString entryValueText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("enable") : QStringLiteral("disable");
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The upper bound is strict because qint64's maximum as a double rounds up to 2^63, which
        // qint64 cannot hold; the minimum, -2^63, is exact.
        const bool whole = std::isfinite(number) && std::trunc(number) == number
            && number >= double(std::numeric_limits<qint64>::min())
            && number < double(std::numeric_limits<qint64>::max());
        return QString::number(whole ? qint64(number) : qint64(0));
    }
    return value.toString();
}

// "order" as a list position: a number that is not whole, or no number at
// all, counts as 0; -1 for a whole number outside 0..INT_MAX.
qint64 entryOrder(const QJsonValue &order)
{
    if (!order.isDouble())
        return 0;
    const double number = order.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return 0;
    // Kept within int so the caller's int(order) cast stays in range.
    if (number < 0 || number > double(std::numeric_limits<int>::max()))
        return -1;
    return qint64(number);
}

} // namespace

AuditLogger::AuditLogger(QObject *parent)
    : internal::LogProvider(parent)
    , mClock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

AuditLogger &AuditLogger::instance()
{
    // Built on first use; C++ initialises a function-local static once, even when threads race to
    // it.
    static AuditLogger provider;
    return provider;
}

QJsonValue AuditLogger::value(const QString &key) const
{
    QMutexLocker lock(&mMutex);
    // A key never set reads as JSON null.
    return mValues.value(key, QJsonValue(QJsonValue::Null));
}

void AuditLogger::resetLastCreatedAt()
{
    QMutexLocker lock(&mMutex);
    mLastCreatedAt = 0;
}

void AuditLogger::setClock(Clock clock)
{
    QMutexLocker lock(&mMutex);
    mClock = std::move(clock);
}

void AuditLogger::setOptions(const QJsonObject &options)
{
    applyEnabledOption(options);
    emit sendOptions(id(), options);
}

void AuditLogger::log(const QJsonObject &event)
{
    if (!enabled.load())
        return;

    QJsonObject record = event;
    qint64 createdAt = 0;
    {
        QMutexLocker lock(&mMutex);
        // The clock is read under the mutex because setClock() may replace it meanwhile.
        createdAt = mClock();
        // A shared value replaces an event's key of the same name.
        for (auto it = mValues.cbegin(); it != mValues.cend(); ++it)
            record.insert(it.key(), it.value());
        // Keeps createdAt strictly increasing: with a last value of 1000 and the clock at 1000 or
        // 990, it becomes 1001; resetLastCreatedAt() lets the clock's value through again.
        if (mLastCreatedAt >= createdAt)
            createdAt = mLastCreatedAt + 1;
        mLastCreatedAt = createdAt;
    }
    // Inserted last, so neither the event nor the shared values can set createdAt.
    record.insert(QStringLiteral("createdAt"), createdAt);

    if (record.contains(QStringLiteral("extraInfo"))) {
        // An extraInfo that is not an object reads as empty and gets no search text.
        const QString search = extraInfoSearch(record.value(QStringLiteral("extraInfo")).toObject());
        if (!search.isEmpty())
            record.insert(QStringLiteral("extraInfoSearch"), search);
    }
    for (const QString &name : {QStringLiteral("oldValue"), QStringLiteral("newValue")}) {
        if (!record.contains(name))
            continue;
        const QString search = valueSearch(record.value(name).toObject());
        if (!search.isEmpty())
            record.insert(name + QStringLiteral("Search"), search);
    }

    emit sendEvent(id(), record);
}

QString AuditLogger::extraInfoSearch(const QJsonObject &extraInfo)
{
    QStringList entries;
    const int count = extraInfo.size();
    for (int i = 0; i < count; ++i)
        entries.append(QString());

    // QJsonObject iterates in ascending key order.
    for (auto it = extraInfo.constBegin(); it != extraInfo.constEnd(); ++it) {
        const QJsonObject member = it.value().toObject();
        // An entry reads as label and value, then each raw key and value: label Mode, value true
        // and raw {k: "v"} give "Mode enable k v".
        QString entry = member.value(QStringLiteral("label")).toString() + QLatin1Char(' ')
            + entryValueText(member.value(QStringLiteral("value")));
        const QJsonValue raw = member.value(QStringLiteral("raw"));
        if (raw.isObject()) {
            const QJsonObject rawObject = raw.toObject();
            for (auto r = rawObject.constBegin(); r != rawObject.constEnd(); ++r)
                entry += QLatin1Char(' ') + r.key() + QLatin1Char(' ') + r.value().toString();
        }
        // An entry whose position lies outside the list has no place in it:
        // it is dropped rather than moved onto another entry's position.
        const qint64 order = entryOrder(member.value(QStringLiteral("order")));
        if (order < 0 || order >= count)
            continue;
        // Of two members with one order, the later in key order wins. Unfilled positions stay
        // empty, yet once the text is non-empty every later entry adds a space: ["A", "", "C"]
        // joins to "A  C".
        entries[int(order)] = entry;
    }

    QString result;
    for (const QString &entry : qAsConst(entries)) {
        if (!result.isEmpty())
            result += QLatin1Char(' ');
        result += entry;
    }
    return result;
}

QString AuditLogger::valueSearch(const QJsonObject &values)
{
    QString result;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (!result.isEmpty())
            result += QLatin1Char(' ');
        // Values in key order; one that is not a string adds an empty text.
        result += it.value().toString();
    }
    return result;
}

void AuditLogger::setValues(const QJsonObject &values)
{
    QMutexLocker lock(&mMutex);
    // Merges: keys not named stay, and named ones are replaced.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        mValues.insert(it.key(), it.value());
}

void AuditLogger::removeValues(const QStringList &keys)
{
    QMutexLocker lock(&mMutex);
    // An empty list clears every value.
    if (keys.isEmpty()) {
        mValues.clear();
        return;
    }
    for (const QString &key : keys)
        mValues.remove(key);
}

} // namespace audit
} // namespace telemetry
