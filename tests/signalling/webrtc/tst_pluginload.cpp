#include "TestMain.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

// The plug-in load as the viewer does it, beside the executable: a missing
// file, another interface id or no interface end the process with exit code
// 2 without hanging; the stand-in plug-in loads.
class TestPluginLoad : public QObject
{
    Q_OBJECT

private slots:
    void exitCode_data()
    {
        QTest::addColumn<QString>("plugin");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("missing") << QString() << 2;
        QTest::newRow("wrong id") << "test-plugins/wrong-iid/webrtc-plugin" << 2;
        QTest::newRow("no interface") << "test-plugins/no-interface/webrtc-plugin" << 2;
        QTest::newRow("stand-in") << "webrtc-plugin" << 0;
    }

    void exitCode()
    {
        QFETCH(QString, plugin);
        QFETCH(int, exitCode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString bin = testsupport::TestEnvironment::binDir();
        const QString probe = dir.filePath(QStringLiteral("webrtc_exit_probe"));
        // A copy, not a link: the application folder is where the binary really is.
        QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/webrtc_exit_probe"), probe));
        if (!plugin.isEmpty())
            QVERIFY(QFile::copy(bin + QLatin1Char('/') + plugin, dir.filePath(QStringLiteral("webrtc-plugin"))));

        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(probe, QStringList());
        // Exit code 2 comes from the load itself; 0 from the probe's own timer.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), exitCode);
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestPluginLoad)
#include "tst_pluginload.moc"
