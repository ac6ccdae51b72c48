/*
 * Tests how each settings node is read from and written to the user store through Configuration,
 * and how the Configuration singleton starts up and shuts down. initTestCase points Deployment at
 * an INI file once, and init empties the user and machine stores before every test function and
 * data row. makeNode builds a node by name, applies a preset to its members and returns a dump
 * lambda that reads those members back as a map. The load and save rows fill the stores, run one
 * Configuration call on the node and compare the result. Other tests cover the enciphered proxy
 * password, the Vantor JSON form, the default recording path, product language precedence,
 * Subscriber signals, repeated deinitialize and nodes saved from concurrent threads.
 */
#include "TestMain.h"

#include "settings/AuditLoggerSettings.h"
#include "settings/Configuration.h"
#include "settings/DebugSettings.h"
#include "settings/Deployment.h"
#include "settings/EnvSettings.h"
#include "settings/OspraySettings.h"
#include "settings/ProxySettings.h"
#include "settings/SettingsScrambler.h"
#include "settings/Subscriber.h"
#include "settings/TelemetrySettings.h"
#include "settings/VantorSettings.h"
#include "settings/ViewersSettings.h"

#include <QDir>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace settings;

namespace {

// The user store as a file, read by an object of its own so that what a node
// wrote is seen exactly as stored (text form included).
QString userStoreFile()
{
    // The QSettings object that openUserSettings returns is destroyed at the end of this
    // statement. Only its file name is kept, so callers can open the file on their own.
    return Configuration::openUserSettings()->fileName();
}

// Each test starts from empty stores. Otherwise keys written by one row would change what the next
// row loads or saves.
void clearStores()
{
    // Both openers go into one initializer list, which requires them to have the same type. Each
    // call opens a fresh store object that is released at the end of its loop pass.
    for (const auto &open : {&Configuration::openUserSettings, &Configuration::openMachineSettings}) {
        const auto store = open();
        store->clear();
        // sync writes the cleared state to the file. Later reads go through other QSettings
        // objects, so they see only what is on disk.
        store->sync();
    }
}

// Takes ownership of the store, so it is destroyed when the function returns. An empty map writes
// nothing but still syncs. QString values are stored as that text, which lets the "stored as text"
// rows put strings where a node expects numbers or booleans.
void writeStore(std::unique_ptr<QSettings> store, const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        store->setValue(it.key(), it.value());
    store->sync();
}

// A node by name, with the values a caller sets before loading, and its
// members as a map so that table rows can state them.
struct NodeUnderTest
{
    // Owns the node. The dump lambda holds a raw pointer into it, so dump may only be called while
    // node is alive.
    std::unique_ptr<CfgNode> node;
    std::function<QVariantMap()> dump;
};

// An unknown name returns a null node and an empty dump. The load test checks for the null node.
// Presets are applied before loading, so a row can show whether load overwrites a member or leaves
// it alone.
NodeUnderTest makeNode(const QString &name, const QVariantMap &preset)
{
    NodeUnderTest made;
    // Proxy takes only password and directFallbackTimeout from the preset. Other preset keys are
    // ignored.
    if (name == QLatin1String("proxy")) {
        auto *n = new ProxySettings;
        if (preset.contains("password"))
            n->password = preset.value("password").toString();
        if (preset.contains("directFallbackTimeout"))
            n->directFallbackTimeout = preset.value("directFallbackTimeout").toInt();
        made.node.reset(n);
        made.dump = [n] {
            // The port is cast to int so that its value compares equal to the plain int entries in
            // the expected maps.
            return QVariantMap{{"enabled", n->enabled},
                               {"host", n->host},
                               {"port", int(n->port)},
                               {"authEnabled", n->authEnabled},
                               {"user", n->user},
                               {"password", n->password},
                               {"directFallback", n->directFallback},
                               {"directFallbackTimeout", n->directFallbackTimeout},
                               {"proxyUseSystem", n->proxyUseSystem}};
        };
    } else if (name == QLatin1String("ospray")) {
        auto *n = new OspraySettings;
        if (preset.contains("useCopyRect"))
            n->useCopyRect = preset.value("useCopyRect").toBool();
        if (preset.contains("imageQualityLevel"))
            n->imageQualityLevel = preset.value("imageQualityLevel").toInt();
        made.node.reset(n);
        made.dump = [n] {
            return QVariantMap{{"useCopyRect", n->useCopyRect},
                               {"use256Colors", n->use256Colors},
                               {"imageQualityLevel", n->imageQualityLevel},
                               {"imageCompLevel", n->imageCompLevel}};
        };
    } else if (name == QLatin1String("viewers")) {
        auto *n = new ViewersSettings;
        if (preset.contains("specialKeysChecked"))
            n->specialKeysChecked = preset.value("specialKeysChecked").toBool();
        made.node.reset(n);
        made.dump = [n] { return QVariantMap{{"specialKeysChecked", n->specialKeysChecked}}; };
    } else if (name == QLatin1String("telemetry")) {
        // Telemetry, audit and debug take no preset, so their rows always pass an empty map.
        auto *n = new TelemetrySettings;
        made.node.reset(n);
        made.dump = [n] {
            return QVariantMap{{"proxyEnabled", n->proxyEnabled},
                               {"host", n->host},
                               {"port", int(n->port)},
                               {"user", n->user},
                               {"password", n->password}};
        };
    } else if (name == QLatin1String("audit")) {
        auto *n = new AuditLoggerSettings;
        made.node.reset(n);
        made.dump = [n] { return QVariantMap{{"enabled", n->enabled}, {"url", n->url}}; };
    } else if (name == QLatin1String("env")) {
        auto *n = new EnvSettings;
        // Env and vantor copy every preset key unconditionally. A key missing from the preset
        // gives an empty string or false rather than the node's own default.
        n->name = preset.value("name").toString();
        n->location = preset.value("location").toString();
        made.node.reset(n);
        made.dump = [n] { return QVariantMap{{"name", n->name}, {"location", n->location}}; };
    } else if (name == QLatin1String("debug")) {
        auto *n = new DebugSettings;
        made.node.reset(n);
        made.dump = [n] {
            return QVariantMap{{"enabled", n->enabled},
                               {"enabledStored", n->enabledStored},
                               {"level", n->level},
                               {"webRtcLogLevel", n->webRtcLogLevel}};
        };
    } else if (name == QLatin1String("vantor")) {
        auto *n = new VantorSettings;
        n->enabled = preset.value("enabled").toBool();
        n->host = preset.value("host").toString();
        n->token = preset.value("token").toString();
        made.node.reset(n);
        made.dump = [n] { return QVariantMap{{"enabled", n->enabled}, {"host", n->host}, {"token", n->token}}; };
    }
    return made;
}

} // namespace

