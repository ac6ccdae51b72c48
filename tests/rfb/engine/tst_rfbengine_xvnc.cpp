// The engine against TigerVNC's Xvnc, a server nobody here wrote: handshake,
// JPEG and CopyRect updates of a real X client's window, a desktop resize
// through xrandr, and rfb-snapshot on the same server.
#include "EngineTestSupport.h"
#include "ServerProcess.h"
#include "TestMain.h"
#include "WaitFor.h"
#include "XPainterScene.h"

#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbTcpTransport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace enginetest;
using testsupport::freeTcpPort;
using testsupport::TestServerProcess;
using testsupport::waitFor;
using testsupport::XvncProcess;

namespace {

// One viewer connection to Xvnc. Members are built in declaration order, so frameBuffer exists
// before handler takes its address. They are destroyed in reverse order, so the transport goes
// first and the engine and buffer outlive it.
struct Client
{
    explicit Client(quint16 port)
    {
        // The engine is attached before connecting, so it is already in place when the connection
        // starts.
        transport.attach(&handler);
        transport.connectToServer(QStringLiteral("127.0.0.1"), port);
    }
    RfbFrameBuffer frameBuffer;
    RfbEngine handler{&frameBuffer};
    RfbTcpTransport transport;

    // Converts the framebuffer afresh on each call, so every poll inside a waitFor lambda sees the
    // latest pixels.
    QImage image() const { return RfbFrameBufferImage::toImage(frameBuffer); }
};

// rfb-snapshot's "rectangles: Tight 3, CopyRect 0, ..." line as each
// encoding's name and count, in whatever order it names them.
QMap<QString, quint64> rectangleCounts(const QString &said)
{
    QMap<QString, quint64> counts;
    // MultilineOption lets ^ and $ match any single line of the tool's stderr. If no line matches,
    // captured(1) is empty, SkipEmptyParts yields no items and the map stays empty.
    const QRegularExpressionMatch line
        = QRegularExpression(QStringLiteral("^rfb-snapshot: rectangles: (.*)$"), QRegularExpression::MultilineOption)
              .match(said);
    for (const QString &item : line.captured(1).split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        // The count follows the last space, so a name may itself contain spaces. For "Tight 3",
        // space is 5, giving name "Tight" and count 3. An item with no space gives -1 and is
        // rejected by the space > 0 check. A repeated name overwrites the earlier count.
        const int space = item.lastIndexOf(QLatin1Char(' '));
        bool ok = false;
        const quint64 count = item.mid(space + 1).toULongLong(&ok);
        if (space > 0 && ok)
            counts.insert(item.left(space), count);
    }
    return counts;
}

} // namespace

