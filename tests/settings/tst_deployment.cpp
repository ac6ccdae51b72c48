#include "TestMain.h"

#include "settings/Deployment.h"

#include <QFile>

using namespace settings;

namespace {

QStringList *gCaptured = nullptr;
void captureHandler(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (gCaptured)
        gCaptured->append(message);
}

QString writeFile(const QString &name, const QByteArray &content)
{
    const QString path = testsupport::TestEnvironment::current()->root() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(content);
    return path;
}

} // namespace

class TestDeployment : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void location();
    void values_data();
    void values();
    void warnsOncePerKey();
    void throughLink();
};

void TestDeployment::cleanup()
{
    Deployment::setFilePath(QString());
    qunsetenv(Deployment::kEnvironmentVariable);
}

void TestDeployment::location()
{
    QCOMPARE(Deployment::filePath(), QCoreApplication::applicationDirPath() + QStringLiteral("/deployment.ini"));
    qputenv(Deployment::kEnvironmentVariable, "/somewhere/env.ini");
    QCOMPARE(Deployment::filePath(), QStringLiteral("/somewhere/env.ini"));
    Deployment::setFilePath(QStringLiteral("/somewhere/else.ini"));
    QCOMPARE(Deployment::filePath(), QStringLiteral("/somewhere/else.ini"));
    Deployment::setFilePath(QString());
    QCOMPARE(Deployment::filePath(), QStringLiteral("/somewhere/env.ini"));

    // The environment variable is read at every lookup.
    const QString path = writeFile(QStringLiteral("env.ini"), "[Domains]\nPlatform=example.invalid\n");
    qputenv(Deployment::kEnvironmentVariable, path.toLocal8Bit());
    QCOMPARE(Deployment::value(QStringLiteral("Domains"), QStringLiteral("Platform")),
             QStringLiteral("example.invalid"));
}

void TestDeployment::values_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QByteArray file = "; comment\n[StoredSecret]\nKey = 0x1122 \nEmpty=\n[Collector]\nToken=\"a,b\"\nList=a,b\n";
    QTest::newRow("plain, trimmed") << file << "StoredSecret" << "Key" << "0x1122";
    QTest::newRow("empty value") << file << "StoredSecret" << "Empty" << "";
    QTest::newRow("missing key") << file << "StoredSecret" << "Other" << "";
    QTest::newRow("missing group") << file << "Nothing" << "Key" << "";
    QTest::newRow("quoted comma") << file << "Collector" << "Token" << "a,b";
    QTest::newRow("unquoted comma") << file << "Collector" << "List" << "a,b";
    QTest::newRow("group letter case") << file << "storedsecret" << "Key" << "";
    QTest::newRow("not an ini file") << QByteArray("\x00\x01\xff garbage [[[ ===", 20) << "StoredSecret" << "Key" << "";
    QTest::newRow("no file") << QByteArray() << "StoredSecret" << "Key" << "";
}

void TestDeployment::values()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const QString path = content.isNull() ? QStringLiteral("/nonexistent/deployment.ini")
                                          : writeFile(QStringLiteral("values.ini"), content);
    Deployment::setFilePath(path);
    QCOMPARE(Deployment::value(group, key), expected);
    QCOMPARE(Deployment::isSet(group, key), !expected.isEmpty());
}

void TestDeployment::warnsOncePerKey()
{
    Deployment::setFilePath(writeFile(QStringLiteral("warn.ini"), "[Api]\nKey=s3cr3t-value\n"));
    QStringList messages;
    gCaptured = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureHandler);
    QCOMPARE(Deployment::valueOrWarn("Api", "Key", "the platform API"), QStringLiteral("s3cr3t-value"));
    Deployment::valueOrWarn("Api", "Missing", "feature one");
    Deployment::valueOrWarn("Api", "Missing", "feature one");
    Deployment::valueOrWarn("Api", "Other", "feature two");
    qInstallMessageHandler(previous);
    gCaptured = nullptr;

    QCOMPARE(messages.size(), 2);
    QVERIFY(messages.at(0).contains("Api/Missing"));
    QVERIFY(messages.at(1).contains("Api/Other"));
    for (const QString &message : messages)
        QVERIFY(!message.contains("s3cr3t"));
}

// The Debian package puts a link beside the viewer to the site's file under
// /etc, which leads nowhere until the administrator makes the file.
void TestDeployment::throughLink()
{
    const QString target = writeFile(QStringLiteral("site.ini"), "[Xmpp]\nStunHost=stun.example.invalid\n");
    const QString link = testsupport::TestEnvironment::current()->root() + QStringLiteral("/deployment.ini");
    QVERIFY(QFile::link(target, link));
    Deployment::setFilePath(link);
    QCOMPARE(Deployment::value("Xmpp", "StunHost"), QStringLiteral("stun.example.invalid"));

    QVERIFY(QFile::remove(target));
    QStringList messages;
    gCaptured = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(captureHandler);
    QCOMPARE(Deployment::valueOrWarn("Xmpp", "StunHost", "the default STUN server"), QString());
    QCOMPARE(Deployment::valueOrWarn("Xmpp", "StunHost", "the default STUN server"), QString());
    qInstallMessageHandler(previous);
    gCaptured = nullptr;
    QVERIFY(!Deployment::isSet("Xmpp", "StunHost"));
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.constFirst().contains("Xmpp/StunHost is not set (deployment.ini)"));
}

OSPRAY_TEST_GUILESS_MAIN(TestDeployment)
#include "tst_deployment.moc"
