#include "TestMain.h"

#include "settings/CEnvironment.h"
#include "settings/Configuration.h"
#include "settings/Deployment.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QSettings>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Values = QMap<QString, QVariant>; // settings key path -> value

// Collects every message while it lives (any thread).
class MessageCapture
{
public:
    MessageCapture()
    {
        sCurrent = this;
        mPrevious = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(mPrevious);
        sCurrent = nullptr;
    }
    QStringList of(QtMsgType type) const
    {
        QMutexLocker lock(&mMutex);
        QStringList found;
        for (const auto &message : mMessages) {
            if (message.first == type)
                found << message.second;
        }
        return found;
    }
    QString all() const
    {
        QMutexLocker lock(&mMutex);
        QString text;
        for (const auto &message : mMessages)
            text += message.second + QLatin1Char('\n');
        return text;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        QMutexLocker lock(&sCurrent->mMutex);
        sCurrent->mMessages.append({type, text});
    }

    static MessageCapture *sCurrent;
    QtMessageHandler mPrevious = nullptr;
    mutable QMutex mMutex;
    QVector<QPair<QtMsgType, QString>> mMessages;
};
MessageCapture *MessageCapture::sCurrent = nullptr;

settings::EnvironmentDefaults testDefaults()
{
    settings::EnvironmentDefaults defaults;
    defaults.hostTable = {
        {0, 0, "m-stg.test", "p-stg.test"}, {0, 1, "m-eu.test", "p-eu.test"}, {1, 1, "m-us.test", "p-us.test"},
        {2, 1, "m-tr.test", "p-tr.test"},   {3, 1, "m-in.test", "p-in.test"},
    };
    defaults.collectorHost = QStringLiteral("https://collector.test");
    defaults.collectorToken = QStringLiteral("0123456789abcdef0123456789abcdef");
    defaults.apiKey = QStringLiteral("bWFkZS11cCBrZXksIGZvciB0aGUgdGVzdHMgb25seS4=");
    return defaults;
}

void fill(QSettings &store, const Values &values)
{
    store.clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store.setValue(it.key(), it.value());
    store.sync();
}

void resetStores(const Values &user, const Values &machine)
{
    fill(*settings::Configuration::openUserSettings(), user);
    fill(*settings::Configuration::openMachineSettings(), machine);
}

void setVariable(const char *name, const QVariant &value)
{
    if (value.isValid())
        qputenv(name, value.toString().toLocal8Bit());
    else
        qunsetenv(name);
}

// Gives the protected apply() to a test.
class ApplyingEnvironment : public CEnvironment
{
public:
    using CEnvironment::CEnvironment;
    using CEnvironment::apply;
};

} // namespace

class TestEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void resolveNameAndLocation_data();
    void resolveNameAndLocation();
    void addresses_data();
    void addresses();
    void onPremiseRowIsReplaced();
    void auditSettings_data();
    void auditSettings();
    void collectorSettings_data();
    void collectorSettings();
    void mergeXmppOptions_data();
    void mergeXmppOptions();
    void defaultsFromDeployment();
    void instanceFromEightThreads();
};

void TestEnvironment::init()
{
    resetStores({}, {});
    qunsetenv("ENVIRONMENTNAME");
    qunsetenv("LOCATIONNAME");
}

void TestEnvironment::cleanup()
{
    init();
}

