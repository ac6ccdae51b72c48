/*
 * Works out which deployment INI file to read and returns trimmed values from it, warning once per
 * missing key. One process-wide state, guarded by a single mutex, holds the override path and the
 * names already warned about. filePath picks the override first, then the environment variable,
 * then the executable's folder. Each lookup opens the file afresh through QSettings.
 */
#include "Deployment.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QSettings>
#include <QStringList>

namespace settings {

namespace {

struct DeploymentState
{
    QMutex mutex;
    QString overridePath;
    QSet<QString> warned;
};

DeploymentState &state()
{
    static DeploymentState instance;
    return instance;
}

QString executableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, the folder comes from the Linux /proc link to the running
    // executable.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace

QString Deployment::filePath()
{
    {
        DeploymentState &s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.overridePath.isEmpty())
            return s.overridePath;
    }
    const QString fromEnvironment = qEnvironmentVariable(kEnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return executableFolder() + QLatin1Char('/') + QLatin1String(kFileName);
}

void Deployment::setFilePath(const QString &path)
{
    DeploymentState &s = state();
    QMutexLocker lock(&s.mutex);
    s.overridePath = path;
    // Clearing the warned set lets a new file report its own missing keys again.
    s.warned.clear();
}

QString Deployment::value(const QString &group, const QString &key)
{
    const QString path = filePath();
    // A missing file yields an empty string, which isSet and valueOrWarn treat as not set.
    if (!QFileInfo(path).isFile())
        return QString();
    const QSettings file(path, QSettings::IniFormat);
    const QVariant stored = file.value(group + QLatin1Char('/') + key);
    // An unquoted value with commas comes back as a list.
    if (stored.userType() == QMetaType::QStringList)
        return stored.toStringList().join(QLatin1Char(',')).trimmed();
    return stored.toString().trimmed();
}

bool Deployment::isSet(const QString &group, const QString &key)
{
    return !value(group, key).isEmpty();
}

QString Deployment::valueOrWarn(const QString &group, const QString &key, const QString &feature)
{
    const QString found = value(group, key);
    if (found.isEmpty()) {
        const QString name = group + QLatin1Char('/') + key;
        DeploymentState &s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.warned.contains(name)) {
            s.warned.insert(name);
            // Unlocked before logging because filePath() below takes the same non-recursive mutex;
            // keeping the lock would deadlock.
            lock.unlock();
            qWarning("Deployment value %s is not set (%s): %s is switched off", qPrintable(name),
                     qPrintable(QFileInfo(filePath()).fileName()), qPrintable(feature));
        }
    }
    return found;
}

} // namespace settings
