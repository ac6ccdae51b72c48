#include "ProcessIdentity.h"

#include <QFile>
#include <QHostInfo>

#include <pwd.h>
#include <unistd.h>

namespace platform {

std::optional<quint32> ProcessIdentity::sessionId()
{
    QFile file(QStringLiteral("/proc/self/sessionid"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool ok = false;
    const quint64 value = file.readAll().trimmed().toULongLong(&ok);
    // The kernel reports 4294967295 for a process outside any login session.
    if (!ok || value >= 0xFFFFFFFFull)
        return std::nullopt;
    return quint32(value);
}

QString ProcessIdentity::accountName()
{
    QString user;
    if (const passwd *entry = getpwuid(geteuid()))
        user = QString::fromLocal8Bit(entry->pw_name);
    if (user.isEmpty())
        return QString();
    QString domain = QHostInfo::localDomainName();
    if (domain.isEmpty())
        domain = QHostInfo::localHostName();
    return domain.toUpper() + QLatin1Char('\\') + user;
}

QString ProcessIdentity::hostName()
{
    return QHostInfo::localHostName();
}

bool ProcessIdentity::setAppUserModelId(const QString &)
{
    return true;
}

} // namespace platform
