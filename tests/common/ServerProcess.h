#pragma once

// Starts a real RFB server for a test: rfb-test-server (libvncserver) driven
// through its standard input, or TigerVNC's Xvnc on a free display and port.
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

#include <csignal>

namespace testsupport {

inline quint16 freeTcpPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// rfb-test-server with its line protocol: "listening <port>" first, "ok <command>"
// after each command, and one line per event it receives.
class TestServerProcess
{
public:
    ~TestServerProcess() { stop(); }

    bool start(const QStringList &arguments)
    {
        mProcess.setProgram(TestEnvironment::binDir() + QStringLiteral("/rfb-test-server"));
        mProcess.setArguments(arguments);
        mProcess.setProcessChannelMode(QProcess::SeparateChannels);
        mProcess.start();
        if (!mProcess.waitForStarted(5000))
            return false;
        const QString line = waitForLine(QRegularExpression(QStringLiteral("^listening (\\d+)$")), 10000);
        mPort = quint16(line.section(QLatin1Char(' '), 1).toUInt());
        return mPort != 0;
    }

    void stop()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.write("quit\n");
        mProcess.closeWriteChannel();
        if (!mProcess.waitForFinished(3000)) {
            mProcess.kill();
            mProcess.waitForFinished(3000);
        }
    }

    quint16 port() const { return mPort; }
    qint64 pid() const { return mProcess.processId(); }

    // Sends one command and waits for its "ok"; false on "error" or silence.
    bool command(const QString &line, int timeoutMs = 10000)
    {
        const QString name = line.section(QLatin1Char(' '), 0, 0);
        mProcess.write(line.toUtf8() + '\n');
        const QString answer = waitForLine(
            QRegularExpression(QStringLiteral("^(ok %1|error .*)$").arg(QRegularExpression::escape(name))), timeoutMs);
        return answer.startsWith(QLatin1String("ok "));
    }

    // Sends one command without waiting for its answer.
    void post(const QString &line) { mProcess.write(line.toUtf8() + '\n'); }

    // Waits for a line that matches and returns it (every line seen stays in lines()).
    QString waitForLine(const QRegularExpression &pattern, int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            for (int i = mScanned; i < mLines.size(); ++i) {
                if (pattern.match(mLines.at(i)).hasMatch()) {
                    mScanned = i + 1;
                    return mLines.at(i);
                }
            }
            if (deadline.hasExpired() || mProcess.state() == QProcess::NotRunning)
                return QString();
            // Keeps the caller's event loop (and so the engine) running while waiting.
            QTest::qWait(5);
            readLines();
        }
    }

    // The server's framebuffer, through its "dump" command into a file of dir.
    QImage dumpImage(const QString &dir)
    {
        const QString path = QStringLiteral("%1/dump-%2-%3.ppm").arg(dir).arg(mPort).arg(++mDumps);
        if (!command(QStringLiteral("dump ") + path))
            return QImage();
        return QImage(path, "PPM");
    }

    bool hasLine(const QString &line)
    {
        readLines();
        return mLines.contains(line);
    }

    QStringList lines()
    {
        readLines();
        return mLines;
    }

private:
    void readLines()
    {
        while (mProcess.canReadLine())
            mLines << QString::fromUtf8(mProcess.readLine()).trimmed();
    }

    QProcess mProcess;
    quint16 mPort = 0;
    QStringList mLines;
    int mScanned = 0;
    int mDumps = 0;
};

// TigerVNC's Xvnc on 127.0.0.1 without authentication, on the first free
// display number from 40 up and a free TCP port.
class XvncProcess
{
public:
    ~XvncProcess() { stop(); }

    static bool available() { return !QStandardPaths::findExecutable(QStringLiteral("Xvnc")).isEmpty(); }

    bool start(int width = 1920, int height = 1080)
    {
        for (int display = 40; display < 100; ++display) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(display))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
                continue;
            mPort = freeTcpPort();
            mDisplay = display;
            mProcess.setProgram(QStringLiteral("Xvnc"));
            mProcess.setArguments({QStringLiteral(":%1").arg(display), QStringLiteral("-rfbport"),
                                   QString::number(mPort), QStringLiteral("-interface"), QStringLiteral("127.0.0.1"),
                                   QStringLiteral("-localhost"), QStringLiteral("-SecurityTypes"),
                                   QStringLiteral("None"), QStringLiteral("-geometry"),
                                   QStringLiteral("%1x%2").arg(width).arg(height), QStringLiteral("-depth"),
                                   QStringLiteral("24"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                   QStringLiteral("-AlwaysShared")});
            mProcess.setProcessChannelMode(QProcess::MergedChannels);
            mProcess.start();
            if (!mProcess.waitForStarted(5000))
                return false;
            // Ready once it accepts connections.
            QDeadlineTimer deadline(10000);
            while (!deadline.hasExpired() && mProcess.state() == QProcess::Running) {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, mPort);
                if (probe.waitForConnected(200)) {
                    probe.abort();
                    return true;
                }
                QTest::qWait(50);
            }
            stop();
        }
        return false;
    }

    void stop()
    {
        if (mProcess.state() == QProcess::NotRunning)
            return;
        mProcess.terminate();
        if (!mProcess.waitForFinished(5000)) {
            mProcess.kill();
            mProcess.waitForFinished(3000);
        }
    }

    quint16 port() const { return mPort; }
    QString displayName() const { return QStringLiteral(":%1").arg(mDisplay); }
    QString output() { return QString::fromLocal8Bit(mProcess.readAll()); }

    // Runs an X client (xrandr, ...) against this display; its exit code.
    int runClient(const QString &program, const QStringList &arguments, QString *output = nullptr)
    {
        QProcess client;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), displayName());
        client.setProcessEnvironment(env);
        client.setProcessChannelMode(QProcess::MergedChannels);
        client.start(program, arguments);
        if (!client.waitForFinished(10000))
            return -1;
        if (output)
            *output = QString::fromLocal8Bit(client.readAll());
        return client.exitCode();
    }

private:
    QProcess mProcess;
    quint16 mPort = 0;
    int mDisplay = 0;
};

} // namespace testsupport