class TestSettingsNodes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void load_data();
    void load();
    void save_data();
    void save();
    void proxyPasswordIsStoredEnciphered();
    void vantorJson();
    void recordingPathDefault_data();
    void recordingPathDefault();
    void productLanguage_data();
    void productLanguage();
    void subscriberSignals();
    void deinitializeTwice();
    void concurrentNodesKeepTheirGroups();

private:
    // Path of the deployment INI file under the test environment root. Written once by
    // initTestCase.
    QString mDeploymentFile;
};

void TestSettingsNodes::initTestCase()
{
    // Deployment file creation runs once, before any test function, and is not undone by init,
    // which clears only the user and machine stores.
    mDeploymentFile = testsupport::TestEnvironment::current()->root() + QStringLiteral("/deployment.ini");
    QSettings deployment(mDeploymentFile, QSettings::IniFormat);
    deployment.setValue(QStringLiteral("StoredSecret/Key"), QStringLiteral("0x1122334455667788"));
    // The sync puts the key on disk before Deployment is given the path, so any read through that
    // path finds it.
    deployment.sync();
    Deployment::setFilePath(mDeploymentFile);
}

// QtTest calls init before each data row as well, so every row of load and save sees only the
// stores it writes itself.
void TestSettingsNodes::init()
{
    clearStores();
}

