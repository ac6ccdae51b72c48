/*
 * Tests how the app picks its UI language from the stored ProductLanguage value. It writes that
 * value into the user and/or machine store, loads through the process-wide AppTranslator with base
 * name "Ospray", then reads currentLanguage and the translation of "None" in context
 * SkvViewerWindow. cleanup removes the installed translator and clears both stores after every
 * test, because the singleton and the settings outlive each test.
 */
#include "TestMain.h"

#include "app/language/AppTranslator.h"
#include "app/language/LanguageTable.h"
#include "settings/Configuration.h"

#include <QSettings>

using namespace app;

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void choice_data();
    void choice();
    void missingFileFallsBackToEnglish();
    void configListsEveryLanguage();
};

// Without this, a translator or stored value from one data row would decide the language of the
// next.
void TestLanguage::cleanup()
{
    QCoreApplication::removeTranslator(&AppTranslator::instance().translator);
    auto user = settings::Configuration::openUserSettings();
    user->clear();
    user->sync();
    auto machine = settings::Configuration::openMachineSettings();
    machine->clear();
    machine->sync();
}

void TestLanguage::choice_data()
{
    QTest::addColumn<QVariant>("user");
    QTest::addColumn<QVariant>("machine");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("none"); // "None" in the chosen language
    // With nothing stored the chosen id is 9.
    QTest::newRow("nothing stored") << QVariant() << QVariant() << 9 << "None";
    QTest::newRow("user wins over machine") << QVariant(7) << QVariant(10) << 7 << "Keines";
    QTest::newRow("machine only") << QVariant() << QVariant(10) << 10 << "Ninguno";
    // The full ids 1033 and 2052 both give 9, as if nothing were stored. 1028 is kept whole, while
    // "16" as text is read as the number 16.
    QTest::newRow("full id of US English") << QVariant(1033) << QVariant() << 9 << "None";
    QTest::newRow("full id of Chinese PRC") << QVariant(2052) << QVariant() << 9 << "None";
    QTest::newRow("traditional Chinese") << QVariant(1028) << QVariant() << 1028 << QString::fromUtf8("無");
    QTest::newRow("simplified Chinese") << QVariant(4) << QVariant() << 4 << QString::fromUtf8("无");
    QTest::newRow("numeric text") << QVariant(QStringLiteral("16")) << QVariant() << 16 << "Nessuno";
    // Text that is not a number is treated like no value at all.
    QTest::newRow("not a number") << QVariant(QStringLiteral("abc")) << QVariant() << 9 << "None";
}

void TestLanguage::choice()
{
    QFETCH(QVariant, user);
    QFETCH(QVariant, machine);
    if (user.isValid()) {
        auto store = settings::Configuration::openUserSettings();
        store->setValue(QStringLiteral("ProductLanguage"), user);
        store->sync();
    }
    if (machine.isValid()) {
        auto store = settings::Configuration::openMachineSettings();
        store->setValue(QStringLiteral("ProductLanguage"), machine);
        store->sync();
    }
    AppTranslator &translator = AppTranslator::instance();
    // Each stored value must still load a file; only the chosen id and the text differ.
    QVERIFY(loadTranslation(translator, QStringLiteral("Ospray")));
    QTEST(translator.currentLanguage, "language");
    QTEST(QCoreApplication::translate("SkvViewerWindow", "None"), "none");
}

void TestLanguage::missingFileFallsBackToEnglish()
{
    // A base name with no files: nothing loads, nothing is installed.
    AppTranslator &translator = AppTranslator::instance();
    // This runs after choice() has set a language, so the 0 shows that a failed load resets the id
    // rather than keeping the last one.
    QVERIFY(!loadTranslation(translator, QStringLiteral("Missing")));
    QCOMPARE(translator.currentLanguage, 0);
    QCOMPARE(QCoreApplication::translate("SkvViewerWindow", "None"), QStringLiteral("None"));
}

void TestLanguage::configListsEveryLanguage()
{
    AppTranslator &translator = AppTranslator::instance();
    QVERIFY(loadTranslation(translator, QStringLiteral("Ospray")));
    const QJsonObject language = translationConfig(translator).value(QLatin1String("Language")).toObject();
    // cleanup cleared both stores, so the default 9 is the current one here.
    QCOMPARE(language.value(QLatin1String("current")).toInt(), 9);
    const QJsonArray rows = language.value(QLatin1String("languages")).toArray();
    // Fourteen languages. The spot checks pin row 11 to code 1028 and row 2 to the name "Deutsch".
    QCOMPARE(rows.size(), 14);
    QCOMPARE(rows.at(11).toObject().value(QLatin1String("code")).toInt(), 1028);
    QCOMPARE(rows.at(2).toObject().value(QLatin1String("name")).toString(), QStringLiteral("Deutsch"));
    // Every language of the table has its file.
    for (const LanguageRow &row : LanguageTable::rows())
        QVERIFY2(QFile::exists(QStringLiteral(":/translations/Ospray%1.qm").arg(QString::fromUtf8(row.suffix))), row.suffix);
}

OSPRAY_TEST_GUILESS_MAIN(TestLanguage)
#include "tst_language.moc"
