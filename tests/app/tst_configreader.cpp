/*
 * Checks ConfigReader, which reads text and integers by slash-separated path from a JSON object, a
 * QSettings store or no source at all. It returns the given default when the path is invalid or
 * finds nothing. The path rows fix the rule: no empty name, except that one leading slash is
 * allowed. The JSON rows trace missing keys, null, wrong kinds and groups that are not objects,
 * and the same paths, leading slash included, also work against an INI file.
 */
#include "TestMain.h"

#include "app/ConfigReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

class TestConfigReader : public QObject
{
    Q_OBJECT
private slots:
    void validPath_data();
    void validPath();
    void json_data();
    void json();
    void settings();
    void noSource();
};

void TestConfigReader::validPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("valid");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slashes only") << "///" << false;
    QTest::newRow("double slash") << "a//b" << false;
    // "a//b" holds an empty name between its slashes and "a/b/" ends in one; "/a" is valid because
    // a single leading slash is allowed.
    QTest::newRow("trailing slash") << "a/b/" << false;
    QTest::newRow("one name") << "deviceName" << true;
    QTest::newRow("two names") << "a/b" << true;
    QTest::newRow("leading slash") << "/a" << true;
}

void TestConfigReader::validPath()
{
    QFETCH(QString, path);
    QTEST(isValidConfigPath(path), "valid");
}

void TestConfigReader::json_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("text") << QByteArray(R"({"deviceName":"pc-1"})") << "deviceName" << "pc-1" << 0;
    QTest::newRow("number as text") << QByteArray(R"({"deviceName":12})") << "deviceName" << "12" << 12;
    QTest::newRow("missing") << QByteArray(R"({})") << "deviceId" << "default" << -1;
    // null counts as a present value, not a missing one: the text comes back empty and the number
    // 0, not the defaults.
    QTest::newRow("null") << QByteArray(R"({"deviceId":null})") << "deviceId" << "" << 0;
    QTest::newRow("nested") << QByteArray(R"({"a":{"b":7}})") << "/a/b" << "7" << 7;
    QTest::newRow("missing group") << QByteArray(R"({"a":{"b":7}})") << "x/b" << "default" << -1;
    QTest::newRow("group not an object") << QByteArray(R"({"a":5})") << "a/b" << "default" << -1;
    QTest::newRow("invalid path") << QByteArray(R"({"a":5})") << "a/" << "default" << -1;
    // A text that is not a number still reads as text, but read as a number it gives 0 rather than
    // the default -1.
    QTest::newRow("text not a number") << QByteArray(R"({"deviceId":"x"})") << "deviceId" << "x" << 0;
}

void TestConfigReader::json()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, path);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    const ConfigReader reader(&object);
    QTEST(reader.readString(path, QStringLiteral("default")), "text");
    QTEST(reader.readInt(path, -1), "number");
}

void TestConfigReader::settings()
{
    QSettings store(testsupport::TestEnvironment::current()->root() + QStringLiteral("/reader.ini"), QSettings::IniFormat);
    store.setValue(QStringLiteral("Group/Name"), QStringLiteral("value"));
    store.setValue(QStringLiteral("Group/Count"), 42);
    const ConfigReader reader(&store);
    QCOMPARE(reader.readString(QStringLiteral("Group/Name"), QString()), QStringLiteral("value"));
    QCOMPARE(reader.readInt(QStringLiteral("/Group/Count"), 0), 42);
    QCOMPARE(reader.readInt(QStringLiteral("Group/Missing"), 5), 5);
    // The path is invalid, so the default comes back even though Group/Name holds a value.
    QCOMPARE(reader.readString(QStringLiteral("Group//Name"), QStringLiteral("d")), QStringLiteral("d"));
}

void TestConfigReader::noSource()
{
    // With no source, every read returns its default.
    const ConfigReader reader;
    QCOMPARE(reader.readString(QStringLiteral("a"), QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(reader.readInt(QStringLiteral("a"), 3), 3);
}

OSPRAY_TEST_GUILESS_MAIN(TestConfigReader)
#include "tst_configreader.moc"
