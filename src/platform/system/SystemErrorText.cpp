#include "SystemErrorText.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

QString qt_error_string(int errorCode);

namespace platform {

namespace {

struct ResultTexts
{
    QMutex mutex;
    QHash<int, QString> texts{
        {int(0x80004005), QStringLiteral("Unspecified error")},
        {int(0x80070057), QStringLiteral("The parameter is incorrect.")},
        {int(0x8007000E), QStringLiteral("Not enough memory resources are available to complete this operation.")},
        {int(0x80004001), QStringLiteral("Not implemented")},
        {int(0x80070005), QStringLiteral("Access is denied.")},
    };
};

ResultTexts &resultTexts()
{
    static ResultTexts instance;
    return instance;
}

} // namespace

QString systemErrorText(int code)
{
    if (code >= 0)
        return qt_error_string(code);
    ResultTexts &table = resultTexts();
    QMutexLocker lock(&table.mutex);
    const auto it = table.texts.constFind(code);
    if (it != table.texts.constEnd())
        return *it;
    return QStringLiteral("Unknown error 0x%1").arg(quint32(code), 8, 16, QLatin1Char('0')).toUpper().replace(QLatin1String("0X"), QLatin1String("0x"));
}

void registerResultText(int code, const QString &text)
{
    ResultTexts &table = resultTexts();
    QMutexLocker lock(&table.mutex);
    table.texts.insert(code, text);
}

} // namespace platform