void TestEnvironment::resolveNameAndLocation_data()
{
    QTest::addColumn<QVariant>("nameVariable");
    QTest::addColumn<QVariant>("locationVariable");
    QTest::addColumn<Values>("user");
    QTest::addColumn<Values>("machine");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("location");

    const QVariant unset;
    QTest::newRow("defaults") << unset << unset << Values{} << Values{} << "PRODUCTION" << "EUC1";
    QTest::newRow("variable-staging-lower-blanks") << QVariant("  staging ") << unset << Values{} << Values{}
                                                   << "STAGING" << "EUC1";
    QTest::newRow("staging-in-us1-is-production") << QVariant("STAGING") << QVariant("US1") << Values{} << Values{}
                                                  << "PRODUCTION" << "US1";
    QTest::newRow("staging-in-onpremise") << QVariant("STAGING") << QVariant("onpremise") << Values{} << Values{}
                                          << "STAGING" << "ONPREMISE";
    QTest::newRow("unknown-location-variable-then-user")
        << unset << QVariant("EUC2") << Values{{"Environment/Location", "TR1"}} << Values{} << "PRODUCTION"
        << "TR1";
    QTest::newRow("unknown-location-variable-then-default")
        << unset << QVariant("EUC2") << Values{} << Values{} << "PRODUCTION" << "EUC1";
    QTest::newRow("location-variable-over-user") << unset << QVariant("in1") << Values{{"Environment/Location", "TR1"}}
                                                 << Values{} << "PRODUCTION" << "IN1";
    QTest::newRow("user-name") << unset << unset << Values{{"Environment/Name", "staging"}} << Values{} << "STAGING"
                               << "EUC1";
    QTest::newRow("name-variable-over-user") << QVariant("PRODUCTION") << unset
                                             << Values{{"Environment/Name", "STAGING"}} << Values{} << "PRODUCTION"
                                             << "EUC1";
    QTest::newRow("unknown-name-variable-then-user") << QVariant("PROD") << unset
                                                     << Values{{"Environment/Name", "STAGING"}} << Values{}
                                                     << "STAGING" << "EUC1";
    QTest::newRow("user-default-location") << unset << unset
                                           << Values{{"Environment/Location", ""}, {"Environment/DefaultLocation", "TR1"}}
                                           << Values{} << "PRODUCTION" << "TR1";
    QTest::newRow("user-location-over-default-location")
        << unset << unset << Values{{"Environment/Location", "IN1"}, {"Environment/DefaultLocation", "TR1"}}
        << Values{} << "PRODUCTION" << "IN1";
    QTest::newRow("machine-location") << unset << unset << Values{} << Values{{"Environment/Location", "US1"}}
                                      << "PRODUCTION" << "US1";
    QTest::newRow("machine-default-location") << unset << unset << Values{}
                                              << Values{{"Environment/DefaultLocation", "IN1"}} << "PRODUCTION"
                                              << "IN1";
    QTest::newRow("user-location-over-machine") << unset << unset << Values{{"Environment/Location", "IN1"}}
                                                << Values{{"Environment/Location", "US1"}} << "PRODUCTION" << "IN1";
    QTest::newRow("unknown-user-location-then-machine") << unset << unset << Values{{"Environment/Location", "xx"}}
                                                        << Values{{"Environment/Location", "TR1"}} << "PRODUCTION"
                                                        << "TR1";
    QTest::newRow("machine-name-not-read") << unset << unset << Values{} << Values{{"Environment/Name", "STAGING"}}
                                           << "PRODUCTION" << "EUC1";
}

void TestEnvironment::resolveNameAndLocation()
{
    QFETCH(QVariant, nameVariable);
    QFETCH(QVariant, locationVariable);
    QFETCH(Values, user);
    QFETCH(Values, machine);
    QFETCH(QString, name);
    QFETCH(QString, location);

    resetStores(user, machine);
    setVariable("ENVIRONMENTNAME", nameVariable);
    setVariable("LOCATIONNAME", locationVariable);

    MessageCapture messages;
    const CEnvironment environment(testDefaults());
    QCOMPARE(environment.envSettings().name, name);
    QCOMPARE(environment.envSettings().location, location);
    QCOMPARE(environment.environmentId(), CEnvironment::EnvironmentNames().indexOf(name));
    QCOMPARE(environment.locationId(), CEnvironment::LocationNames().indexOf(location));
    QVERIFY(messages.all().contains(QStringLiteral("Applied CEnvironment name:  \"%1\" , location:  \"%2\"")
                                        .arg(name, location)));
}

