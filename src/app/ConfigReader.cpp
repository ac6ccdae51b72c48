/*
 * Resolves "/"-separated paths against a QSettings or a QJsonObject held by pointer, with a
 * default on any miss. read checks the path, then either joins the names into one settings key or
 * walks nested JSON objects one name at a time; readString and readInt convert its result.
 */
#include "ConfigReader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QSettings>
#include <QStringList>

// Example: "a//b" and "a/" are refused; "/a/b" is accepted, and its empty leading part is dropped
// by the split in read.
bool isValidConfigPath(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')) || path.contains(QLatin1String("//")))
        return false;
    // A path of slashes alone ends with "/", so it is already refused.
    return true;
}

ConfigReader::ConfigReader(QSettings *settings)
    : mKind(settings ? SettingsSource : NoSource)
    , mSource(settings)
{
}

ConfigReader::ConfigReader(const QJsonObject *json)
    : mKind(json ? JsonSource : NoSource)
    , mSource(json)
{
}

QVariant ConfigReader::read(const QString &path, const QVariant &defaultValue) const
{
    if (!isValidConfigPath(path))
        return defaultValue;
    const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (mKind == SettingsSource) {
        auto *settings = const_cast<QSettings *>(static_cast<const QSettings *>(mSource));
        return settings->value(names.join(QLatin1Char('/')), defaultValue);
    }
    if (mKind != JsonSource)
        return defaultValue;
    QJsonValue current = *static_cast<const QJsonObject *>(mSource);
    for (int i = 0; i < names.size(); ++i) {
        const QJsonObject object = current.toObject(); // a non-object counts as empty
        const auto it = object.constFind(names.at(i));
        if (it == object.constEnd())
            return defaultValue;
        current = *it;
    }
    // A JSON null reads as an empty string, not as the default.
    return current.isNull() ? QVariant(QString()) : current.toVariant();
}

QString ConfigReader::readString(const QString &path, const QString &defaultValue) const
{
    const QVariant value = read(path, defaultValue);
    // A value with no conversion to a string gives an empty string, not the default.
    return value.canConvert<QString>() ? value.toString() : QString();
}

int ConfigReader::readInt(const QString &path, int defaultValue) const
{
    const QVariant value = read(path, defaultValue);
    // An empty string, for example a JSON null, gives 0 rather than the default.
    if (value.userType() == QMetaType::QString && value.toString().isEmpty())
        return 0;
    return value.toInt();
}