void TestSettingsNodes::load_data()
{
    // The user and machine maps are keyed by full settings path. The expected map is the complete
    // dump, not a subset.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QVariantMap>("user");
    QTest::addColumn<QVariantMap>("machine");
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<QVariantMap>("expected");

    const QVariantMap none;
    // Members of a proxy loaded from an empty store. directFallbackTimeout reads 300000 when its
    // key is absent.
    const QVariantMap proxyDefaults{{"enabled", false},      {"host", ""},
                                    {"port", 0},             {"authEnabled", false},
                                    {"user", ""},            {"password", ""},
                                    {"directFallback", false}, {"directFallbackTimeout", 300000},
                                    {"proxyUseSystem", false}};
    const QVariantMap osprayDefaults{
        {"useCopyRect", true}, {"use256Colors", false}, {"imageQualityLevel", 7}, {"imageCompLevel", 9}};

    // The preset password "old" comes back empty, so load resets members whose keys are missing
    // instead of keeping their current value.
    QTest::newRow("proxy, empty store") << "proxy" << none << none << QVariantMap{{"password", "old"}}
                                        << proxyDefaults;
    // Defaults with the six stored members laid over them. For the booleans, "true" and "1" both
    // read as true.
    QVariantMap proxyStored = proxyDefaults;
    proxyStored.insert({{"enabled", true}, {"host", "proxy.example.invalid"}, {"port", 3128}, {"user", "op"},
                        {"directFallbackTimeout", 60000}, {"proxyUseSystem", true}});
    QTest::newRow("proxy, stored as text")
        << "proxy"
        << QVariantMap{{"Network/Proxy/Enabled", "true"},          {"Network/Proxy/Host", "proxy.example.invalid"},
                       {"Network/Proxy/Port", "3128"},             {"Network/Proxy/AuthUser", "op"},
                       {"Network/Proxy/DirectFallbackTimeout", "60000"}, {"Network/Proxy/ProxyUseSystem", "1"}}
        << none << none << proxyStored;
    // 70000 does not fit a 16-bit port. The row expects 0, not a wrapped value such as 70000 -
    // 65536 = 4464.
    QTest::newRow("proxy, port out of range reads 0")
        << "proxy" << QVariantMap{{"Network/Proxy/Port", "70000"}} << none << none << proxyDefaults;
    // A stored password that does not decipher loads as an empty password. It is not kept as the
    // stored text.
    QTest::newRow("proxy, password that does not decipher reads empty")
        << "proxy" << QVariantMap{{"Network/Proxy/AuthPassword", "bm96TWRvQ4rwmABa"}} << none << none << proxyDefaults;
    // Proxy keys present only in the machine store are not read.
    QTest::newRow("proxy, machine store is not a fallback")
        << "proxy" << none << QVariantMap{{"Network/Proxy/Enabled", true}, {"Network/Proxy/Host", "machine"}}
        << none << proxyDefaults;

    QTest::newRow("ospray, empty store") << "ospray" << none << none << none << osprayDefaults;
    // Unset members keep their defaults. Here imageCompLevel stays 9, and "false" and "3" convert
    // to false and 3.
    QTest::newRow("ospray, stored as text")
        << "ospray" << QVariantMap{{"Ospray/Encoding/UseCopyRect", "false"}, {"Ospray/Encoding/ImageQualityLevel", "3"}}
        << none << none
        << QVariantMap{{"useCopyRect", false}, {"use256Colors", false}, {"imageQualityLevel", 3}, {"imageCompLevel", 9}};
    QTest::newRow("ospray, machine store is not a fallback")
        << "ospray" << none << QVariantMap{{"Ospray/Encoding/ImageCompLevel", 1}} << none << osprayDefaults;

    // The preset false becomes true, so loading from an empty store applies the default true
    // rather than keeping the member.
    QTest::newRow("viewers, empty store") << "viewers" << none << none << QVariantMap{{"specialKeysChecked", false}}
                                          << QVariantMap{{"specialKeysChecked", true}};
    QTest::newRow("viewers, stored false")
        << "viewers" << QVariantMap{{"Viewers/UIActions/SpecialKeysChecked", "false"}} << none << none
        << QVariantMap{{"specialKeysChecked", false}};

    QTest::newRow("telemetry, empty store")
        << "telemetry" << none << none << none
        << QVariantMap{{"proxyEnabled", false}, {"host", ""}, {"port", 0}, {"user", ""}, {"password", ""}};
    // The telemetry password loads exactly as stored. Proxy passwords, by contrast, go through
    // deciphering.
    QTest::newRow("telemetry, stored")
        << "telemetry"
        << QVariantMap{{"Telemetry/ProxyEnabled", "true"}, {"Telemetry/ProxyHost", "h"}, {"Telemetry/ProxyPort", "8080"},
                       {"Telemetry/ProxyUser", "u"}, {"Telemetry/ProxyPassword", "as stored"}}
        << none << none
        << QVariantMap{{"proxyEnabled", true}, {"host", "h"}, {"port", 8080}, {"user", "u"}, {"password", "as stored"}};

    QTest::newRow("audit, empty store") << "audit" << none << none << none
                                        << QVariantMap{{"enabled", true}, {"url", ""}};
    QTest::newRow("audit, stored")
        << "audit" << QVariantMap{{"Telemetry/Audit/Enabled", "false"}, {"Telemetry/Audit/Url", "https://a.invalid"}}
        << none << none << QVariantMap{{"enabled", false}, {"url", "https://a.invalid"}};

    const QVariantMap envPreset{{"name", "built-in"}, {"location", "built-in-location"}};
    // Unlike proxy, env keeps its preset values when neither Environment/Location nor
    // Environment/DefaultLocation is stored.
    QTest::newRow("env, both locations absent keep the node's value") << "env" << none << none << envPreset << envPreset;
    // When both are present, Location wins over DefaultLocation, and a stored Name replaces the
    // preset name.
    QTest::newRow("env, location")
        << "env" << QVariantMap{{"Environment/Location", "eu"}, {"Environment/DefaultLocation", "us"},
                                {"Environment/Name", "stage"}}
        << none << envPreset << QVariantMap{{"name", "stage"}, {"location", "eu"}};
    // An empty Location falls back to DefaultLocation "us". Name is absent here, so the preset
    // "built-in" stays.
    QTest::newRow("env, empty location uses the default location")
        << "env" << QVariantMap{{"Environment/Location", ""}, {"Environment/DefaultLocation", "us"}} << none
        << envPreset << QVariantMap{{"name", "built-in"}, {"location", "us"}};
    QTest::newRow("env, machine store is left to the environment")
        << "env" << none << QVariantMap{{"Environment/Location", "machine"}} << envPreset << envPreset;

    // enabledStored tells whether Debug/Enabled exists in the store. It is false on an empty store
    // and true whenever the key is written, even as "false".
    const QVariantMap debugDefaults{{"enabled", false}, {"enabledStored", false}, {"level", 1}, {"webRtcLogLevel", 5}};
    QTest::newRow("debug, empty store") << "debug" << none << none << none << debugDefaults;
    QTest::newRow("debug, stored as text")
        << "debug" << QVariantMap{{"Debug/Enabled", "true"}, {"Debug/Level", "0"}, {"Debug/WebRtcLogLevel", "2"}} << none
        << none << QVariantMap{{"enabled", true}, {"enabledStored", true}, {"level", 0}, {"webRtcLogLevel", 2}};
    // Level "5" is not accepted and loads as 1. "0" in the row above is accepted. Without a stored
    // key, webRtcLogLevel stays 5.
    QTest::newRow("debug, level out of range counts as 1")
        << "debug" << QVariantMap{{"Debug/Enabled", "false"}, {"Debug/Level", "5"}} << none << none
        << QVariantMap{{"enabled", false}, {"enabledStored", true}, {"level", 1}, {"webRtcLogLevel", 5}};
    QTest::newRow("debug, level not a number counts as 1")
        << "debug" << QVariantMap{{"Debug/Level", "verbose"}} << none << none << debugDefaults;
    QTest::newRow("debug, machine store is not a fallback")
        << "debug" << none << QVariantMap{{"Debug/Enabled", true}} << none << debugDefaults;

    const QVariantMap vantorPreset{{"enabled", true}, {"host", "collector.invalid"}, {"token", "built-in"}};
    QTest::newRow("vantor, empty store keeps built-in values") << "vantor" << none << none << vantorPreset
                                                                << vantorPreset;
    // An empty stored host does not replace the preset host, but Enabled "false" is still applied.
    // The absent token keeps its preset.
    QTest::newRow("vantor, stored empty host keeps the built-in host")
        << "vantor" << QVariantMap{{"telemetry/Vantor/Host", ""}, {"telemetry/Vantor/Enabled", "false"}} << none
        << vantorPreset << QVariantMap{{"enabled", false}, {"host", "collector.invalid"}, {"token", "built-in"}};
    // The Vantor group is "telemetry/Vantor" in lower case. A key under "Telemetry/Vantor" is not
    // read, so every preset value survives.
    QTest::newRow("vantor, group letter case is kept")
        << "vantor" << QVariantMap{{"Telemetry/Vantor/Host", "wrong.invalid"}} << none << vantorPreset << vantorPreset;
}

