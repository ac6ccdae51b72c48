#pragma once

#include <QJsonObject>
#include <QString>
#include <QTranslator>

namespace app {

// The process-wide translator: the framework's translator, the base name of
// the translation files and the language installed (0 until one is).
class AppTranslator
{
public:
    static AppTranslator &instance();

    QTranslator translator;
    QString baseName;
    int currentLanguage = 0;

private:
    AppTranslator() = default;
};

// Picks the language from the "ProductLanguage" setting, loads its
// translation from the resources (English when it is missing) and installs
// it. True when a translator was installed.
bool loadTranslation(AppTranslator &appTranslator, const QString &baseName);

// The language configuration as logged after installation.
QJsonObject translationConfig(const AppTranslator &appTranslator);

} // namespace app