void TestEnvironment::addresses_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QStringList>("expected"); // management, platform, plugins log, audit, download, auth

    QTest::newRow("EUC1-staging") << "STAGING" << "EUC1"
                                  << QStringList{"m-stg.test", "p-stg.test", "https://plugins.m-stg.test/rd/log",
                                                 "https://auditlogs-api.m-stg.test/v1/add", "https://dl.m-stg.test",
                                                 "https://auth.p-stg.test"};
    QTest::newRow("EUC1") << "PRODUCTION" << "EUC1"
                          << QStringList{"m-eu.test", "p-eu.test", "https://plugins.m-eu.test/rd/log",
                                         "https://auditlogs-api.m-eu.test/v1/add", "https://dl.m-eu.test",
                                         "https://auth.p-eu.test"};
    for (const char *region : {"US1", "TR1", "IN1"}) {
        const QString domain = QString::fromLatin1(region).left(2).toLower() + ".test";
        QTest::addRow("%s", region) << "STAGING" << region
                                    << QStringList{"m-" + domain, "p-" + domain, "https://plugins.m-" + domain + "/rd/log",
                                                   "https://auditlogs-api.m-" + domain + "/v1/add",
                                                   "https://dl.m-" + domain, "https://auth.p-" + domain};
    }
    QTest::newRow("ONPREMISE") << "PRODUCTION" << "ONPREMISE" << QStringList{"", "", "", "", "", ""};
    QTest::newRow("ONPREMISE-staging") << "STAGING" << "ONPREMISE" << QStringList{"", "", "", "", "", ""};
}

void TestEnvironment::addresses()
{
    QFETCH(QString, name);
    QFETCH(QString, location);
    QFETCH(QStringList, expected);

    setVariable("ENVIRONMENTNAME", name);
    setVariable("LOCATIONNAME", location);
    const CEnvironment environment(testDefaults());
    QCOMPARE(environment.managementDomain(), expected.at(0));
    QCOMPARE(environment.platformDomain(), expected.at(1));
    QCOMPARE(environment.pluginsLogUrl(), expected.at(2));
    QCOMPARE(environment.auditUrl(), expected.at(3));
    QCOMPARE(environment.downloadUrl(), expected.at(4));
    QCOMPARE(environment.authUrl(), expected.at(5));
    QCOMPARE(environment.apiKey(), testDefaults().apiKey);
    QVERIFY(environment.auditEnabled());
    if (location == QLatin1String("ONPREMISE")) {
        QCOMPARE(environment.locationId(), int(CEnvironment::ONPREMISE));
        QCOMPARE(environment.hostTable().size(), 6);
        QCOMPARE(environment.hostTable().last().locationId, int(CEnvironment::ONPREMISE));
    } else {
        QCOMPARE(environment.hostTable().size(), 5);
    }
}

void TestEnvironment::onPremiseRowIsReplaced()
{
    setVariable("LOCATIONNAME", "ONPREMISE");
    ApplyingEnvironment environment(testDefaults());
    QCOMPARE(environment.hostTable().size(), 6);
    environment.apply("PRODUCTION", "ONPREMISE", "m-onprem.test", "p-onprem.test");
    QCOMPARE(environment.hostTable().size(), 6);
    QCOMPARE(environment.pluginsLogUrl(), QStringLiteral("https://plugins.m-onprem.test/rd/log"));
    QCOMPARE(environment.authUrl(), QStringLiteral("https://auth.p-onprem.test"));
    environment.apply("STAGING", "ONPREMISE", "m-s.test", "p-s.test");
    QCOMPARE(environment.hostTable().size(), 7);
    QCOMPARE(environment.environmentId(), int(CEnvironment::STAGING));
    QCOMPARE(environment.downloadUrl(), QStringLiteral("https://dl.m-s.test"));
}

