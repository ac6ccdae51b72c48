// The controller simulator and the viewer, both as real processes.
#include "TestMain.h"

#include <QProcess>

class TestControllerSim : public QObject
{
    Q_OBJECT
private slots:
    void driveViewerFromCommandLine();
};

void TestControllerSim::driveViewerFromCommandLine()
{
    const QString bin = testsupport::TestEnvironment::binDir();
    QProcess controller;
    controller.setProcessChannelMode(QProcess::SeparateChannels);
    // The simulator is given the messages it sends on its command line: a START and then a CLOSE.
    controller.start(bin + QStringLiteral("/controller-sim"),
                     {QStringLiteral("--no-stdin"), QStringLiteral("START:{\"link\":\"\",\"user\":\"op\"}"), QStringLiteral("CLOSE:")});
    QVERIFY(controller.waitForStarted());
    QString out;
    // Output accumulates across retries. The viewer starts only after the simulator reports that
    // it is listening, which it must do within 10 s.
    QTRY_VERIFY_WITH_TIMEOUT((out += QString::fromUtf8(controller.readAllStandardOutput())).contains(QLatin1String("listening on")), 10000);

    QProcess viewer;
    // The argument must come back to the simulator as "AUTH:session-7".
    viewer.start(bin + QStringLiteral("/ospray"), {QStringLiteral("session-7")});
    QVERIFY(viewer.waitForFinished(30000));
    QCOMPARE(viewer.exitCode(), 0);
    QVERIFY(controller.waitForFinished(10000));
    QCOMPARE(controller.exitCode(), 0);

    out += QString::fromUtf8(controller.readAllStandardOutput());
    const QStringList expected{QStringLiteral("<<< AUTH:session-7"), QStringLiteral(">>> START:"), QStringLiteral(">>> CLOSE:"),
                               QStringLiteral("<<< READY:"), QStringLiteral("<<< STATUS:"), QStringLiteral("<<< ABOUT_TO_CLOSE:1")};
    // Each search starts where the previous match began, so the lines must appear in this order.
    int at = 0;
    for (const QString &line : expected) {
        const int found = out.indexOf(line, at);
        QVERIFY2(found >= 0, qPrintable(line + QStringLiteral(" missing or out of order in:\n") + out));
        at = found;
    }
}

OSPRAY_TEST_GUILESS_MAIN(TestControllerSim)
#include "tst_controllersim.moc"