// Both stores are written before the node is built. The load call must report success, and the
// full dump must match the row exactly.
void TestSettingsNodes::load()
{
    QFETCH(QString, node);
    QFETCH(QVariantMap, user);
    QFETCH(QVariantMap, machine);
    QFETCH(QVariantMap, preset);
    QFETCH(QVariantMap, expected);

    writeStore(Configuration::openUserSettings(), user);
    writeStore(Configuration::openMachineSettings(), machine);
    NodeUnderTest subject = makeNode(node, preset);
    QVERIFY(subject.node);
    QVERIFY(Configuration::loadUserSettingsNode(*subject.node));
    QCOMPARE(subject.dump(), expected);
}

void TestSettingsNodes::save_data()
{
    // stored is the user store before saving, and preset sets members of a node that is saved
    // without being loaded first.
    QTest::addColumn<QString>("node");
    QTest::addColumn<QVariantMap>("stored");
    QTest::addColumn<QVariantMap>("preset");
    // Key -> stored text afterwards; an invalid value means "absent".
    QTest::addColumn<QVariantMap>("expected");

    const QVariant absent;
    // Saving defaults to an empty store writes UseCopyRect, ImageQualityLevel and ImageCompLevel.
    // Use256Colors (false) stays absent.
    QTest::newRow("ospray defaults on an empty store")
        << "ospray" << QVariantMap() << QVariantMap()
        << QVariantMap{{"Ospray/Encoding/UseCopyRect", "true"}, {"Ospray/Encoding/Use256Colors", absent},
                       {"Ospray/Encoding/ImageQualityLevel", "7"}, {"Ospray/Encoding/ImageCompLevel", "9"}};
    // "1" and "07" convert to the node's true and 7, so save leaves the stored text unchanged
    // instead of rewriting it as "true" and "7".
    QTest::newRow("ospray, equal after conversion is not rewritten")
        << "ospray" << QVariantMap{{"Ospray/Encoding/UseCopyRect", "1"}, {"Ospray/Encoding/ImageQualityLevel", "07"}}
        << QVariantMap() << QVariantMap{{"Ospray/Encoding/UseCopyRect", "1"}, {"Ospray/Encoding/ImageQualityLevel", "07"}};
    QTest::newRow("ospray, changed value is written")
        << "ospray" << QVariantMap{{"Ospray/Encoding/ImageQualityLevel", "7"}}
        << QVariantMap{{"imageQualityLevel", 2}} << QVariantMap{{"Ospray/Encoding/ImageQualityLevel", "2"}};
    QTest::newRow("viewers true, no key: nothing written")
        << "viewers" << QVariantMap() << QVariantMap() << QVariantMap{{"Viewers/UIActions/SpecialKeysChecked", absent}};
    QTest::newRow("viewers false is written")
        << "viewers" << QVariantMap() << QVariantMap{{"specialKeysChecked", false}}
        << QVariantMap{{"Viewers/UIActions/SpecialKeysChecked", "false"}};
    // With the key absent, the default timeout 300000 is not written. Enabled, Port and an empty
    // AuthPassword are written even at their defaults.
    QTest::newRow("proxy timeout 300000, no key: not written")
        << "proxy" << QVariantMap() << QVariantMap()
        << QVariantMap{{"Network/Proxy/DirectFallbackTimeout", absent}, {"Network/Proxy/Enabled", "false"},
                       {"Network/Proxy/Port", "0"}, {"Network/Proxy/AuthPassword", ""}};
    // An existing key is overwritten with the default 300000. The skip in the row above applies
    // only when the key is absent.
    QTest::newRow("proxy timeout 300000 over 60000 is written")
        << "proxy" << QVariantMap{{"Network/Proxy/DirectFallbackTimeout", 60000}} << QVariantMap()
        << QVariantMap{{"Network/Proxy/DirectFallbackTimeout", "300000"}};
    // Enabled true is written on an empty store, but an empty Url is not.
    QTest::newRow("audit defaults on an empty store")
        << "audit" << QVariantMap() << QVariantMap()
        << QVariantMap{{"Telemetry/Audit/Enabled", "true"}, {"Telemetry/Audit/Url", absent}};
}