void TestEnvironment::auditSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Values>("user");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("warnings");

    const QString builtIn = QStringLiteral("https://auditlogs-api.m-stg.test/v1/add");
    const QString builtInEu = QStringLiteral("https://auditlogs-api.m-eu.test/v1/add");
    QTest::newRow("production-ignores-store")
        << "PRODUCTION" << Values{{"Telemetry/Audit/Url", "https://other.test/a"}, {"Telemetry/Audit/Enabled", false}}
        << true << builtInEu << 0;
    QTest::newRow("staging-none-stored") << "STAGING" << Values{} << true << builtIn << 0;
    QTest::newRow("staging-url-as-it-stands")
        << "STAGING" << Values{{"Telemetry/Audit/Url", "https://audit.test:8443/v2/add?x=1"}} << true
        << "https://audit.test:8443/v2/add?x=1" << 0;
    QTest::newRow("staging-disabled") << "STAGING" << Values{{"Telemetry/Audit/Enabled", false}} << false << builtIn
                                      << 0;
    QTest::newRow("upper-case-scheme") << "STAGING" << Values{{"Telemetry/Audit/Url", "HTTPS://audit.test/a"}}
                                       << true << "HTTPS://audit.test/a" << 0;
    QTest::newRow("http-refused") << "STAGING" << Values{{"Telemetry/Audit/Url", "http://audit.test/a"}} << true
                                  << builtIn << 1;
    QTest::newRow("user-part-refused") << "STAGING"
                                       << Values{{"Telemetry/Audit/Url", "https://user:secret@audit.test/a"}} << true
                                       << builtIn << 1;
    QTest::newRow("no-host-refused") << "STAGING" << Values{{"Telemetry/Audit/Url", "https:///v1/add"}} << true
                                     << builtIn << 1;
    QTest::newRow("relative-refused") << "STAGING" << Values{{"Telemetry/Audit/Url", "audit.test/v1/add"}} << true
                                      << builtIn << 1;
    QTest::newRow("garbage-refused") << "STAGING" << Values{{"Telemetry/Audit/Url", "https://a b/%zz"}} << true
                                     << builtIn << 1;
}

void TestEnvironment::auditSettings()
{
    QFETCH(QString, name);
    QFETCH(Values, user);
    QFETCH(bool, enabled);
    QFETCH(QString, url);
    QFETCH(int, warnings);

    resetStores(user, {});
    setVariable("ENVIRONMENTNAME", name);
    MessageCapture messages;
    const CEnvironment environment(testDefaults());
    QCOMPARE(environment.auditEnabled(), enabled);
    QCOMPARE(environment.auditUrl(), url);
    QCOMPARE(messages.of(QtWarningMsg).size(), warnings);
    QVERIFY(!messages.all().contains(QStringLiteral("secret")));
}

void TestEnvironment::collectorSettings_data()
{
    QTest::addColumn<Values>("user");
    QTest::addColumn<QString>("builtInHost");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("token");
    QTest::addColumn<int>("warnings");

    const QString builtIn = QStringLiteral("https://collector.test");
    const QString builtInUrl = builtIn + QStringLiteral("/eventlogcollector/insert");
    const QString builtInToken = testDefaults().collectorToken;
    QTest::newRow("built-in") << Values{} << builtIn << true << builtIn << builtInUrl << builtInToken << 0;
    QTest::newRow("stored-empty-keeps-built-in")
        << Values{{"telemetry/Vantor/Host", ""}, {"telemetry/Vantor/Token", ""}} << builtIn << true << builtIn
        << builtInUrl << builtInToken << 0;
    QTest::newRow("stored-values") << Values{{"telemetry/Vantor/Host", "https://c2.test"},
                                            {"telemetry/Vantor/Token", "stored-token"},
                                            {"telemetry/Vantor/Enabled", false}}
                                   << builtIn << false << "https://c2.test"
                                   << "https://c2.test/eventlogcollector/insert"
                                   << "stored-token" << 0;
    QTest::newRow("stored-http-refused") << Values{{"telemetry/Vantor/Host", "http://c2.test"}} << builtIn << true
                                         << builtIn << builtInUrl << builtInToken << 1;
    QTest::newRow("stored-user-part-refused") << Values{{"telemetry/Vantor/Host", "https://u:secret@c2.test"}}
                                              << builtIn << true << builtIn << builtInUrl << builtInToken << 1;
    QTest::newRow("no-built-in-collector") << Values{} << QString() << true << QString() << QString() << builtInToken
                                           << 0;
}

