// The engine over TCP against rfb-test-server, a real server on libvncserver:
// handshakes, framebuffer equal to the server's, scrolling, resizing,
// displays and view ports, input events, the time-outs, a recorded session
// replayed in pieces, and a server far faster than decoding; and, against a
// server of the test's own, the ends of a stream: closed, reset, cut off
// inside an update, and met by a failing send.
#include "EncodingSamples.h"
#include "EngineTestSupport.h"
#include "FloodStream.h"
#include "ServerProcess.h"
#include "TestMain.h"

#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbTcpTransport.h"

#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

using namespace enginetest;
using testsupport::freeTcpPort;
using testsupport::TestServerProcess;
using testsupport::XvncProcess;

namespace {

struct Client
{
    explicit Client(quint16 port, bool fakeClock = false)
    {
        transport.attach(&handler);
        if (fakeClock)
            handler.setClock([this] { return clock; });
        transport.connectToServer(QStringLiteral("127.0.0.1"), port);
    }
    RfbFrameBuffer frameBuffer;
    RfbEngine handler{&frameBuffer};
    RfbTcpTransport transport;
    qint64 clock = 1000000;

    QImage image() const { return RfbFrameBufferImage::toImage(frameBuffer); }
};

QImage serverImage(TestServerProcess &server, const QString &dir)
{
    static int n = 0;
    const QString path = QStringLiteral("%1/dump%2.ppm").arg(dir).arg(++n);
    if (!server.command(QStringLiteral("dump ") + path))
        return QImage();
    return QImage(path, "PPM");
}

bool waitForUpdates(const Client &c, quint64 n, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (c.handler.completedUpdates() < n && !c.handler.hasFailed() && !deadline.hasExpired())
        QTest::qWait(10);
    return c.handler.completedUpdates() >= n;
}

// Waits until the engine shows what the server has; lossy rectangles pass with a PSNR bound.
bool waitForSameImage(Client &c, TestServerProcess &server, const QString &dir, double minPsnr, QString *why)
{
    const QImage expected = serverImage(server, dir);
    if (expected.isNull()) {
        *why = QStringLiteral("no dump");
        return false;
    }
    QDeadlineTimer deadline(15000);
    for (;;) {
        const QImage got = c.image();
        const double p = psnr(expected, got);
        if (minPsnr == INFINITY ? std::isinf(p) : p >= minPsnr)
            return true;
        if (deadline.hasExpired() || c.handler.hasFailed()) {
            *why = QStringLiteral("size %1x%2 vs %3x%4, PSNR %5, %6 pixels differ, failure '%7'")
                       .arg(got.width())
                       .arg(got.height())
                       .arg(expected.width())
                       .arg(expected.height())
                       .arg(p)
                       .arg(differingPixels(expected, got))
                       .arg(c.handler.failureText());
            return false;
        }
        QTest::qWait(20);
    }
}

// A server of the test's own: it sends the handshake when the client
// connects and reads everything the client sends, so that it can end the
// connection with a plain close (no reset for unread bytes).
struct ScriptedServer
{
    ScriptedServer(int width, int height)
    {
        listener.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&listener, &QTcpServer::newConnection, &listener, [this, width, height] {
            socket = listener.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this] { received += socket->readAll(); });
            socket->write(serverHandshake(width, height));
        });
    }
    int fd() const { return int(socket->socketDescriptor()); }
    // Bytes the client's kernel has not acknowledged yet.
    int unacknowledged() const
    {
        int n = -1;
        return ::ioctl(fd(), SIOCOUTQ, &n) == 0 ? n : -1;
    }
    // Written, and in the client's kernel.
    bool delivered() const { return socket->bytesToWrite() == 0 && unacknowledged() == 0; }
    // The next segment is a reset: what the client's kernel has stays readable.
    void reset()
    {
        const linger hard{1, 0};
        ::setsockopt(fd(), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        socket->abort();
    }

    QTcpServer listener;
    QTcpSocket *socket = nullptr;
    QByteArray received;
};

} // namespace

class TestRfbEngineServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        QVERIFY(mDir.isValid());
    }

    void handshake_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("extended");
        QTest::newRow("3.8") << QStringLiteral("3.8") << false;
        QTest::newRow("3.7") << QStringLiteral("3.7") << false;
        QTest::newRow("3.3") << QStringLiteral("3.3") << false;
        QTest::newRow("103.8 extended") << QStringLiteral("103.8") << true;
    }

    void handshake()
    {
        QFETCH(QString, version);
        QFETCH(bool, extended);
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--version"), version, QStringLiteral("--size"), QStringLiteral("320x200"),
                              QStringLiteral("--scene"), QStringLiteral("flat")}));
        Client c(server.port());
        QSignalSpy init(&c.handler, &RfbEngine::signalSendRfbInitData);
        QSignalSpy enumerated(&c.handler, &RfbEngine::signalDisplaysEnumerated);
        QVERIFY(waitForUpdates(c, 1));
        QCOMPARE(init.count(), 1);
        const auto settings = init.at(0).at(0).value<RfbServerSettings>();
        QCOMPARE(int(settings.width), 320);
        QCOMPARE(int(settings.height), 200);
        QCOMPARE(settings.desktopName, QStringLiteral("rfb-test-server"));
        QCOMPARE(c.handler.extendedProtocol(), extended);
        if (extended)
            QTRY_COMPARE(enumerated.count(), 1);
        QCOMPARE(server.hasLine(QStringLiteral("enum-displays")), extended);
        QVERIFY(!c.handler.hasFailed());
    }

    void sameFramebuffer_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<double>("minPsnr");
        QTest::newRow("flat, lossless") << QStringLiteral("flat") << double(INFINITY);
        QTest::newRow("text, lossless") << QStringLiteral("text") << double(INFINITY);
        QTest::newRow("photo, JPEG") << QStringLiteral("photo") << 30.0;
        QTest::newRow("mixed") << QStringLiteral("mixed") << 30.0;
    }

    void sameFramebuffer()
    {
        QFETCH(QString, scene);
        QFETCH(double, minPsnr);
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--scene"), scene}));
        Client c(server.port());
        QVERIFY(waitForUpdates(c, 1));
        QString why;
        QVERIFY2(waitForSameImage(c, server, mDir.path(), minPsnr, &why), qPrintable(why));
        QVERIFY(c.handler.rectangleCount(RfbEncoding::Tight) > 0);
        if (scene == QLatin1String("photo")) {
            // Smooth content comes as JPEG, so it is close but not equal.
            QVERIFY(!std::isinf(psnr(serverImage(server, mDir.path()), c.image())));
        }

        // A changed screen arrives as an incremental update.
        const quint64 before = c.handler.completedUpdates();
        QVERIFY(server.command(QStringLiteral("draw 9")));
        QVERIFY(waitForUpdates(c, before + 1));
        QVERIFY2(waitForSameImage(c, server, mDir.path(), minPsnr, &why), qPrintable(why));
    }

    void scrollingByCopyRect()
    {
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--scene"), QStringLiteral("text")}));
        Client c(server.port());
        QVERIFY(waitForUpdates(c, 1));
        QString why;
        QVERIFY2(waitForSameImage(c, server, mDir.path(), INFINITY, &why), qPrintable(why));
        for (int i = 0; i < 3; ++i)
            QVERIFY(server.command(QStringLiteral("scroll 40")));
        QTRY_VERIFY_WITH_TIMEOUT(c.handler.rectangleCount(RfbEncoding::CopyRect) > 0, 10000);
        QVERIFY2(waitForSameImage(c, server, mDir.path(), INFINITY, &why), qPrintable(why));
    }

    void resizeMidStream()
    {
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--extended")}));
        Client c(server.port());
        QSignalSpy updateData(&c.handler, &RfbEngine::signalUpdateRfbData);
        QSignalSpy enumerated(&c.handler, &RfbEngine::signalDisplaysEnumerated);
        QVERIFY(waitForUpdates(c, 1));
        QTRY_COMPARE(enumerated.count(), 1);
        QVERIFY(server.command(QStringLiteral("resize 1280 720")));
        QTRY_COMPARE_WITH_TIMEOUT(c.frameBuffer.width, 1280, 10000);
        QCOMPARE(c.frameBuffer.height, 720);
        QCOMPARE(updateData.count(), 1);
        QString why;
        QVERIFY2(waitForSameImage(c, server, mDir.path(), INFINITY, &why), qPrintable(why));
        // The display list is asked for again after the new size.
        QTRY_COMPARE(enumerated.count(), 2);
        QVERIFY(c.handler.rectangleCount(RfbEncoding::DesktopSize) > 0);
    }

    // Servers repeat the desktop size (Xvnc sends several for one resize,
    // libvncserver one for each new framebuffer of the same size): only a
    // change re-allocates, tells of the new size and asks for the display
    // list again.
    void repeatedDesktopSize()
    {
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--extended"),
                              QStringLiteral("--size"), QStringLiteral("320x200")}));
        Client c(server.port());
        QSignalSpy sizes(&c.handler, &RfbEngine::signalDesktopSizeChanged);
        QSignalSpy updateData(&c.handler, &RfbEngine::signalUpdateRfbData);
        QSignalSpy enumerated(&c.handler, &RfbEngine::signalDisplaysEnumerated);
        QVERIFY(waitForUpdates(c, 1));
        QTRY_COMPARE(enumerated.count(), 1);
        QVERIFY(server.command(QStringLiteral("resize 400 300")));
        QTRY_COMPARE_WITH_TIMEOUT(c.frameBuffer.width, 400, 10000);
        QTRY_COMPARE(enumerated.count(), 2);

        // The same size again from the server itself, then one update of three repeats.
        QVERIFY(server.command(QStringLiteral("resize 400 300")));
        const QByteArray repeat = RfbMessages::rectHeader(0, 0, 400, 300, RfbEncoding::DesktopSize);
        const QByteArray update = RfbMessages::framebufferUpdateHeader(3) + repeat + repeat + repeat;
        QVERIFY(server.command(QStringLiteral("send-raw ") + QString::fromLatin1(update.toHex())));
        QTRY_COMPARE_WITH_TIMEOUT(c.handler.rectangleCount(RfbEncoding::DesktopSize), quint64(5), 10000);
        // Whatever the repeats set off reaches the server before this key.
        QCoreApplication::processEvents();
        c.handler.slotSendMessageToVncServer(RfbMessages::keyEvent(true, 0x62));
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^key down=1 sym=0x62$"))).isEmpty());

        QCOMPARE(sizes.count(), 1);
        QCOMPARE(updateData.count(), 1);
        QCOMPARE(server.lines().count(QStringLiteral("enum-displays")), 2);
        QCOMPARE(enumerated.count(), 2);
        QVERIFY(!c.handler.hasFailed());
        QString why;
        QVERIFY2(waitForSameImage(c, server, mDir.path(), INFINITY, &why), qPrintable(why));
    }

    void displaysAndViewPorts()
    {
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--extended"), QStringLiteral("--size"), QStringLiteral("320x200"),
                              QStringLiteral("--displays"), QStringLiteral("1920x1080+0+0,1280x1024+1920+0")}));
        Client c(server.port());
        QSignalSpy enumerated(&c.handler, &RfbEngine::signalDisplaysEnumerated);
        QTRY_COMPARE_WITH_TIMEOUT(enumerated.count(), 1, 10000);
        QCOMPARE(c.handler.displays(),
                 (QList<RfbDisplayInfo>{{1, 0, 0, 1920, 1080}, {2, 1920, 0, 1280, 1024}}));
        QCOMPARE(int(c.handler.displayCount()), 2);

        QSignalSpy viewPort(&c.handler, &RfbEngine::signalViewPortStateChanged);
        c.handler.slotSetViewPortToDisplay(2);
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^set-viewport mode=4 display=2 extra=0$")))
                     .isEmpty());
        // Our choice, then the server's reply.
        QTRY_COMPARE(viewPort.count(), 2);
        QCOMPARE(c.handler.viewMode(), 4u);
        QCOMPARE(int(c.handler.currentDisplay()), 2);

        c.handler.slotSwitchToNextDisplay();
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^set-viewport mode=0 display=0 extra=0$")))
                     .isEmpty());
        QTRY_COMPARE(viewPort.count(), 4);
        QCOMPARE(int(c.handler.currentDisplay()), 0);

        // Replies naming a display outside the list, or a display of zero size, change nothing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SetViewModeReply ignored")));
        QVERIFY(server.command(QStringLiteral("viewmode-reply 4 5 0")));
        QTRY_COMPARE(viewPort.count(), 5);
        QCOMPARE(int(c.handler.currentDisplay()), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("DisplaysResult ignored")));
        QVERIFY(server.command(QStringLiteral("send-displays 800x0+0+0")));
        QVERIFY(server.command(QStringLiteral("viewmode-reply 4 1 0")));
        QTRY_COMPARE(int(c.handler.currentDisplay()), 1);
        QCOMPARE(int(c.handler.displayCount()), 2);
        QCOMPARE(enumerated.count(), 1);

        c.handler.slotDisableHostInput(true);
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^disable-input flag=1$"))).isEmpty());
        c.handler.slotDisableHostInput(false);
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^disable-input flag=0$"))).isEmpty());
        QVERIFY(!c.handler.hasFailed());
    }

    void inputEventsReachTheServer()
    {
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--size"), QStringLiteral("320x200")}));
        Client c(server.port());
        QVERIFY(waitForUpdates(c, 1));
        c.handler.slotSendMessageToVncServer(RfbMessages::keyEvent(true, 0x61));
        c.handler.slotSendMessageToVncServer(RfbMessages::keyEvent(false, 0xffe3));
        c.handler.slotSendMessageToVncServer(RfbMessages::pointerEvent(1, 10, 20));
        c.handler.slotSendMessageToVncServer(RfbMessages::clientCutText(QStringLiteral("h\u00e9llo")));
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^key down=1 sym=0x61$"))).isEmpty());
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^key down=0 sym=0xffe3$"))).isEmpty());
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^pointer mask=1 x=10 y=20$"))).isEmpty());
        QVERIFY(!server.waitForLine(QRegularExpression(QStringLiteral("^cuttext len=6 hex=68c3a96c6c6f$"))).isEmpty());

        // The server's clipboard and bell come back.
        QSignalSpy clipboard(&c.handler, &RfbEngine::signalSetClipboardText);
        QVERIFY(server.command(QStringLiteral("bell")));
        QVERIFY(server.command(QStringLiteral("cuttext from the server")));
        QTRY_COMPARE(clipboard.count(), 1);
        QCOMPARE(clipboard.at(0).at(0).toString(), QStringLiteral("from the server"));
    }

    void serverTimeoutStages()
    {
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--size"), QStringLiteral("320x200")}));
        Client c(server.port(), true);
        QSignalSpy reconnect(&c.handler, &RfbEngine::signalReConnect);
        QVERIFY(waitForUpdates(c, 1));

        // First stage: a full request, which the server answers with the whole screen.
        const quint64 before = c.handler.completedUpdates();
        c.clock += 5001;
        c.handler.slotCheckServerTimeout();
        QVERIFY(waitForUpdates(c, before + 1));
        QCOMPARE(reconnect.count(), 0);

        // Silence past both stages on the next two ticks: the reconnection.
        c.clock += 7501;
        c.handler.slotCheckServerTimeout();
        QCOMPARE(reconnect.count(), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^VNC server timeout")));
        c.handler.slotCheckServerTimeout();
        QCOMPARE(reconnect.count(), 1);
    }

    // A server that accepts the connection and then stops answering at one
    // step of the handshake: an orderly failure 15 s (on the engine's clock) later.
    void stallingServer_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<int>("state");
        QTest::newRow("silent") << QByteArray() << int(RfbState::Start);
        QTest::newRow("after the version") << QByteArray("RFB 003.008\n") << int(RfbState::Handshake);
        QTest::newRow("after the security types") << QByteArray("RFB 003.008\n\x01\x01", 14)
                                                  << int(RfbState::Authenticate);
        QTest::newRow("after SecurityResult") << QByteArray("RFB 003.008\n\x01\x01\0\0\0\0", 18)
                                              << int(RfbState::ClientInit);
        QTest::newRow("inside ServerInit") << QByteArray("RFB 003.008\n\x01\x01\0\0\0\0\0\x40\0\x30", 22)
                                           << int(RfbState::ClientInit);
    }

    void stallingServer()
    {
        QFETCH(QByteArray, sent);
        QFETCH(int, state);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        QTcpSocket *peer = nullptr;
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            peer = listener.nextPendingConnection();
            peer->write(sent);
        });
        Client c(listener.serverPort(), true);
        QSignalSpy reconnect(&c.handler, &RfbEngine::signalReConnect);
        QTRY_VERIFY(peer != nullptr);
        QTRY_COMPARE(int(c.handler.state()), state);
        c.clock += 15000;
        c.handler.slotCheckServerTimeout();
        QCOMPARE(reconnect.count(), 0);
        c.clock += 1;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("did not complete the handshake")));
        c.handler.slotCheckServerTimeout();
        QCOMPARE(reconnect.count(), 1);
    }

    // A server that sends updates much faster than they decode (JPEG on the
    // workers): reading pauses while the engine has a backlog and resumes as
    // it drains, so the session never fails and ends with the server's last
    // picture.
    void fastServer()
    {
        constexpr int w = 640;
        constexpr int h = 480;
        const FloodStream flood = buildFlood(w, h, 40 * 1024 * 1024);
        QVERIFY(!flood.finalImage.isNull());
        const QString path = mDir.filePath(QStringLiteral("flood.bin"));
        QVERIFY(writeFlood(flood, path));
        TestServerProcess server;
        QVERIFY(server.start({QStringLiteral("--scene"), QStringLiteral("flat"), QStringLiteral("--size"),
                              QStringLiteral("640x480")}));
        Client c(server.port());
        QVERIFY(c.handler.decodeWorkers() > 0);
        QSignalSpy reconnect(&c.handler, &RfbEngine::signalReConnect);
        QVERIFY(waitForUpdates(c, 1));
        const quint64 before = c.handler.completedUpdates();
        server.post(QStringLiteral("send-file ") + path);
        // What waits in the viewer stays bounded (the transport reads into
        // the engine's buffer as it has room): the rest waits with the
        // kernel and the server, which TCP holds back.
        qint64 peakWaiting = 0;
        QDeadlineTimer deadline(120000);
        while (c.handler.completedUpdates() < before + quint64(flood.updates) && !c.handler.hasFailed()
               && !deadline.hasExpired()) {
            peakWaiting = std::max<qint64>(peakWaiting, c.handler.bufferedBytes());
            QTest::qWait(5);
        }
        QVERIFY2(!c.handler.hasFailed(), qPrintable(c.handler.failureText()));
        QCOMPARE(c.handler.completedUpdates(), before + quint64(flood.updates));
        QCOMPARE(reconnect.count(), 0);
        // An engine that decodes as fast as the loopback brings the bytes
        // (a quiet machine) never fills its buffer; once it was full, the
        // transport must have stopped reading.
        if (peakWaiting >= RfbEngine::kReceiveHighMark)
            QVERIFY(c.transport.receivePauses() > 0);
        QVERIFY2(peakWaiting <= RfbEngine::kReceiveHighMark + RfbEngine::kReceiveChunk,
                 qPrintable(QString::number(peakWaiting)));
        QCOMPARE(differingPixels(flood.finalImage, c.image()), qint64(0));
    }

    // Served paced (tools/rfb-replay-server: one update per request), the
    // next update comes while the one before is decoded, and the transport
    // reads it without waiting in the event loop; the loop still gets its
    // turns in between, and every update arrives whole.
    void pacedServerLeavesTheEventLoopTurns()
    {
        // Single-rectangle updates, decoded here as they come.
        const FloodStream flood = buildFlood(256, 240, 100 * 32 * 1024);
        QVERIFY(!flood.finalImage.isNull());
        QVERIFY(flood.updates >= 100);
        QProcess server;
        auto stop = qScopeGuard([&server] {
            server.kill();
            server.waitForFinished(3000);
        });
        const quint16 port = serveRecording(server, serverHandshake(256, 240) + flood.bytes, QStringLiteral("paced.rfb"));
        QVERIFY(port);
        Client c(port);

        // A turn of the event loop runs the zero timer; the longest run of
        // updates completed between two turns is what one turn handled.
        quint64 seen = 0;
        quint64 longestRun = 0;
        QTimer turns;
        turns.setInterval(0);
        connect(&turns, &QTimer::timeout, this, [&] {
            const quint64 done = c.handler.completedUpdates();
            longestRun = std::max(longestRun, done - seen);
            seen = done;
        });
        turns.start();
        QVERIFY(waitForUpdates(c, quint64(flood.updates), 120000));
        QVERIFY2(!c.handler.hasFailed(), qPrintable(c.handler.failureText()));
        QVERIFY2(longestRun < quint64(flood.updates) / 2, qPrintable(QString::number(longestRun)));
        QCOMPARE(differingPixels(flood.finalImage, c.image()), qint64(0));
    }

    // A recording whose updates use every encoding of the table that a
    // server sends replays (tools/rfb-replay-server cuts it into updates
    // with the decoders' own measure) and leaves the engine with the
    // picture of the same bytes fed in directly.
    void everyEncodingReplays()
    {
        const int side = EncodingSamples::kSide;
        QByteArray rects;
        int count = 0;
        for (const EncodingSample &sample : EncodingSamples::decodable()) {
            rects += sample.rect;
            ++count;
        }
        const QByteArray resize = pseudoRect(side + 16, side + 8, RfbEncoding::DesktopSize);
        // Every sample with a cursor position among them; then a new size,
        // told twice, every sample again, and LastRect before the count.
        const QByteArray body = RfbMessages::framebufferUpdateHeader(quint16(count + 1)) + rects
            + pseudoRect(0, 0, RfbEncoding::PointerPos) + RfbMessages::framebufferUpdateHeader(0xFFFF) + resize
            + resize + rects + pseudoRect(0, 0, RfbEncoding::LastRect);
        const QByteArray session = serverHandshake(side, side) + body;
        Engine direct;
        feed(direct.handler, session, 0);
        QVERIFY2(!direct.handler.hasFailed(), qPrintable(direct.handler.failureText()));
        QCOMPARE(direct.handler.completedUpdates(), quint64(2));

        QProcess server;
        auto stop = qScopeGuard([&server] {
            server.kill();
            server.waitForFinished(3000);
        });
        const quint16 port = serveRecording(server, session, QStringLiteral("every-encoding.rfb"));
        QVERIFY(port);
        QTRY_VERIFY(server.canReadLine());
        const QByteArray cut = server.readLine().trimmed();
        // The size it ends with, and the two updates.
        QVERIFY2(cut.startsWith("recording every-encoding.rfb 80x72 2 updates "), cut.constData());

        Client c(port);
        QVERIFY(waitForUpdates(c, 2));
        QVERIFY2(!c.handler.hasFailed(), qPrintable(c.handler.failureText()));
        for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
            if (row.pseudo != RfbEncodingTable::Pseudo::NeverSent)
                QVERIFY2(c.handler.rectangleCount(row.encoding) > 0, row.name);
        }
        QCOMPARE(c.image().size(), QSize(side + 16, side + 8));
        QCOMPARE(differingPixels(direct.image(), c.image()), qint64(0));
    }

    // rfb-snapshot --encodings asks the server for the pixel encodings it
    // names (the table's names, in any case), in their order, and for no
    // other; without it, for every one of the table. The replay server's
    // "client" line tells what it was asked for.
    void snapshotAsksForTheNamedEncodings_data()
    {
        QTest::addColumn<QStringList>("option");
        QTest::addColumn<QStringList>("asked");
        QStringList table;
        for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
            if (row.kind == RfbEncodingTable::Kind::Pixel)
                table << QString::fromLatin1(row.name);
        }
        QTest::newRow("none given") << QStringList() << table;
        QTest::newRow("one") << QStringList{QStringLiteral("--encodings"), QStringLiteral("tight")}
                             << QStringList{QStringLiteral("Tight")};
        QTest::newRow("in their order, any case")
            << QStringList{QStringLiteral("--encodings"), QStringLiteral("COPYRECT, Tight")}
            << QStringList{QStringLiteral("CopyRect"), QStringLiteral("Tight")};
        // Refused before connecting, naming the encodings it knows.
        QTest::newRow("unknown") << QStringList{QStringLiteral("--encodings"), QStringLiteral("tight,raw")}
                                 << QStringList();
        QTest::newRow("a pseudo-encoding") << QStringList{QStringLiteral("--encodings"), QStringLiteral("LastRect")}
                                           << QStringList();
        QTest::newRow("twice") << QStringList{QStringLiteral("--encodings"), QStringLiteral("tight,Tight")}
                               << QStringList();
        QTest::newRow("empty") << QStringList{QStringLiteral("--encodings"), QString()} << QStringList();
    }

    void snapshotAsksForTheNamedEncodings()
    {
        QFETCH(QStringList, option);
        QFETCH(QStringList, asked);
        QProcess server;
        auto stop = qScopeGuard([&server] {
            server.kill();
            server.waitForFinished(3000);
        });
        const QByteArray session = serverHandshake(64, 48) + RfbMessages::framebufferUpdateHeader(1)
            + tightFill(0, 0, 64, 48, 10, 20, 30);
        const quint16 port = serveRecording(server, session, QStringLiteral("one-fill.rfb"));
        QVERIFY(port);

        QProcess snapshot;
        snapshot.start(testsupport::TestEnvironment::binDir() + QStringLiteral("/rfb-snapshot"),
                       QStringList{QStringLiteral("127.0.0.1:%1").arg(port), mDir.filePath(QStringLiteral("one.png")),
                                   QStringLiteral("--updates"), QStringLiteral("1")}
                           + option);
        QVERIFY(snapshot.waitForFinished(30000));
        const QByteArray said = snapshot.readAllStandardError();
        if (asked.isEmpty()) {
            QCOMPARE(snapshot.exitCode(), 2);
            QStringList names;
            for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
                if (row.kind == RfbEncodingTable::Kind::Pixel)
                    names << QString::fromLatin1(row.name).toLower();
            }
            QVERIFY2(said.contains(names.join(QLatin1Char(',')).toLatin1()), said.constData());
            return;
        }
        QVERIFY2(snapshot.exitCode() == 0, said.constData());

        // "client 1 <pixel format>; Tight, CopyRect, PointerPos, ..."
        QByteArray client;
        const auto readClientLine = [&] {
            while (client.isEmpty() && server.canReadLine()) {
                const QByteArray line = server.readLine().trimmed();
                if (line.startsWith("client 1 "))
                    client = line;
            }
            return !client.isEmpty();
        };
        QTRY_VERIFY_WITH_TIMEOUT(readClientLine(), 15000);
        QVERIFY2(client.contains("; "), client.constData());
        QStringList pixel;
        for (const QString &name : QString::fromUtf8(client.mid(client.indexOf("; ") + 2)).split(QStringLiteral(", "))) {
            const RfbEncodingTable::Row *row = RfbEncodingTable::findByName(name);
            if (row && row->kind == RfbEncodingTable::Kind::Pixel)
                pixel << name;
        }
        QCOMPARE(pixel, asked);
        // The pseudo-encodings as always: the update's end and the desktop's size.
        QVERIFY2(client.contains("LastRect") && client.contains("DesktopSize"), client.constData());
    }

    // The request that follows an update reaches the kernel within the turn
    // that completes the update, in one write: the server can read it
    // before the client's event loop runs again.
    void requestReachesTheServerAtOnce()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        Client c(listener.serverPort());
        QTRY_VERIFY(listener.hasPendingConnections());
        QTcpSocket *server = listener.nextPendingConnection();
        server->write(serverHandshake(64, 48));
        const QByteArray request = RfbMessages::framebufferUpdateRequest(true, 0, 0, 64, 48);
        QByteArray received;
        QDeadlineTimer deadline(10000);
        while (!received.endsWith(request) && !deadline.hasExpired()) {
            QTest::qWait(5);
            received += server->readAll();
        }
        QVERIFY(received.endsWith(request));

        QByteArray inKernel;
        connect(&c.handler, &RfbEngine::signalUpdateCompleted, this, [&] {
            char bytes[64];
            const ssize_t n = ::recv(int(server->socketDescriptor()), bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
            if (n > 0)
                inKernel = QByteArray(bytes, int(n));
        });
        server->write(RfbMessages::framebufferUpdateHeader(1) + tightFill(0, 0, 8, 8, 1, 2, 3));
        QVERIFY(waitForUpdates(c, 1));
        QCOMPARE(inKernel, request);
    }

    // A server that sends whole updates and ends the connection: every
    // update it sent is decoded into the framebuffer before the loss is
    // reported, also behind more than the high mark (reading then waits for
    // the engine on the way, and the end is read only after it resumed), and
    // the loss asks for one reconnection. A server that stops inside an
    // update is the same loss, with that update given up.
    void serverEndsTheStream_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("updates");
        QTest::addColumn<int>("workers");
        QTest::addColumn<bool>("backlog"); // more than the engine takes at once
        for (int workers : {0, 2}) {
            const char *where = workers > 0 ? "on workers" : "in order";
            QTest::addRow("closed after the updates, %s", where)
                << QStringLiteral("close") << 320 << 6 << workers << false;
            QTest::addRow("closed inside an update, %s", where)
                << QStringLiteral("cut") << 320 << 6 << workers << false;
            QTest::addRow("reset after the updates, %s", where)
                << QStringLiteral("reset") << 320 << 6 << workers << false;
            QTest::addRow("closed behind a backlog, %s", where)
                << QStringLiteral("close") << 640 << 32 << workers << true;
        }
    }

    void serverEndsTheStream()
    {
        QFETCH(QString, end);
        QFETCH(int, width);
        QFETCH(int, updates);
        QFETCH(int, workers);
        QFETCH(bool, backlog);
        const int height = width * 3 / 4;
        const QByteArray stream = noiseUpdates(width, height, updates);
        if (backlog)
            QVERIFY2(stream.size() > 2 * RfbEngine::kReceiveHighMark, qPrintable(QString::number(stream.size())));
        Engine reference;
        feed(reference.handler, serverHandshake(width, height) + stream, 0);
        QCOMPARE(reference.handler.completedUpdates(), quint64(updates));

        ScriptedServer server(width, height);
        QVERIFY(server.listener.isListening());
        Client c(server.listener.serverPort());
        c.handler.setDecodeWorkers(workers);
        c.handler.setMinParallelPixels(64 * 64);
        QSignalSpy reconnect(&c.handler, &RfbEngine::signalReConnect);
        QSignalSpy lost(&c.transport, &RfbTcpTransport::disconnected);
        QSignalSpy errors(&c.transport, &RfbTcpTransport::errorOccurred);
        quint64 decodedAtLoss = 0;
        connect(&c.handler, &RfbEngine::signalReConnect, this, [&] { decodedAtLoss = c.handler.completedUpdates(); });
        const QByteArray request = RfbMessages::framebufferUpdateRequest(true, 0, 0, quint16(width), quint16(height));
        QTRY_VERIFY(server.received.endsWith(request));

        server.socket->write(end == QLatin1String("cut") ? stream + noiseUpdates(width, height, 1).left(5000)
                                                         : stream);
        if (end == QLatin1String("reset")) {
            QTRY_VERIFY(server.delivered());
            server.reset();
        } else {
            QTRY_COMPARE(server.socket->bytesToWrite(), qint64(0));
            ::shutdown(server.fd(), SHUT_WR);
        }
        QTRY_COMPARE_WITH_TIMEOUT(reconnect.count(), 1, 60000);
        QCOMPARE(decodedAtLoss, quint64(updates));
        QCOMPARE(c.handler.parallelRectangles() > 0, workers > 0);
        QCOMPARE(differingPixels(reference.image(), c.image()), qint64(0));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(errors.count(), end == QLatin1String("reset") ? 1 : 0);
        QCOMPARE(c.handler.state(), RfbState::Connecting);
        QCOMPARE(c.handler.bufferedBytes(), 0);
        QVERIFY(!c.handler.hasFailed());
        // Nothing more comes of the one loss.
        drain(c.handler);
        QCOMPARE(reconnect.count(), 1);
        QCOMPARE(lost.count(), 1);
    }

    // A send that fails because the server reset the connection is one
    // loss: the updates the server sent before, still unread in the kernel,
    // are decoded first, and one reconnection is asked for, not a second one
    // for the failed send.
    void failedSendIsOneLoss_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("in order") << 0;
        QTest::newRow("on workers") << 2;
    }

    void failedSendIsOneLoss()
    {
        QFETCH(int, workers);
        constexpr int w = 96;
        constexpr int h = 64;
        constexpr int updates = 3;
        const QByteArray stream = noiseUpdates(w, h, updates);
        Engine reference;
        feed(reference.handler, serverHandshake(w, h) + stream, 0);
        QCOMPARE(reference.handler.completedUpdates(), quint64(updates));
        ScriptedServer server(w, h);
        QVERIFY(server.listener.isListening());
        Client c(server.listener.serverPort());
        c.handler.setDecodeWorkers(workers);
        c.handler.setMinParallelPixels(32 * 32);
        QSignalSpy reconnect(&c.handler, &RfbEngine::signalReConnect);
        QSignalSpy lost(&c.transport, &RfbTcpTransport::disconnected);
        QSignalSpy errors(&c.transport, &RfbTcpTransport::errorOccurred);
        quint64 decodedAtLoss = 0;
        connect(&c.handler, &RfbEngine::signalReConnect, this, [&] { decodedAtLoss = c.handler.completedUpdates(); });
        const QByteArray request = RfbMessages::framebufferUpdateRequest(true, 0, 0, w, h);
        QTRY_VERIFY(server.received.endsWith(request));
        // Into the client's kernel while its event loop does not run, then a reset.
        server.socket->write(stream);
        QVERIFY(server.socket->waitForBytesWritten(10000));
        QDeadlineTimer deadline(10000);
        while (!server.delivered() && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QVERIFY(server.delivered());
        server.reset();
        // The next send meets the reset before the client has read anything.
        while (c.transport.isConnected() && !deadline.hasExpired())
            c.handler.slotSendMessageToVncServer(RfbMessages::keyEvent(true, 0x61));
        QVERIFY(!c.transport.isConnected());
        QCOMPARE(c.handler.completedUpdates(), quint64(0));
        QTRY_COMPARE_WITH_TIMEOUT(reconnect.count(), 1, 30000);
        QCOMPARE(decodedAtLoss, quint64(updates));
        QCOMPARE(differingPixels(reference.image(), c.image()), qint64(0));
        QCOMPARE(c.handler.parallelRectangles() > 0, workers > 0);
        QCOMPARE(lost.count(), 1);
        QCOMPARE(errors.count(), 1);
        QVERIFY(!c.handler.hasFailed());
        QCOMPARE(c.handler.state(), RfbState::Connecting);
        drain(c.handler);
        QCOMPARE(reconnect.count(), 1);
        QCOMPARE(lost.count(), 1);
    }

    // The connection's ends as the transport reports them: a refused
    // attempt is an error only; a server that closes or resets the
    // connection is a loss (with the reason for a reset); closing our side
    // sends what waits first.
    void transportLifecycle_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("errors");
        QTest::addColumn<int>("losses");
        QTest::newRow("refused") << QStringLiteral("refused") << 1 << 0;
        QTest::newRow("closed by the server") << QStringLiteral("close") << 0 << 1;
        QTest::newRow("reset by the server") << QStringLiteral("reset") << 1 << 1;
        QTest::newRow("closed by the client") << QStringLiteral("client") << 0 << 1;
    }

    void transportLifecycle()
    {
        QFETCH(QString, end);
        QFETCH(int, errors);
        QFETCH(int, losses);
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        const quint16 port = end == QLatin1String("refused") ? freeTcpPort() : listener.serverPort();
        RfbTcpTransport transport;
        QSignalSpy connected(&transport, &RfbTcpTransport::connected);
        QSignalSpy error(&transport, &RfbTcpTransport::errorOccurred);
        QSignalSpy lost(&transport, &RfbTcpTransport::disconnected);
        transport.connectToServer(QStringLiteral("127.0.0.1"), port);
        if (end == QLatin1String("refused")) {
            QTRY_COMPARE(error.count(), 1);
        } else {
            QTRY_VERIFY(connected.count() == 1 && listener.hasPendingConnections());
            QTcpSocket *server = listener.nextPendingConnection();
            if (end == QLatin1String("client")) {
                const QByteArray message(8 * 1024 * 1024, 'm');
                QVERIFY(transport.sendRfbData(message));
                transport.disconnectFromServer();
                QByteArray received;
                QDeadlineTimer deadline(10000);
                while (server->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
                    QTest::qWait(5);
                    received += server->readAll();
                }
                received += server->readAll();
                QCOMPARE(received, message);
            } else {
                if (end == QLatin1String("reset")) {
                    const linger hard{1, 0};
                    ::setsockopt(int(server->socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                }
                server->abort();
            }
            QTRY_COMPARE(lost.count(), losses);
        }
        QTest::qWait(50);
        QCOMPARE(error.count(), errors);
        QCOMPARE(lost.count(), losses);
        QCOMPARE(connected.count(), end == QLatin1String("refused") ? 0 : 1);
        QVERIFY(!transport.isConnected());
    }

    // One message that never completes (a version string that is none,
    // then more and more bytes) ends the stream once it passes the limit.
    void unfinishedMessagePastTheLimit()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost, 0));
        QTcpSocket *peer = nullptr;
        connect(&listener, &QTcpServer::newConnection, this, [&] {
            peer = listener.nextPendingConnection();
            peer->write(QByteArray("RFB 3.8\n    ") + QByteArray(RfbEngine::kMaxBufferedBytes + 2 * 1024 * 1024, 'x'));
        });
        // Each read of it ends in "Parse error.".
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
        const auto restore =
            qScopeGuard([] { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); });
        Client c(listener.serverPort());
        QSignalSpy reconnect(&c.handler, &RfbEngine::signalReConnect);
        QVERIFY(reconnect.wait(60000));
        QCOMPARE(c.handler.failureText(),
                 QStringLiteral("More than 16777216 bytes of server data are waiting for the rest of a message"));
    }

    // The server-to-client bytes of a real session, replayed into a fresh
    // engine whole and in random pieces, give the same framebuffer.
    void recordedSessionReplays()
    {
        const QString record = mDir.filePath(QStringLiteral("session.bin"));
        QImage live;
        quint64 liveUpdates = 0;
        {
            TestServerProcess server;
            QVERIFY(server.start({QStringLiteral("--scene"), QStringLiteral("mixed"), QStringLiteral("--extended"),
                                  QStringLiteral("--record"), record}));
            Client c(server.port());
            QVERIFY(waitForUpdates(c, 1));
            QVERIFY(server.command(QStringLiteral("scroll 60")));
            QVERIFY(waitForUpdates(c, 2));
            QVERIFY(server.command(QStringLiteral("resize 1024 768")));
            QTRY_COMPARE_WITH_TIMEOUT(c.frameBuffer.width, 1024, 10000);
            QVERIFY(server.command(QStringLiteral("draw 4")));
            QString why;
            QVERIFY2(waitForSameImage(c, server, mDir.path(), 30.0, &why), qPrintable(why));
            // The server closes after its last byte is recorded and sent.
            QSignalSpy disconnected(&c.transport, &RfbTcpTransport::disconnected);
            server.stop();
            QVERIFY(disconnected.count() == 1 || disconnected.wait(10000));
            live = c.image();
            liveUpdates = c.handler.completedUpdates();
        }
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.size() > 1000);

        for (int piece : {0, -4096, -300}) {
            Engine e;
            feed(e.handler, bytes, piece, 11);
            QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
            QCOMPARE(e.handler.completedUpdates(), liveUpdates);
            QCOMPARE(differingPixels(live, e.image()), qint64(0));
        }
    }

private:
    // Serves `session`, written to the test's folder as `name`, with
    // rfb-replay-server; the port it listens on, or 0 (the reason logged).
    quint16 serveRecording(QProcess &server, const QByteArray &session, const QString &name)
    {
        const QString path = mDir.filePath(name);
        QFile recording(path);
        if (!recording.open(QIODevice::WriteOnly) || recording.write(session) != session.size())
            return 0;
        recording.close();
        server.start(testsupport::TestEnvironment::binDir() + QStringLiteral("/rfb-replay-server"), {path});
        if (!server.waitForStarted(5000)
            || !QTest::qWaitFor([&server] { return server.canReadLine() || server.state() == QProcess::NotRunning; },
                                10000))
            return 0;
        const QByteArray listening = server.readLine().trimmed();
        if (!listening.startsWith("listening ")) {
            qWarning() << "rfb-replay-server:" << listening << server.readAllStandardError();
            return 0;
        }
        return quint16(listening.mid(10).toUInt());
    }

    QTemporaryDir mDir;
};

OSPRAY_TEST_GUILESS_MAIN(TestRfbEngineServer)
#include "tst_rfbengine_server.moc"