void TestSettingsNodes::save()
{
    QFETCH(QString, node);
    QFETCH(QVariantMap, stored);
    QFETCH(QVariantMap, preset);
    QFETCH(QVariantMap, expected);

    writeStore(Configuration::openUserSettings(), stored);
    NodeUnderTest subject = makeNode(node, preset);
    // The node is saved fresh, from its defaults plus the preset, over whatever the row put in the
    // store.
    QVERIFY(Configuration::saveUserSettingsNode(*subject.node));

    // The file is read through its own object, so the comparison sees the text exactly as saved.
    // Keys whose expected value is invalid must be missing entirely.
    const QSettings file(userStoreFile(), QSettings::IniFormat);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (!it.value().isValid())
            QVERIFY2(!file.contains(it.key()), qPrintable(it.key()));
        else
            QCOMPARE(file.value(it.key()).toString(), it.value().toString());
    }
}

// The plain-text password must not appear anywhere in the raw file bytes. The stored value must
// still be non-empty, and loading into a fresh node must give back the original, non-ASCII
// character included.
void TestSettingsNodes::proxyPasswordIsStoredEnciphered()
{
    ProxySettings saved;
    saved.password = QStringLiteral("s3cret-päss");
    QVERIFY(Configuration::saveUserSettingsNode(saved));

    QFile file(userStoreFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(!text.contains("s3cret"));
    const QString stored = QSettings(userStoreFile(), QSettings::IniFormat).value("Network/Proxy/AuthPassword").toString();
    QVERIFY(!stored.isEmpty());

    ProxySettings loaded;
    QVERIFY(Configuration::loadUserSettingsNode(loaded));
    QCOMPARE(loaded.password, saved.password);
}

// toJson nests the members under a "telemetry/Vantor" object with capitalized keys. fromJson reads
// that layout back and overwrites the built-in enabled and host values.
void TestSettingsNodes::vantorJson()
{
    VantorSettings written;
    written.enabled = false;
    written.host = QStringLiteral("collector.invalid");
    written.token = QStringLiteral("token");
    QJsonObject object;
    QVERIFY(written.toJson(object));
    QCOMPARE(object.value("telemetry/Vantor").toObject(),
             (QJsonObject{{"Enabled", false}, {"Host", "collector.invalid"}, {"Token", "token"}}));

    VantorSettings read;
    read.enabled = true;
    read.host = QStringLiteral("built-in.invalid");
    QVERIFY(read.fromJson(object));
    QCOMPARE(read.enabled, false);
    QCOMPARE(read.host, written.host);
    QCOMPARE(read.token, written.token);

    // Empty texts and a missing member keep the current values.
    QVERIFY(read.fromJson(QJsonObject{{"telemetry/Vantor", QJsonObject{{"Host", ""}, {"Token", ""}}}}));
    QCOMPARE(read.host, written.host);
    QCOMPARE(read.enabled, false);
    QVERIFY(read.fromJson(QJsonObject{}));
    QCOMPARE(read.token, written.token);

    // Nodes without a JSON form say so.
    QJsonObject untouched;
    // OspraySettings returns false from both toJson and fromJson. EnvSettings returns true from
    // toJson but adds nothing to the object.
    OspraySettings ospray;
    QVERIFY(!ospray.toJson(untouched));
    QVERIFY(!ospray.fromJson(untouched));
    EnvSettings env;
    QVERIFY(env.toJson(untouched));
    QVERIFY(untouched.isEmpty());
}

void TestSettingsNodes::recordingPathDefault_data()
{
    // Each row names the folders created under the generic data location and the suffix expected
    // after that location in RecordingPath.
    QTest::addColumn<QStringList>("folders");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no folder") << QStringList() << QString();
    QTest::newRow("organization only") << QStringList{"TALVEX"} << QStringLiteral("/TALVEX");
    QTest::newRow("both") << QStringList{"TALVEX", "TALVEX/Farolink"} << QStringLiteral("/TALVEX/Farolink");
    // An application folder that is not under the organization folder is ignored, and the path
    // falls back to the data location itself.
    QTest::newRow("application without organization") << QStringList{"Farolink"} << QString();
}

void TestSettingsNodes::recordingPathDefault()
{
    QFETCH(QStringList, folders);
    QFETCH(QString, expected);

    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Both folders are removed first, so folders created by an earlier row cannot change this
    // row's result.
    QDir(data + "/TALVEX").removeRecursively();
    QDir(data + "/Farolink").removeRecursively();
    for (const QString &folder : folders)
        QVERIFY(QDir(data).mkpath(folder));

    // init stores the chosen default as RecordingPath in the user store. The check reads it from
    // the file.
    Configuration::instance().init();
    QCOMPARE(QSettings(userStoreFile(), QSettings::IniFormat).value("RecordingPath").toString(),
             QDir(data).absolutePath() + expected);

    // A second start leaves the stored folder alone.
    QVERIFY(QDir(data).mkpath("TALVEX/Farolink"));
    Configuration::instance().init();
    QCOMPARE(Configuration::recordingPath(), QDir(data).absolutePath() + expected);
    // Shutting down leaves the singleton uninitialized before the next row calls init again.
    Configuration::instance().deinitialize();
}

void TestSettingsNodes::productLanguage_data()
{
    // An invalid QVariant in a column means that store gets no ProductLanguage key at all.
    QTest::addColumn<QVariant>("user");
    QTest::addColumn<QVariant>("machine");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("neither") << QVariant() << QVariant() << QVariant();
    QTest::newRow("machine only") << QVariant() << QVariant(7) << QVariant(7);
    // When both stores hold a value, the user store's 25 wins over the machine store's 7.
    QTest::newRow("user wins") << QVariant(25) << QVariant(7) << QVariant(25);
}

void TestSettingsNodes::productLanguage()
{
    QFETCH(QVariant, user);
    QFETCH(QVariant, machine);
    QFETCH(QVariant, expected);
    if (user.isValid())
        writeStore(Configuration::openUserSettings(), {{"ProductLanguage", user}});
    if (machine.isValid())
        writeStore(Configuration::openMachineSettings(), {{"ProductLanguage", machine}});
    Configuration::instance().init();
    const QVariant language = Configuration::instance().productLanguage();
    // Validity is compared first, because with neither key set productLanguage must return an
    // invalid QVariant rather than 0.
    QCOMPARE(language.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(language.toInt(), expected.toInt());
    Configuration::instance().deinitialize();
}

void TestSettingsNodes::subscriberSignals()
{
    Configuration &configuration = Configuration::instance();
    configuration.init();
    // The spies are created after init, so they count only signals emitted by this test.
    QSignalSpy proxy(&Subscriber::instance(), &Subscriber::sig_onProxyChanged);
    QSignalSpy language(&Subscriber::instance(), &Subscriber::sig_onLangChanged);

    ViewersSettings viewers;
    viewers.specialKeysChecked = false;
    // Saving and announcing a viewers node emits neither the proxy nor the language signal.
    QVERIFY(configuration.saveAndAnnounce(viewers));
    QCOMPARE(proxy.count(), 0);
    QCOMPARE(language.count(), 0);
    // One sig_onConfigChanged carrying both values produces exactly one proxy and one language
    // signal from Subscriber.
    emit configuration.sig_onConfigChanged(0x800 | 0x20);
    QCOMPARE(proxy.count(), 1);
    QCOMPARE(language.count(), 1);

    // Once shut down, the chain is gone.
    QVERIFY(configuration.deinitialize());
    emit configuration.sig_onConfigChanged(0x800);
    QCOMPARE(proxy.count(), 1);
}

void TestSettingsNodes::deinitializeTwice()
{
    // settings() is non-null only between init and deinitialize. The second deinitialize returns
    // false, since there is nothing left to shut down.
    Configuration &configuration = Configuration::instance();
    configuration.init();
    QVERIFY(configuration.settings());
    QVERIFY(configuration.deinitialize());
    QVERIFY(!configuration.settings());
    QVERIFY(!configuration.deinitialize());
}

// Seven threads each run 25 load, change and save rounds on their own node type. Afterwards the
// file must hold exactly the union of the seven groups' keys, with the last round's values. This
// checks that no node loses keys or writes into another node's group.
void TestSettingsNodes::concurrentNodesKeepTheirGroups()
{
    constexpr int kRounds = 25;
    std::vector<std::function<void(int)>> workers{
        [](int i) {
            ProxySettings n;
            Configuration::loadUserSettingsNode(n);
            n.host = QStringLiteral("host%1").arg(i);
            n.directFallbackTimeout = 1000 + i;
            Configuration::saveUserSettingsNode(n);
        },
        [](int i) {
            OspraySettings n;
            Configuration::loadUserSettingsNode(n);
            // i % 10 keeps the level within 0 to 9, and i % 2 alternates the boolean between
            // rounds.
            n.imageQualityLevel = i % 10;
            n.use256Colors = i % 2;
            Configuration::saveUserSettingsNode(n);
        },
        [](int i) {
            ViewersSettings n;
            Configuration::loadUserSettingsNode(n);
            n.specialKeysChecked = i % 2;
            Configuration::saveUserSettingsNode(n);
        },
        [](int i) {
            TelemetrySettings n;
            Configuration::loadUserSettingsNode(n);
            n.port = quint16(i);
            Configuration::saveUserSettingsNode(n);
        },
        [](int i) {
            AuditLoggerSettings n;
            Configuration::loadUserSettingsNode(n);
            n.url = QStringLiteral("https://audit%1.invalid").arg(i);
            Configuration::saveUserSettingsNode(n);
        },
        [](int i) {
            EnvSettings n;
            Configuration::loadUserSettingsNode(n);
            n.name = QStringLiteral("env%1").arg(i);
            Configuration::saveUserSettingsNode(n);
        },
        [](int i) {
            VantorSettings n;
            Configuration::loadUserSettingsNode(n);
            n.token = QStringLiteral("t%1").arg(i);
            Configuration::saveUserSettingsNode(n);
        },
    };
    std::vector<std::thread> threads;
    // Each thread holds a reference into workers, which stays valid because every thread is joined
    // before workers goes out of scope.
    for (const auto &work : workers)
        threads.emplace_back([&work] {
            for (int i = 1; i <= kRounds; ++i)
                work(i);
        });
    for (std::thread &t : threads)
        t.join();

    // Every key each node type writes, per group. AuthPassword and Use256Colors are included
    // because the rounds leave them stored.
    const QMap<QString, QStringList> groups{
        {"Network/Proxy",
         {"AuthEnabled", "AuthPassword", "AuthUser", "DirectFallback", "DirectFallbackTimeout", "Enabled", "Host", "Port",
          "ProxyUseSystem"}},
        {"Ospray/Encoding", {"ImageCompLevel", "ImageQualityLevel", "Use256Colors", "UseCopyRect"}},
        {"Viewers/UIActions", {"SpecialKeysChecked"}},
        {"Telemetry", {"ProxyEnabled", "ProxyHost", "ProxyPassword", "ProxyPort", "ProxyUser"}},
        {"Telemetry/Audit", {"Enabled", "Url"}},
        {"Environment", {"Location", "Name"}},
        {"telemetry/Vantor", {"Enabled", "Host", "Token"}},
    };
    QSettings file(userStoreFile(), QSettings::IniFormat);
    QStringList expectedKeys;
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        for (const QString &key : it.value())
            expectedKeys << it.key() + QLatin1Char('/') + key;
    // allKeys has no guaranteed order, and expectedKeys follows the map's order, so both are
    // sorted before the comparison.
    QStringList allKeys = file.allKeys();
    allKeys.sort();
    expectedKeys.sort();
    QCOMPARE(allKeys, expectedKeys);
    // Round 25 is each worker's last, so the stored values must be "host25", "t25" and port 25.
    QCOMPARE(file.value("Network/Proxy/Host").toString(), QStringLiteral("host%1").arg(kRounds));
    QCOMPARE(file.value("telemetry/Vantor/Token").toString(), QStringLiteral("t%1").arg(kRounds));
    QCOMPARE(file.value("Telemetry/ProxyPort").toInt(), kRounds);
}

OSPRAY_TEST_GUILESS_MAIN(TestSettingsNodes)
#include "tst_settingsnodes.moc"