void TestEnvironment::collectorSettings()
{
    QFETCH(Values, user);
    QFETCH(QString, builtInHost);
    QFETCH(bool, enabled);
    QFETCH(QString, host);
    QFETCH(QString, url);
    QFETCH(QString, token);
    QFETCH(int, warnings);

    resetStores(user, {});
    settings::EnvironmentDefaults defaults = testDefaults();
    defaults.collectorHost = builtInHost;
    MessageCapture messages;
    const CEnvironment environment(defaults);
    QCOMPARE(environment.vantorSettings().enabled, enabled);
    QCOMPARE(environment.vantorSettings().host, host);
    QCOMPARE(environment.vantorSettings().url, url);
    QCOMPARE(environment.vantorSettings().token, token);
    QCOMPARE(messages.of(QtWarningMsg).size(), warnings);
    QVERIFY(!messages.all().contains(QStringLiteral("secret")));
    QVERIFY(!messages.all().contains(token));
}

void TestEnvironment::mergeXmppOptions_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("changed"); // result of the second merge
    QTest::addColumn<QStringList>("expected"); // host, domain, password, port, tlsMode

    const QByteArray all = R"({"host":"x.test","domain":"d.test","password":"pw","port":5222,"tlsMode":1})";
    QTest::newRow("empty-object") << QByteArray("{}") << QByteArray("{}") << false
                                  << QStringList{"", "", "", "0", "2"};
    QTest::newRow("all-members") << QByteArray("{}") << all << true << QStringList{"x.test", "d.test", "pw", "5222", "1"};
    QTest::newRow("same-again") << all << all << false << QStringList{"x.test", "d.test", "pw", "5222", "1"};
    QTest::newRow("one-changed") << all << QByteArray(R"({"port":5223})") << true
                                 << QStringList{"x.test", "d.test", "pw", "5223", "1"};
    QTest::newRow("wrong-kinds-ignored")
        << all << QByteArray(R"({"host":5,"domain":null,"password":[],"port":"5222","tlsMode":"0"})") << false
        << QStringList{"x.test", "d.test", "pw", "5222", "1"};
    QTest::newRow("port-out-of-range") << all << QByteArray(R"({"port":65536})") << false
                                       << QStringList{"x.test", "d.test", "pw", "5222", "1"};
    QTest::newRow("port-negative") << all << QByteArray(R"({"port":-1})") << false
                                   << QStringList{"x.test", "d.test", "pw", "5222", "1"};
    QTest::newRow("port-fraction") << all << QByteArray(R"({"port":5222.5})") << false
                                   << QStringList{"x.test", "d.test", "pw", "5222", "1"};
    QTest::newRow("port-bounds") << all << QByteArray(R"({"port":65535})") << true
                                 << QStringList{"x.test", "d.test", "pw", "65535", "1"};
    QTest::newRow("tls-out-of-range") << all << QByteArray(R"({"tlsMode":3})") << false
                                      << QStringList{"x.test", "d.test", "pw", "5222", "1"};
    QTest::newRow("tls-zero") << all << QByteArray(R"({"tlsMode":0})") << true
                              << QStringList{"x.test", "d.test", "pw", "5222", "0"};
    QTest::newRow("empty-texts-are-values") << all << QByteArray(R"({"password":""})") << true
                                            << QStringList{"x.test", "d.test", "", "5222", "1"};
}

void TestEnvironment::mergeXmppOptions()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, changed);
    QFETCH(QStringList, expected);

    CEnvironment environment(testDefaults());
    QCOMPARE(environment.xmppOptions(), settings::XmppOptions());
    environment.mergeXmppOptions(QJsonDocument::fromJson(first).object());
    QCOMPARE(environment.mergeXmppOptions(QJsonDocument::fromJson(second).object()), changed);
    const settings::XmppOptions options = environment.xmppOptions();
    QCOMPARE(options.host, expected.at(0));
    QCOMPARE(options.domain, expected.at(1));
    QCOMPARE(options.password, expected.at(2));
    QCOMPARE(QString::number(options.port), expected.at(3));
    QCOMPARE(QString::number(options.tlsMode), expected.at(4));
    QVERIFY(options.extra.isEmpty());
}