class TestRfbEngineXvnc : public QObject
{
    Q_OBJECT

private slots:
    // Order matters here: Xvnc must be running before the painter can open a window on its
    // display. The scene is captured only after the painter reports "shown".
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        if (!XvncProcess::available())
            QSKIP("Xvnc (tigervnc-standalone-server) is not installed");
        QVERIFY(mDir.isValid());
        QVERIFY2(mXvnc.start(), qPrintable(mXvnc.output()));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), mXvnc.displayName());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        mPainter.setProcessEnvironment(env);
        mPainter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The painter binary's path comes from the OSPRAY_XPAINTER environment variable.
        mPainter.start(qEnvironmentVariable("OSPRAY_XPAINTER"), QStringList());
        QVERIFY(mPainter.waitForStarted(5000));
        QVERIFY(waitForPainterLine("shown"));
        mScene = xPainterScene();
    }

    // The painter is asked over stdin to quit and is killed if it is still running after 3 s. Only
    // then is Xvnc stopped.
    void cleanupTestCase()
    {
        if (mPainter.state() != QProcess::NotRunning) {
            mPainter.write("quit\n");
            if (!mPainter.waitForFinished(3000))
                mPainter.kill();
        }
        mXvnc.stop();
    }

    void handshakeAndJpeg()
    {
        Client c(mXvnc.port());
        QSignalSpy init(&c.handler, &RfbEngine::signalSendRfbInitData);
        // Stops waiting at the first completed update or at a failure, so a failed handshake does
        // not spend the whole wait.
        QVERIFY(waitFor([&] { return c.handler.completedUpdates() >= 1 || c.handler.hasFailed(); }));
        QVERIFY2(!c.handler.hasFailed(), qPrintable(c.handler.failureText()));
        QCOMPARE(init.count(), 1);
        QCOMPARE(int(c.handler.serverSettings().width), 1920);
        QCOMPARE(int(c.handler.serverSettings().height), 1080);
        QVERIFY(!c.handler.serverSettings().desktopName.isEmpty());
        QVERIFY(!c.handler.extendedProtocol());
        QCOMPARE(c.frameBuffer.width, 1920);

        // The window's photo arrives as JPEG: close to the scene, not equal to it.
        const QRect photo(0, 0, mScene.width(), mScene.height() * 3 / 4);
        // The PSNR reaches 30 dB but stays finite, which shows the photo area is close to the
        // scene but not identical to it.
        double p = 0;
        QVERIFY2(waitFor([&] { return (p = psnr(mScene.copy(photo), c.image().copy(photo))) >= 30.0; }),
                 qPrintable(QStringLiteral("PSNR %1").arg(p)));
        QVERIFY2(!std::isinf(p), "the photo was not sent lossy");
        QVERIFY(c.handler.rectangleCount(RfbEncoding::Tight) > 0);
        // The flat band is sent losslessly.
        const QRect band(0, photo.height() + 4, mScene.width(), mScene.height() - photo.height() - 4);
        QVERIFY(waitFor([&] { return differingPixels(mScene.copy(band), c.image().copy(band)) == 0; }));
    }

    // All slots share one Xvnc and one painter, and run in declaration order. The window moved
    // here stays at (700, 300) for snapshotTool and desktopResizeThroughXrandr.
    void copyRectOnWindowMove()
    {
        Client c(mXvnc.port());
        // Waits until the window at its starting place has arrived before moving it.
        QVERIFY(waitFor([&] { return psnr(mScene, c.image().copy(mScene.rect())) >= 30.0; }));
        mPainter.write("move 700 300\n");
        QVERIFY(waitForPainterLine("ok move"));
        const QRect moved(QPoint(700, 300), mScene.size());
        double p = 0;
        QVERIFY2(waitFor([&] { return (p = psnr(mScene, c.image().copy(moved))) >= 30.0; }),
                 qPrintable(QStringLiteral("PSNR %1").arg(p)));
        QVERIFY2(c.handler.rectangleCount(RfbEncoding::CopyRect) > 0, "the move did not arrive as CopyRect");
        QVERIFY(!c.handler.hasFailed());
    }

    void snapshotTool()
    {
        const QString out = mDir.filePath(QStringLiteral("xvnc.png"));
        QProcess tool;
        tool.start(testsupport::TestEnvironment::binDir() + QStringLiteral("/rfb-snapshot"),
                   {QStringLiteral("127.0.0.1:%1").arg(mXvnc.port()), out, QStringLiteral("--updates"),
                    QStringLiteral("1"), QStringLiteral("--timeout"), QStringLiteral("30")});
        // The 40 s wait is longer than the tool's own --timeout of 30 s.
        QVERIFY(tool.waitForFinished(40000));
        const QByteArray said = tool.readAllStandardError();
        QVERIFY2(tool.exitCode() == 0, said.constData());
        // Its own end of the connection is no loss; it tells what it received.
        QVERIFY2(!said.contains("lost"), said.constData());
        const QMap<QString, quint64> counts = rectangleCounts(QString::fromUtf8(said));
        // Every encoding not marked NeverSent must be named in the rectangles line, even if its
        // count is zero.
        for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
            if (row.pseudo != RfbEncodingTable::Pseudo::NeverSent)
                QVERIFY2(counts.contains(QLatin1String(row.name)), said.constData());
        }
        QVERIFY2(counts.value(QStringLiteral("Tight")) > 0, said.constData());
        const QImage image(out);
        QCOMPARE(image.size(), QSize(1920, 1080));
        // The window is expected where copyRectOnWindowMove left it.
        QVERIFY(psnr(mScene, image.copy(QRect(QPoint(700, 300), mScene.size()))) >= 30.0);

        // A port where nobody listens: a reason and a non-zero exit.
        tool.start(testsupport::TestEnvironment::binDir() + QStringLiteral("/rfb-snapshot"),
                   {QStringLiteral("127.0.0.1:%1").arg(freeTcpPort()), out});
        QVERIFY(tool.waitForFinished(20000));
        QVERIFY(tool.exitCode() != 0);
        QVERIFY(tool.readAllStandardError().contains("connection"));
    }

    void desktopResizeThroughXrandr()
    {
        Client c(mXvnc.port());
        // Both spies are set up before the event loop runs, so emissions from the handshake onward
        // are counted.
        QSignalSpy updateData(&c.handler, &RfbEngine::signalUpdateRfbData);
        QSignalSpy sizes(&c.handler, &RfbEngine::signalDesktopSizeChanged);
        QVERIFY(waitFor([&] { return c.handler.completedUpdates() >= 1; }));
        QString output;
        QCOMPARE(mXvnc.runClient(QStringLiteral("xrandr"), {QStringLiteral("-s"), QStringLiteral("1280x720")}, &output),
                 0);
        QVERIFY2(waitFor([&] { return c.frameBuffer.width == 1280 && c.frameBuffer.height == 720; }),
                 qPrintable(output));
        QVERIFY(c.handler.rectangleCount(RfbEncoding::DesktopSize) > 0);
        QCOMPARE(updateData.count(), 1);
        QCOMPARE(int(updateData.at(0).at(0).value<RfbServerSettings>().width), 1280);
        // The content comes again after the new size, the window still at (700, 300).
        const QRect visible(700, 300, 1280 - 700, 720 - 300);
        QVERIFY(waitFor([&] {
            return psnr(mScene.copy(0, 0, visible.width(), visible.height()), c.image().copy(visible)) >= 30.0;
        }));
        QVERIFY(!c.handler.hasFailed());
        // Xvnc may tell the new size more than once: one change.
        const quint64 told = c.handler.rectangleCount(RfbEncoding::DesktopSize);
        qInfo("Xvnc told the new size %llu times", static_cast<unsigned long long>(told));
        // Exactly one size change is counted, however many DesktopSize rectangles arrived.
        QCOMPARE(sizes.count(), 1);
    }

private:
    // Reads the painter's stdout line by line for up to 15 s, waiting 100 ms per poll.
    // Non-matching lines are consumed and discarded, and a line matches after trimming. It returns
    // false early if the painter exits.
    bool waitForPainterLine(const QByteArray &line)
    {
        QDeadlineTimer deadline(15000);
        while (!deadline.hasExpired()) {
            while (mPainter.canReadLine()) {
                if (mPainter.readLine().trimmed() == line)
                    return true;
            }
            if (mPainter.state() == QProcess::NotRunning)
                return false;
            mPainter.waitForReadyRead(100);
        }
        return false;
    }

    // Holds the snapshot PNG written by rfb-snapshot.
    QTemporaryDir mDir;
    XvncProcess mXvnc;
    QProcess mPainter;
    QImage mScene;
};

OSPRAY_TEST_GUILESS_MAIN(TestRfbEngineXvnc)
#include "tst_rfbengine_xvnc.moc"
