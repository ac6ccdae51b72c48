/*
 * Chooses and installs the process's translation. The language id comes from the stored setting
 * (or the table's default) and is mapped to a resource path. If that resource does not load, the
 * default language is tried once. currentLanguage stays 0 unless installation succeeds, and that
 * value is the result.
 */
#include "AppTranslator.h"

#include "app/language/LanguageTable.h"
#include "resources/translations/TranslationResources.h"
#include "settings/Configuration.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

namespace app {

AppTranslator &AppTranslator::instance()
{
    // Built on first use with thread-safe initialisation; only the launcher
    // calls it, on the main thread.
    static AppTranslator translator;
    return translator;
}

namespace {
QString translationPath(const QString &baseName, const LanguageRow &row)
{
    return QStringLiteral(":/translations/") + baseName + QString::fromUtf8(row.suffix);
}
} // namespace

bool loadTranslation(AppTranslator &appTranslator, const QString &baseName)
{
    // The translation resources must be registered before load() can find a path under
    // ":/translations/".
    resources::initTranslationResources();
    appTranslator.baseName = baseName;
    // The language is reset first, so a failed installation on a later call returns false.
    appTranslator.currentLanguage = 0;

    const QVariant stored = settings::Configuration::instance().productLanguage();
    const int id = stored.isValid() ? stored.toInt() : LanguageTable::defaultLanguage().id;
    // An unknown stored id goes to the default row through find(), so row is never null.
    const LanguageRow *row = &LanguageTable::find(id);
    qDebug() << "translation language selected: " << QString::fromUtf8(row->nativeName);

    // For example, base name "viewer" and id 7 give ":/translations/viewer-de".
    QString path = translationPath(baseName, *row);
    if (appTranslator.translator.load(path)) {
        qDebug() << "translation loaded: " << path;
    } else {
        qDebug() << "translation resource not found" << path;
        // The fallback is only tried when the chosen row is not already the default; otherwise the
        // same path would be loaded twice.
        if (row != &LanguageTable::defaultLanguage()) {
            row = &LanguageTable::defaultLanguage();
            path = translationPath(baseName, *row);
            if (appTranslator.translator.load(path))
                qDebug() << "default translation loaded: " << path;
            else
                qDebug() << "default translation resource not found" << path;
        }
    }

    if (QCoreApplication::installTranslator(&appTranslator.translator)) {
        qDebug() << "translator installed successfully";
        // The id recorded is the row that was tried last, which is the default row when the
        // fallback was taken.
        appTranslator.currentLanguage = row->id;
        qDebug() << "translation config: "
                 << QJsonDocument(translationConfig(appTranslator)).toJson(QJsonDocument::Indented).constData();
    } else {
        qDebug() << "translator not installed";
    }
    return appTranslator.currentLanguage != 0;
}

// Gives {"Language":{"languages":[{"name","code"}...],"current":id}}, listing the rows in table
// order, with "current" equal to 0 when nothing was installed.
QJsonObject translationConfig(const AppTranslator &appTranslator)
{
    QJsonArray languages;
    for (const LanguageRow &row : LanguageTable::rows())
        languages.append(QJsonObject{{QStringLiteral("name"), QString::fromUtf8(row.nativeName)}, {QStringLiteral("code"), row.id}});
    return QJsonObject{{QStringLiteral("Language"),
                        QJsonObject{{QStringLiteral("languages"), languages}, {QStringLiteral("current"), appTranslator.currentLanguage}}}};
}

} // namespace app