void TestEnvironment::defaultsFromDeployment()
{
    const QString path = testsupport::TestEnvironment::current()->tempDir() + "/bad-deployment.ini";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Domains]\n"
               "EUC1_STAGING_Management=m-stg.test\n"
               "EUC1_STAGING_Platform=https://p-stg.test\n"
               "EUC1_PRODUCTION_Management=m-eu.test\n"
               "US1_PRODUCTION_Platform=p-us.test/path\n"
               "[Collector]\n"
               "Host=http://collector.test\n"
               "Token=feedfacefeedfacefeedfacefeedface\n");
    file.close();
    settings::Deployment::setFilePath(path);

    MessageCapture messages;
    const settings::EnvironmentDefaults defaults = settings::EnvironmentDefaults::fromDeployment();
    settings::Deployment::setFilePath(QString());

    QCOMPARE(defaults.hostTable.size(), 5);
    QCOMPARE(defaults.hostTable.at(0).managementDomain, QStringLiteral("m-stg.test"));
    QCOMPARE(defaults.hostTable.at(0).platformDomain, QString());
    QCOMPARE(defaults.hostTable.at(1).managementDomain, QStringLiteral("m-eu.test"));
    QCOMPARE(defaults.hostTable.at(2).platformDomain, QString());
    QCOMPARE(defaults.hostTable.at(2).locationId, 1);
    QCOMPARE(defaults.collectorHost, QString());
    QCOMPARE(defaults.collectorToken, QStringLiteral("feedfacefeedfacefeedfacefeedface"));
    QCOMPARE(defaults.apiKey, QString());
    // Two bad domains, the bad collector address and the missing key.
    QCOMPARE(messages.of(QtWarningMsg).size(), 4);
    QVERIFY(!messages.all().contains(QStringLiteral("feedface")));
    QVERIFY(!messages.all().contains(QStringLiteral("collector.test")));
}

void TestEnvironment::instanceFromEightThreads()
{
    const QString path = testsupport::TestEnvironment::current()->tempDir() + "/deployment.ini";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Domains]\n"
               "EUC1_PRODUCTION_Management=m-eu.test\n"
               "EUC1_PRODUCTION_Platform=p-eu.test\n"
               "[Collector]\n"
               "Host=https://collector.test\n"
               "Token=feedfacefeedfacefeedfacefeedface\n"
               "[PluginsApi]\n"
               "Key=a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2U=\n");
    file.close();
    settings::Deployment::setFilePath(path);

    MessageCapture messages;
    std::atomic<bool> go{false};
    std::vector<CEnvironment *> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&go, &seen, i] {
            while (!go.load())
                std::this_thread::yield();
            seen[size_t(i)] = &CEnvironment::instance();
        });
    }
    go.store(true);
    for (auto &thread : threads)
        thread.join();
    settings::Deployment::setFilePath(QString());

    for (CEnvironment *environment : seen)
        QCOMPARE(environment, &CEnvironment::instance());
    QCOMPARE(messages.all().count(QStringLiteral("Initial CEnvironment name:")), 1);
    const CEnvironment &environment = CEnvironment::instance();
    QCOMPARE(environment.pluginsLogUrl(), QStringLiteral("https://plugins.m-eu.test/rd/log"));
    QCOMPARE(environment.vantorSettings().url, QStringLiteral("https://collector.test/eventlogcollector/insert"));
    QCOMPARE(environment.vantorSettings().token, QStringLiteral("feedfacefeedfacefeedfacefeedface"));
    QCOMPARE(environment.apiKey(), QStringLiteral("a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2V5a2U="));
    QVERIFY(!messages.all().contains(QStringLiteral("feedface")));
}

OSPRAY_TEST_GUILESS_MAIN(TestEnvironment)
#include "tst_environment.moc"
