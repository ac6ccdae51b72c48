#pragma once

#include <QString>
#include <QVariant>

class QJsonObject;
class QSettings;

// True unless the path is empty, made only of "/", ends with "/" or holds
// "//". A leading "/" is allowed and ignored.
bool isValidConfigPath(const QString &path);

// Reads configuration values by a "/"-separated path, from a settings object
// (the names before the last are groups) or from a JSON object (nested
// objects). An invalid path, a missing value or no source gives the default.
class ConfigReader
{
public:
    enum SourceKind { NoSource = 0, SettingsSource = 1, JsonSource = 2 };

    ConfigReader() = default;
    explicit ConfigReader(QSettings *settings);
    explicit ConfigReader(const QJsonObject *json);

    QString readString(const QString &path, const QString &defaultValue) const;
    int readInt(const QString &path, int defaultValue) const;

private:
    QVariant read(const QString &path, const QVariant &defaultValue) const;

    int mKind = NoSource;
    const void *mSource = nullptr;
};
