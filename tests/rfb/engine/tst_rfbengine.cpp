// The protocol engine fed with server bytes directly: handshake variants,
// update completion however the bytes are split, orderly failures, the
// displays, the time-outs on an injected clock, and what it sends.
#include "EngineTestSupport.h"
#include "LogCapture.h"
#include "TestMain.h"


#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <thread>

using namespace enginetest;
using testsupport::LogCapture;

namespace {

// Turns a string of hex digits into the bytes it spells, so the protocol messages in the tables
// below can be written out byte by byte.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Builds a request that always starts at the origin and covers the given size; the engine's
// requests are compared with these byte for byte, so the width and height must match the desktop
// the test set up.
QByteArray updateRequest(bool incremental, int w, int h)
{
    return RfbMessages::framebufferUpdateRequest(incremental, 0, 0, quint16(w), quint16(h));
}

// Brings an engine to Streaming on a w x h desktop and forgets what it sent.
void startStreaming(Engine &e, int w = 64, int h = 48, RfbVersion version = {3, 8})
{
    // The whole handshake arrives in one chunk. The QCOMPARE after settle() records a failure if
    // Streaming is not reached, and clearing the transport means later checks see only the
    // messages sent after the handshake.
    e.handler.slotReceiveFromVncServer(serverHandshake(w, h, version));
    settle();
    QCOMPARE(e.handler.state(), RfbState::Streaming);
    e.transport.clear();
}

// Counts exact byte-for-byte matches among the messages the transport recorded; used where a
// message must never have been sent at all.
int countOf(const QList<QByteArray> &messages, const QByteArray &message)
{
    return int(std::count(messages.cbegin(), messages.cend(), message));
}

} // namespace

// QtTest runs each private slot as a test, and runs a slot with a _data twin once for each row of
// that table, reading the columns with QFETCH. Most tests build an Engine, which holds a handler,
// a recording transport, a framebuffer and an adjustable clock, then feed it server bytes and
// check the state, the signals and the bytes sent back.
class TestRfbEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The engine logs every step; keep the output to failures.
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }

    // Each row gives a server's version string and security bytes, the 12-byte version the client
    // must answer, the security bytes it must send, whether the extended dialect comes on, and the
    // text expected in the critical log. An empty failure text marks a handshake that must
    // succeed.
    void handshake_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QByteArray>("security");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("clientSecurity");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("failure");

        // The four-byte SecurityResult is appended to the rows whose answer is 3.8. The 3.7 row
        // sends none and still succeeds, and the 3.3-style rows have no security choice to
        // confirm.
        const QByteArray ok = hex("00000000");
        QTest::newRow("3.8, one type") << QByteArray("RFB 003.008\n") << hex("0101") + ok
                                       << QByteArray("RFB 003.008\n") << hex("01") << false << QString();
        QTest::newRow("3.8, three types") << QByteArray("RFB 003.008\n") << hex("03020110") + ok
                                          << QByteArray("RFB 003.008\n") << hex("01") << false << QString();
        QTest::newRow("3.7, no SecurityResult") << QByteArray("RFB 003.007\n") << hex("0101")
                                                << QByteArray("RFB 003.007\n") << hex("01") << false << QString();
        // In 3.3 the server names the type itself as a four-byte word, so the client sends nothing
        // after its version and the clientSecurity column is empty.
        QTest::newRow("3.3, type as U32") << QByteArray("RFB 003.003\n") << hex("00000001")
                                          << QByteArray("RFB 003.003\n") << QByteArray() << false << QString();
        // These rows show that the answer follows the server's version: 3.5 is answered as 3.3,
        // 4.1 is answered as 3.8, and 103.8 is answered as 3.8 while the extended dialect is
        // switched on.
        QTest::newRow("3.5 answered as 3.3") << QByteArray("RFB 003.005\n") << hex("00000001")
                                             << QByteArray("RFB 003.003\n") << QByteArray() << false << QString();
        QTest::newRow("103.8 extended") << QByteArray("RFB 103.008\n") << hex("0101") + ok
                                        << QByteArray("RFB 003.008\n") << hex("01") << true << QString();
        QTest::newRow("4.1 not extended") << QByteArray("RFB 004.001\n") << hex("0101") + ok
                                          << QByteArray("RFB 003.008\n") << hex("01") << false << QString();
        // A count of zero security types is followed by a length and the reason text. The failure
        // message must contain that reason, and no security byte goes back.
        QTest::newRow("3.8 refused with reason") << QByteArray("RFB 003.008\n") << hex("00") + hex("00000006") + "denied"
                                                 << QByteArray("RFB 003.008\n") << QByteArray() << false
                                                 << QStringLiteral("denied");
        QTest::newRow("3.8 SecurityResult failed") << QByteArray("RFB 003.008\n")
                                                   << hex("0101") + hex("00000001") + hex("00000004") + "nope"
                                                   << QByteArray("RFB 003.008\n") << hex("01") << false
                                                   << QStringLiteral("nope");
        QTest::newRow("3.3 VNC authentication") << QByteArray("RFB 003.003\n") << hex("00000002")
                                                << QByteArray("RFB 003.003\n") << QByteArray() << false
                                                << QStringLiteral("Unsupported security type: 2");
    }

    void handshake()
    {
        QFETCH(QByteArray, version);
        QFETCH(QByteArray, security);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, clientSecurity);
        QFETCH(bool, extended);
        QFETCH(QString, failure);

        RfbServerInit init;
        init.width = 32;
        init.height = 16;
        init.pixelFormat = {32, 24, 255, 255, 255, 0, 8, 16};
        init.trueColour = true;
        // The 32x16 ServerInit named D is appended only to rows that should succeed, because a
        // failing handshake must stop before it.
        const QByteArray server = version + security + (failure.isEmpty() ? RfbMessages::serverInit(init, "D") : QByteArray());

        // Piece 0 feeds the bytes whole and piece 1 feeds them one byte at a time. Each pass
        // builds a fresh Engine so that no state carries over between the two splits.
        for (int piece : {0, 1}) {
            Engine e;
            QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
            QSignalSpy initData(&e.handler, &RfbEngine::signalSendRfbInitData);
            // The expectation must be registered before the feed, because the critical message is
            // logged during it. Escaping the text makes the pattern match it literally.
            if (!failure.isEmpty())
                QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(failure)));
            feed(e.handler, server, piece);

            // The first 12 bytes sent are always the version answer. For failing rows, only the
            // security choice may follow, and it is empty for the refused and type-2 rows.
            QCOMPARE(e.transport.sent.left(12), answer);
            QCOMPARE(e.handler.extendedProtocol(), extended);
            if (!failure.isEmpty()) {
                QCOMPARE(reconnect.count(), 1);
                QVERIFY(e.handler.hasFailed());
                QCOMPARE(e.transport.sent.mid(12), clientSecurity);
                continue;
            }
            QCOMPARE(reconnect.count(), 0);
            QCOMPARE(initData.count(), 1);
            QCOMPARE(e.handler.state(), RfbState::Streaming);
            QCOMPARE(e.handler.serverSettings().desktopName, QStringLiteral("D"));
            QCOMPARE(e.frameBuffer.width, 32);
            // Security choice (not for 3.3), ClientInit, SetEncodings, SetPixelFormat, the first request.
            QByteArray expected = answer + clientSecurity + hex("01");
            // pixelFormatChange shows that the first argument follows useCopyRect and the third
            // follows imageQualityLevel. So the defaults expected here are CopyRect on and quality
            // 7.
            expected += RfbMessages::setEncodings(RfbMessages::encodingList(true, 9, 7));
            expected += RfbMessages::setPixelFormat(defaultPixelFormat);
            expected += updateRequest(true, 32, 16);
            // Only an extended server also gets a display enumeration request, sent after the
            // first update request.
            if (extended)
                expected += RfbMessages::enumDisplaysRequest();
            // Comparing hex strings keeps a mismatch readable in the failure output.
            QCOMPARE(e.transport.sent.toHex(), expected.toHex());
        }
    }

    // The version arrives as 6 + 6 bytes. Nothing is answered until all 12 are in, and the state
    // then moves only to Handshake, where it waits for the security types.
    void versionInTwoPieces()
    {
        Engine e;
        e.handler.slotReceiveFromVncServer("RFB 00");
        QVERIFY(e.transport.sent.isEmpty());
        e.handler.slotReceiveFromVncServer("3.008\n");
        QCOMPARE(e.transport.sent, QByteArray("RFB 003.008\n"));
        QCOMPARE(e.handler.state(), RfbState::Handshake);
    }

    // "RFB 3.8\n" padded with four spaces is twelve bytes long, the same as a real version string.
    // The engine therefore reads it whole and rejects its form: it stays in Start and answers
    // nothing.
    void versionWithoutLeadingZeros()
    {
        Engine e;
        QTest::ignoreMessage(QtWarningMsg, "Parse error.");
        e.handler.slotReceiveFromVncServer("RFB 3.8\n    ");
        QCOMPARE(e.handler.state(), RfbState::Start);
        QVERIFY(e.transport.sent.isEmpty());
    }

    // Each ServerInit row is a complete message that the tag says is wrong in one field. The
    // failure column is the text expected in the critical log.
    void serverInitFailure_data()
    {
        QTest::addColumn<QByteArray>("serverInit");
        QTest::addColumn<QString>("failure");

        QTest::newRow("not true colour") << hex("0040003020180000" "00ff00ff00ff100800000000" "00000000")
                                         << QStringLiteral("Unsupported pixel format (not true color)");
        // Refused from the length alone, before 64 KiB of name arrive.
        QTest::newRow("name over 64 KiB") << hex("0040003020180001" "00ff00ff00ff100800000000" "00010001")
                                          << QStringLiteral("Desktop name too long");
        QTest::newRow("zero width") << hex("0000003020180001" "00ff00ff00ff100800000000" "00000000")
                                    << QStringLiteral("Pixel buffer initialization failed");
        QTest::newRow("side over 16384") << hex("4001003020180001" "00ff00ff00ff100800000000" "00000000")
                                         << QStringLiteral("Pixel buffer initialization failed");
    }

    void serverInitFailure()
    {
        QFETCH(QByteArray, serverInit);
        QFETCH(QString, failure);
        Engine e;
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        // Version, one security type and a SecurityResult bring the engine to ClientInit, so the
        // next bytes are read as a ServerInit.
        e.handler.slotReceiveFromVncServer(QByteArray("RFB 003.008\n") + hex("0101") + hex("00000000"));
        QCOMPARE(e.handler.state(), RfbState::ClientInit);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(failure)));
        e.handler.slotReceiveFromVncServer(serverInit);
        // Exactly one reconnection is requested, and the engine must not stream with a framebuffer
        // it refused.
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(e.handler.hasFailed());
        QVERIFY(e.handler.state() != RfbState::Streaming);
        // Whatever comes next is dropped until the session is reset.
        e.handler.slotReceiveFromVncServer(serverInit);
        // The count stays at one: once failed, the engine ignores input instead of failing again.
        QCOMPARE(reconnect.count(), 1);
        // resetSession both returns the state to Start and clears the failure flag, which is what
        // lets a new connection begin.
        e.handler.resetSession();
        QCOMPARE(e.handler.state(), RfbState::Start);
        QVERIFY(!e.handler.hasFailed());
    }

    // Every connection starts from an empty framebuffer: dropping the
    // decoders of the last one releases it.
    void newSessionStartsFromAnEmptyFramebuffer()
    {
        Engine e;
        startStreaming(e, 64, 48);
        QVERIFY(e.frameBuffer.pixels);
        e.handler.resetSession();
        QVERIFY(!e.frameBuffer.pixels);
        QVERIFY(!e.frameBuffer.initialized);
        // A second session at a different size shows that the framebuffer is allocated fresh, at
        // 32 wide rather than the earlier 64.
        startStreaming(e, 32, 16);
        QCOMPARE(e.frameBuffer.width, 32);
        QVERIFY(e.frameBuffer.pixels);
    }

    // The cut text arrives in the same chunk as the end of ServerInit. It must be parsed once the
    // engine streams, not dropped with the handshake bytes.
    void bytesAfterServerInitAreKept()
    {
        Engine e;
        QSignalSpy clipboard(&e.handler, &RfbEngine::signalSetClipboardText);
        e.handler.slotReceiveFromVncServer(serverHandshake(16, 16) + RfbMessages::serverCutText("early"));
        settle();
        QCOMPARE(clipboard.count(), 1);
        QCOMPARE(clipboard.at(0).at(0).toString(), QStringLiteral("early"));
    }

    // A stream of updates and other server messages gives the same
    // framebuffer, signals and requests however its bytes are split.
    void splitAnywhere_data()
    {
        // The piece column sets how feed splits the stream: 0 feeds it whole, 1 feeds it one byte
        // at a time, and 5 feeds it in pieces of 5. The negative value is the row tagged as random
        // pieces.
        QTest::addColumn<int>("piece");
        QTest::newRow("whole") << 0;
        QTest::newRow("byte by byte") << 1;
        QTest::newRow("random pieces") << -23;
        QTest::newRow("pieces of 5") << 5;
    }

    void splitAnywhere()
    {
        QFETCH(int, piece);

        QByteArray stream;
        // Two rectangles.
        stream += RfbMessages::framebufferUpdateHeader(2) + tightFill(0, 0, 64, 48, 10, 20, 30)
            + tightFill(8, 8, 16, 8, 200, 100, 50);
        // A CopyRect overlapping its source.
        stream += RfbMessages::framebufferUpdateHeader(1) + copyRect(12, 8, 16, 8, 8, 8);
        // A colour map of two entries, a bell, cut texts.
        stream += RfbMessages::setColourMapEntries(0, 2) + RfbMessages::bell() + RfbMessages::serverCutText("hello")
            + RfbMessages::serverCutText(QByteArray());
        // A DesktopSize counted as one rectangle of two, then the new content.
        stream += RfbMessages::framebufferUpdateHeader(2) + pseudoRect(40, 30, RfbEncoding::DesktopSize)
            + tightFill(0, 0, 40, 30, 1, 2, 3);
        // An update whose only rectangle is a DesktopSize of the same size: no change.
        stream += RfbMessages::framebufferUpdateHeader(1) + pseudoRect(40, 30, RfbEncoding::DesktopSize);
        // 65535 announced, ended by LastRect; a cursor position in between.
        stream += RfbMessages::framebufferUpdateHeader(0xFFFF) + tightFill(4, 4, 4, 4, 9, 9, 9)
            + pseudoRect(0, 0, RfbEncoding::PointerPos) + pseudoRect(0, 0, RfbEncoding::LastRect);
        // A bell after the LastRect update checks that parsing goes back to whole messages after
        // an update that ends early.
        stream += RfbMessages::bell();

        Engine e;
        startStreaming(e);
        QSignalSpy clipboard(&e.handler, &RfbEngine::signalSetClipboardText);
        QSignalSpy sizes(&e.handler, &RfbEngine::signalDesktopSizeChanged);
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        feed(e.handler, stream, piece, 7);

        QCOMPARE(reconnect.count(), 0);
        // Five updates complete: the two-rectangle one, the CopyRect, the DesktopSize with its
        // fill, the same-size DesktopSize, and the one that announces 65535 rectangles but ends at
        // LastRect.
        QCOMPARE(e.handler.completedUpdates(), quint64(5));
        // Two cut texts arrive but only one signal is raised. The empty text raises none, and the
        // one raised carries "hello".
        QCOMPARE(clipboard.count(), 1);
        QCOMPARE(clipboard.at(0).at(0).toString(), QStringLiteral("hello"));
        // Only the first DesktopSize changes 64x48 to 40x30, so there is one size signal, although
        // both DesktopSize rectangles are counted.
        QCOMPARE(sizes.count(), 1);
        QCOMPARE(e.handler.rectangleCount(RfbEncoding::DesktopSize), quint64(2));
        QCOMPARE(e.handler.rectangleCount(RfbEncoding::LastRect), quint64(1));

        // One request per completed update; the one after the new size is a full one.
        QList<QByteArray> expected = {updateRequest(true, 64, 48), updateRequest(true, 64, 48),
                                      updateRequest(false, 40, 30), updateRequest(true, 40, 30),
                                      updateRequest(true, 40, 30)};
        // The third request is full and sized 40x30 because it follows the update that resized the
        // desktop. The requests after it are incremental at the new size.
        QCOMPARE(e.transport.messages, expected);

        const QImage image = e.image();
        // Pixel (0,0) comes from the 1,2,3 fill painted after the resize. Pixel (5,5) lies inside
        // the 4x4 fill at (4,4), which the LastRect update drew.
        QCOMPARE(image.size(), QSize(40, 30));
        QCOMPARE(image.pixel(0, 0) & 0xFFFFFF, 0x010203u);
        QCOMPARE(image.pixel(5, 5) & 0xFFFFFF, 0x090909u);
    }

    // The next update request leaves before the update in hand is decoded,
    // once all of it is here, so that the server prepares the next one
    // meanwhile; a short update waits for its last bytes, a long one is
    // decoded as it comes and asked after once its end is near.
    void requestLeavesBeforeDecoding()
    {
        Engine e;
        startStreaming(e, 64, 48);
        QImage atRequest;
        // Each outgoing message takes a snapshot of the picture, which shows how much had been
        // decoded when the request left.
        e.transport.onMessage = [&](const QByteArray &) { atRequest = e.image(); };

        const QByteArray shortUpdate = RfbMessages::framebufferUpdateHeader(2) + tightFill(0, 0, 64, 48, 10, 20, 30)
            + tightFill(60, 40, 4, 8, 200, 100, 50);
        // All but the last 3 bytes of a short update arrive. No request goes out and nothing is
        // drawn, because a short update waits until it is whole.
        e.handler.slotReceiveFromVncServer(shortUpdate.left(shortUpdate.size() - 3));
        settle();
        QVERIFY(e.transport.messages.isEmpty());
        QCOMPARE(e.image().pixel(0, 0) & 0xFFFFFF, 0u);
        // The last 3 bytes trigger the request at once, and the snapshot is still black. Decoding
        // follows only after drain().
        e.handler.slotReceiveFromVncServer(shortUpdate.right(3));
        QCOMPARE(e.transport.messages, QList<QByteArray>{updateRequest(true, 64, 48)});
        QCOMPARE(atRequest.pixel(0, 0) & 0xFFFFFF, 0u);
        drain(e.handler);
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        // 0x0A141E is the first fill's 10,20,30 at (0,0), and 0xC86432 is the second fill's
        // 200,100,50 at the corner (63,47).
        QCOMPARE(e.image().pixel(0, 0) & 0xFFFFFF, 0x0A141Eu);
        QCOMPARE(e.image().pixel(63, 47) & 0xFFFFFF, 0xC86432u);

        // The rectangle count scales with kRequestAheadBytes so that this update is long enough to
        // take the decode-as-it-comes path. The first fill covers the desktop, the middle ones
        // paint a small square, and the last paints the bottom-right corner.
        const int rects = int(RfbEngine::kRequestAheadBytes / 16) + 100;
        QByteArray longUpdate =
            RfbMessages::framebufferUpdateHeader(quint16(rects)) + tightFill(0, 0, 64, 48, 1, 2, 3);
        for (int i = 2; i < rects; ++i)
            longUpdate += tightFill(8, 8, 4, 4, quint8(i), 0, 0);
        longUpdate += tightFill(60, 40, 4, 8, 7, 8, 9);
        e.transport.clear();
        feed(e.handler, longUpdate, 0);
        QCOMPARE(e.transport.messages, QList<QByteArray>{updateRequest(true, 64, 48)});
        // At request time the corner (63,47) still shows the first fill's 1,2,3, so the request
        // left before the last rectangle was decoded. Afterwards the corner shows 7,8,9.
        QCOMPARE(atRequest.pixel(63, 47) & 0xFFFFFF, 0x010203u);
        QCOMPARE(e.handler.completedUpdates(), quint64(2));
        QCOMPARE(e.image().pixel(63, 47) & 0xFFFFFF, 0x070809u);
    }

    void copyRectBeforeTight()
    {
        Engine e;
        startStreaming(e);
        // Red fills x 0..7 and green fills x 8..15. The checks at (5,9) and (9,9) lie on either
        // side of x 8 inside the copied area, so the CopyRect must see both fills from its own
        // update already decoded.
        feed(e.handler,
             RfbMessages::framebufferUpdateHeader(3) + tightFill(0, 0, 8, 8, 255, 0, 0)
                 + tightFill(8, 0, 8, 8, 0, 255, 0) + copyRect(4, 8, 8, 8, 4, 0),
             0);
        const QImage image = e.image();
        QCOMPARE(image.pixel(5, 9) & 0xFFFFFF, 0xFF0000u);
        QCOMPARE(image.pixel(9, 9) & 0xFFFFFF, 0x00FF00u);
    }

    // Each of these leaves the stream unreadable: one orderly failure, one
    // reconnection, and nothing after it is read.
    void malformedStream_data()
    {
        // Each row gives bytes that break the stream, whether the engine must speak the extended
        // dialect for them to be read, and the text the failure must contain.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<QString>("failure");

        QTest::newRow("unknown message type") << hex("09000000") << false << QStringLiteral("Invalid message type");
        QTest::newRow("Raw encoding") << RfbMessages::framebufferUpdateHeader(1)
                + RfbMessages::rectHeader(0, 0, 4, 4, 0) + QByteArray(64, '\0')
                                      << false << QStringLiteral("Unsupported encoding type: 0");
        QTest::newRow("Tight control 0xA0") << RfbMessages::framebufferUpdateHeader(1)
                + RfbMessages::rectHeader(0, 0, 4, 4, RfbEncoding::Tight) + hex("a0000000")
                                            << false << QStringLiteral("Rectangle decoding failed");
        // 60 + 8 = 68, which runs past the 64-pixel width that startStreaming sets.
        QTest::newRow("Tight fill outside") << RfbMessages::framebufferUpdateHeader(1)
                + tightFill(60, 0, 8, 8, 1, 1, 1) << false << QStringLiteral("Rectangle decoding failed");
        // 0xFFF0 + 0x20 = 0x10010, which does not fit in 16 bits. The rectangle must be refused
        // rather than wrapped around to a small x.
        QTest::newRow("Tight wrapping x+w") << RfbMessages::framebufferUpdateHeader(1)
                + tightFill(0xFFF0, 0, 0x20, 8, 1, 1, 1) << false << QStringLiteral("Rectangle decoding failed");
        QTest::newRow("cut text over 4 MiB") << hex("0300000000400001") << false
                                             << QStringLiteral("ServerCutText longer than");
        // This row needs the extended engine: dialectMessageFromStandardServer shows that a
        // standard server's DisplaysResult already fails as an unknown type.
        QTest::newRow("17 displays") << hex("0700000000000011") + QByteArray(17 * 8, '\1') << true
                                     << QStringLiteral("DisplaysResult lists 17 displays");
    }

    void malformedStream()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, extended);
        QFETCH(QString, failure);

        Engine e;
        // 103.8 turns the extended dialect on and 3.8 leaves it off.
        startStreaming(e, 64, 48, extended ? RfbVersion{103, 8} : RfbVersion{3, 8});
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        QSignalSpy clipboard(&e.handler, &RfbEngine::signalSetClipboardText);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QRegularExpression::escape(failure)));
        // The Raw row logs two extra warnings: the type, then the list of encodings that have a
        // decoder. The list is matched by pattern because its numbers are not fixed here.
        if (failure.startsWith(QLatin1String("Unsupported encoding"))) {
            QTest::ignoreMessage(QtWarningMsg, "Unsupported encoding type: 0");
            // Followed by the encodings that have a decoder.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^encoding != -?\\d+( && encoding != -?\\d+)*$")));
        }
        if (failure.startsWith(QLatin1String("DisplaysResult")))
            QTest::ignoreMessage(QtWarningMsg, "Invalid display number: 17");
        // The cut text "after" follows the bad bytes. The clipboard count of zero below shows that
        // nothing after the failure was read.
        feed(e.handler, bytes + RfbMessages::serverCutText("after"), 0);
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(e.handler.hasFailed());
        QVERIFY(e.handler.failureText().contains(failure));
        QCOMPARE(clipboard.count(), 0);
        // No request goes out for a stream that failed.
        QCOMPARE(countOf(e.transport.messages, updateRequest(true, 64, 48)), 0);
    }

    void bufferCap()
    {
        Engine e;
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        QTest::ignoreMessage(QtWarningMsg, "Parse error.");
        // The unparsable version keeps the engine in Start, so every byte that follows stays
        // buffered, and each chunk repeats the parse warning.
        e.handler.slotReceiveFromVncServer(QByteArray("RFB 3.8\n    "));
        const QByteArray chunk(1024 * 1024, 'x');
        // 12 + 15 × 1048576 = 15728652 bytes, which is still below 16777216, so there is no
        // reconnection yet.
        for (int i = 0; i < 15; ++i) {
            QTest::ignoreMessage(QtWarningMsg, "Parse error.");
            e.handler.slotReceiveFromVncServer(chunk);
        }
        QCOMPARE(reconnect.count(), 0);
        QTest::ignoreMessage(QtWarningMsg, "Parse error.");
        QTest::ignoreMessage(QtCriticalMsg,
                             "More than 16777216 bytes of server data are waiting for the rest of a message");
        // The sixteenth chunk brings the total to 16777228, past the cap, and one reconnection
        // follows.
        e.handler.slotReceiveFromVncServer(chunk);
        QCOMPARE(reconnect.count(), 1);

        // Bytes handed over without asking for room: bounded all the same.
        Engine pushed;
        startStreaming(pushed);
        QSignalSpy pushedReconnect(&pushed.handler, &RfbEngine::signalReConnect);
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral("^17825793 bytes of server data were handed over")));
        // The expected log names this size as 17825793 bytes. It is refused as one hand-over, not
        // because it piles up over time.
        pushed.handler.slotReceiveFromVncServer(
            QByteArray(RfbEngine::kMaxBufferedBytes + RfbEngine::kReceiveChunk + 1, '\0'));
        QCOMPARE(pushedReconnect.count(), 1);
    }

    void serverTimeout()
    {
        Engine e;
        startStreaming(e, 64, 48);
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);

        // Exactly 5000 ms of silence is not yet enough: the first stage needs strictly more.
        e.clock += 5000;
        e.handler.slotCheckServerTimeout();
        QVERIFY(e.transport.messages.isEmpty());

        e.clock += 501; // 5.5 s of silence: one full request
        e.handler.slotCheckServerTimeout();
        QCOMPARE(e.transport.messages, QList<QByteArray>{updateRequest(false, 64, 48)});
        // A second check at the same moment sends nothing more, because the first stage fires once
        // per silence.
        e.handler.slotCheckServerTimeout();
        QCOMPARE(e.transport.messages.size(), 1);

        // An update in between resets both stages.
        feed(e.handler, RfbMessages::framebufferUpdateHeader(1) + tightFill(0, 0, 1, 1, 0, 0, 0), 0);
        e.transport.clear();
        // 5501 ms after that update gives a full request again, with no reconnection.
        e.clock += 5501;
        e.handler.slotCheckServerTimeout();
        QCOMPARE(e.transport.messages, QList<QByteArray>{updateRequest(false, 64, 48)});
        QCOMPARE(reconnect.count(), 0);

        // 7.6 s after the last update: the second stage.
        e.clock += 2100;
        // 5501 + 2100 = 7601 ms since the update, which passes the 7500 ms limit that the log
        // reports. This is the second stage.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^VNC server timeout: last updated at: .*timeout: 7500 ms")));
        e.handler.slotCheckServerTimeout();
        QCOMPARE(reconnect.count(), 1);
        // The stages start again from the time-out.
        e.clock += 5001;
        e.transport.clear();
        e.handler.slotCheckServerTimeout();
        QCOMPARE(e.transport.messages, QList<QByteArray>{updateRequest(false, 64, 48)});
    }

    // The session's tick comes from the window's thread: it wakes the
    // engine's thread only when a stage is due, and then the check runs there.
    void serverTimeoutTickFromAnotherThread()
    {
        Engine e;
        startStreaming(e, 64, 48);
        // Pending queued calls left by the handshake are delivered first, so the filter counts
        // only those that the ticks cause.
        QCoreApplication::sendPostedEvents(&e.handler, QEvent::MetaCall);
        // Counts every queued call delivered to the handler and returns false, so each call still
        // runs.
        struct PostedCalls : QObject
        {
            bool eventFilter(QObject *, QEvent *event) override
            {
                calls += event->type() == QEvent::MetaCall;
                return false;
            }
            int calls = 0;
        } posted;
        e.handler.installEventFilter(&posted);
        // The check runs on a separate std::thread, which stands for the window's thread, and is
        // joined. Queued calls are then delivered on this thread, where the handler's checks run.
        const auto tick = [&e] {
            std::thread window([&e] { e.handler.slotCheckServerTimeout(); });
            window.join();
            QCoreApplication::sendPostedEvents(&e.handler, QEvent::MetaCall);
        };
        // Four seconds of silence post nothing, because no stage is due.
        for (int second = 1; second <= 4; ++second) {
            e.clock += 1000;
            tick();
        }
        QCOMPARE(posted.calls, 0);
        QVERIFY(e.transport.messages.isEmpty());
        // 4000 + 1501 = 5501 ms, which posts exactly one call, and that call sends the full
        // request.
        e.clock += 1501; // 5.5 s of silence
        tick();
        QCOMPARE(posted.calls, 1);
        QCOMPARE(e.transport.messages, QList<QByteArray>{updateRequest(false, 64, 48)});
        // The first stage is taken: nothing is due until the second.
        e.clock += 1000;
        tick();
        QCOMPARE(posted.calls, 1);
        e.handler.removeEventFilter(&posted);
    }

    void handshakeStall_data()
    {
        // Each row stops the handshake at a different point, and the state column is where the
        // engine must wait.
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<int>("state");
        QTest::newRow("nothing") << QByteArray() << int(RfbState::Start);
        QTest::newRow("part of the version") << QByteArray("RFB 003") << int(RfbState::Start);
        QTest::newRow("version") << QByteArray("RFB 003.008\n") << int(RfbState::Handshake);
        // The explicit length is needed because these strings hold zero bytes: 14 is the 12-byte
        // version plus two security bytes.
        QTest::newRow("security types") << QByteArray("RFB 003.008\n\x01\x01", 14) << int(RfbState::Authenticate);
        QTest::newRow("SecurityResult") << QByteArray("RFB 003.008\n\x01\x01\0\0\0\0", 18) << int(RfbState::ClientInit);
        QTest::newRow("part of ServerInit") << QByteArray("RFB 003.008\n\x01\x01\0\0\0\0\0\x40\0\x30", 22)
                                            << int(RfbState::ClientInit);
    }

    void handshakeStall()
    {
        QFETCH(QByteArray, received);
        QFETCH(int, state);
        Engine e;
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        if (!received.isEmpty())
            e.handler.slotReceiveFromVncServer(received);
        QCOMPARE(int(e.handler.state()), state);
        // Every row shares the same limit: 15000 ms gives no reconnection, and one more
        // millisecond fails the handshake.
        e.clock += 15000;
        e.handler.slotCheckServerTimeout();
        QCOMPARE(reconnect.count(), 0);
        e.clock += 1;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("did not complete the handshake")));
        e.handler.slotCheckServerTimeout();
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(e.handler.hasFailed());
    }

    void noTimeoutBeforeTheChannelOpens()
    {
        RfbFrameBuffer fb;
        // A bare handler with no transport that has received nothing must stay quiet even after 60
        // s.
        RfbEngine handler(&fb);
        qint64 clock = 0;
        handler.setClock([&] { return clock; });
        QSignalSpy reconnect(&handler, &RfbEngine::signalReConnect);
        clock += 60000;
        handler.slotCheckServerTimeout();
        QCOMPARE(reconnect.count(), 0);
    }

    void sendInPieces_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QList<int>>("pieces");
        QTest::newRow("16384 in one") << 16384 << QList<int>();
        // Messages go out in pieces of at most 16384 bytes: 40000 = 16384 + 16384 + 7232, and
        // 16385 leaves a one-byte tail.
        QTest::newRow("40000 in three") << 40000 << QList<int>{16384, 16384, 7232};
        QTest::newRow("16385 in two") << 16385 << QList<int>{16384, 1};
    }

    void sendInPieces()
    {
        QFETCH(int, size);
        QFETCH(QList<int>, pieces);
        Engine e;
        QByteArray data(size, 'a');
        // Each byte holds its index modulo 256, so a piece sent out of order would change the
        // content.
        for (int i = 0; i < size; ++i)
            data[i] = char(i);
        e.handler.slotSendMessageToVncServer(data);
        QList<int> got;
        for (const QByteArray &p : e.transport.pieces)
            got << p.size();
        QCOMPARE(got, pieces);
        QCOMPARE(e.transport.sent, data);
        // The transport records a message as whole only when it fits in one piece. Split messages
        // appear only in pieces.
        QCOMPARE(e.transport.messages.size(), pieces.isEmpty() ? 1 : 0);
    }

    void sendWithoutTransport()
    {
        RfbFrameBuffer fb;
        RfbEngine handler(&fb);
        QTest::ignoreMessage(QtWarningMsg,
                             "Error: unexpected call for uninitialized mTransport. Fn: sendMessageToVncServer");
        // Without a transport, the message is dropped with the warning that names the sending
        // function.
        handler.slotSendMessageToVncServer("x");
    }

    void pixelFormatChange()
    {
        Engine e;
        startStreaming(e, 16, 8);
        QSignalSpy updateData(&e.handler, &RfbEngine::signalUpdateRfbData);
        QSignalSpy pause(&e.handler, &RfbEngine::signalPauseDisplaying);

        RfbEncodingOptions options;
        options.use256Colors = true;
        e.handler.setEncodingOptions(options);
        // Neither call sends anything. The new format is applied with the request after the next
        // completed update, and here an empty update completes it.
        e.handler.slotUpdatePixelFormat();
        // Applied with the next request: format, then a full request.
        feed(e.handler, RfbMessages::framebufferUpdateHeader(0), 0);
        QCOMPARE(e.transport.messages,
                 (QList<QByteArray>{RfbMessages::setPixelFormat(pixelFormat256), updateRequest(false, 16, 8)}));
        // The buffer is re-allocated once, bracketed by a pause (true) and a resume (false).
        QCOMPARE(updateData.count(), 1);
        QCOMPARE(e.frameBuffer.pixelFormat, pixelFormat256);
        QCOMPARE(pause.count(), 2);
        QCOMPARE(pause.first().at(0).toBool(), true);
        QCOMPARE(pause.last().at(0).toBool(), false);

        // Saving the same options again re-allocates nothing.
        e.transport.clear();
        // Saving the same format again gives only an incremental request, with no re-allocation
        // and no pause.
        e.handler.slotUpdatePixelFormat();
        feed(e.handler, RfbMessages::framebufferUpdateHeader(0), 0);
        QCOMPARE(e.transport.messages, QList<QByteArray>{updateRequest(true, 16, 8)});
        QCOMPARE(updateData.count(), 1);
        QCOMPARE(pause.count(), 2);

        // SetEncodings follows the options too.
        options.useCopyRect = false;
        options.imageQualityLevel = 3;
        e.handler.setEncodingOptions(options);
        e.transport.clear();
        // SetEncodings goes out at once. encodingList(false, 9, 3) mirrors useCopyRect = false and
        // quality 3.
        e.handler.slotUpdateEncoderOptions();
        QCOMPARE(e.transport.messages,
                 QList<QByteArray>{RfbMessages::setEncodings(RfbMessages::encodingList(false, 9, 3))});
    }

    // ---------------------------------------------------------------- displays

    void displaysResult_data()
    {
        // Each row is a DisplaysResult, the display count the engine must hold after it, and
        // whether signalDisplaysEnumerated fires.
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("signalled");

        QTest::newRow("two displays") << hex("0700000000000002" "0780043800000000" "0500040007800000") << 2 << true;
        QTest::newRow("none") << hex("0700000000000000") << 0 << true;
        QTest::newRow("30000 wide is listed") << hex("0700000000000001" "7530043800000000") << 1 << true;
        // The zero-height row ignores the whole message, so the count stays at the 1 the engine
        // already held and no signal fires.
        QTest::newRow("zero height is ignored") << hex("0700000000000002" "0780043800000000" "0500000007800000") << 1
                                                << false;
    }

    void displaysResult()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, count);
        QFETCH(bool, signalled);

        Engine e;
        startStreaming(e, 64, 48, {103, 8});
        QSignalSpy enumerated(&e.handler, &RfbEngine::signalDisplaysEnumerated);
        // The expected warnings depend on the row: an empty list, the over-wide display, or a
        // message that was ignored.
        if (count == 0)
            QTest::ignoreMessage(QtWarningMsg, "Invalid display number: 0");
        if (QByteArray(QTest::currentDataTag()).startsWith("30000"))
            QTest::ignoreMessage(QtWarningMsg, "Invalid display size: 30000 x 1080");
        if (!signalled)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("DisplaysResult ignored")));
        // The trailing bell shows that the stream keeps going after each row, including those that
        // log warnings.
        feed(e.handler, message + RfbMessages::bell(), 0);
        QVERIFY(!e.handler.hasFailed());
        QCOMPARE(enumerated.count(), signalled ? 1 : 0);
        QCOMPARE(int(e.handler.displayCount()), count);
        if (signalled && count == 2) {
            const QList<RfbDisplayInfo> displays = e.handler.displays();
            QCOMPARE(displays.size(), 2);
            QCOMPARE(displays.at(0), (RfbDisplayInfo{1, 0, 0, 1920, 1080}));
            QCOMPARE(displays.at(1), (RfbDisplayInfo{2, 1920, 0, 1280, 1024}));
        }
    }

    void fewerDisplaysSelectsTheFirst()
    {
        Engine e;
        startStreaming(e, 64, 48, {103, 8});
        // Two displays are listed, then display 2 is chosen. A second list with only one display
        // must move the view back to display 1 and tell the server, using view mode 4 for display
        // 1.
        feed(e.handler, hex("0700000000000002" "0780043800000000" "0500040007800000"), 0);
        e.handler.slotSetViewPortToDisplay(2);
        QCOMPARE(int(e.handler.currentDisplay()), 2);
        e.transport.clear();
        feed(e.handler, hex("0700000000000001" "0780043800000000"), 0);
        QCOMPARE(int(e.handler.currentDisplay()), 1);
        QCOMPARE(e.transport.messages, QList<QByteArray>{RfbMessages::setViewPortToDisplay(4, 1)});
    }

    void viewModeReply_data()
    {
        // Each row gives the reply's mode and display, then the view mode and current display
        // expected after it. The view starts on display 2.
        QTest::addColumn<quint32>("mode");
        QTest::addColumn<quint32>("display");
        QTest::addColumn<quint32>("viewMode");
        QTest::addColumn<int>("current");

        // Two displays are listed; the view shows display 2 before the reply.
        QTest::newRow("whole desktop") << 0u << 0u << 0u << 0;
        QTest::newRow("display 1 mode") << 1u << 0u << 1u << 1;
        QTest::newRow("one display") << 4u << 1u << 4u << 1;
        // A display of 0 or one past the list ignores the reply. Mode 2 is logged as not
        // implemented. Either way, the view stays in mode 4 on display 2.
        QTest::newRow("display outside the list") << 4u << 3u << 4u << 2;
        QTest::newRow("display 0") << 4u << 0u << 4u << 2;
        QTest::newRow("mode 2") << 2u << 1u << 4u << 2;
    }

    void viewModeReply()
    {
        QFETCH(quint32, mode);
        QFETCH(quint32, display);
        QFETCH(quint32, viewMode);
        QFETCH(int, current);

        Engine e;
        startStreaming(e, 64, 48, {103, 8});
        feed(e.handler, hex("0700000000000002" "0780043800000000" "0500040007800000"), 0);
        e.handler.slotSetViewPortToDisplay(2);
        QSignalSpy viewPort(&e.handler, &RfbEngine::signalViewPortStateChanged);
        if (mode == 2)
            QTest::ignoreMessage(QtWarningMsg, "Not implemented ViewMode:  2");
        if (mode == 4 && (display == 0 || display > 2))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("SetViewModeReply ignored")));
        feed(e.handler, RfbMessages::setViewModeReply(mode, display, 7) + RfbMessages::bell(), 0);
        QVERIFY(!e.handler.hasFailed());
        QCOMPARE(e.handler.viewMode(), viewMode);
        QCOMPARE(int(e.handler.currentDisplay()), current);
        // Every row reports the view-port state exactly once, including the rows whose reply was
        // ignored.
        QCOMPARE(viewPort.count(), 1);
    }

    void nextDisplay()
    {
        Engine e;
        startStreaming(e, 64, 48, {103, 8});
        // With the default single display, switching sends nothing.
        e.handler.slotSwitchToNextDisplay(); // one display: nothing
        QVERIFY(e.transport.messages.isEmpty());
        feed(e.handler, hex("0700000000000002" "0780043800000000" "0500040007800000"), 0);
        QList<int> seen;
        for (int i = 0; i < 4; ++i) {
            e.handler.slotSwitchToNextDisplay();
            seen << e.handler.currentDisplay();
        }
        // With two displays, switching cycles 1, 2, 0, 1, where 0 is the whole desktop. The third
        // message selects it with setViewPortToDisplay(0, 0).
        QCOMPARE(seen, (QList<int>{1, 2, 0, 1}));
        QCOMPARE(e.transport.messages.at(2), RfbMessages::setViewPortToDisplay(0, 0));

        // A number outside the list: nothing sent, the state is still reported.
        e.transport.clear();
        QSignalSpy viewPort(&e.handler, &RfbEngine::signalViewPortStateChanged);
        e.handler.slotSetViewPortToDisplay(3);
        QVERIFY(e.transport.messages.isEmpty());
        QCOMPARE(viewPort.count(), 1);
    }

    void standardServerGetsNoDialectRequests()
    {
        Engine e;
        // Before streaming, even the host-input request is held back. On a standard server, the
        // view-port and desktop-size requests send nothing, and only the host-input request goes
        // out.
        e.handler.slotDisableHostInput(true); // before streaming: nothing
        QVERIFY(e.transport.sent.isEmpty());
        startStreaming(e);
        e.handler.slotSetViewPortToDisplay(0);
        e.handler.slotDesktopSizeChanged(10, 10);
        QVERIFY(e.transport.messages.isEmpty());
        e.handler.slotDisableHostInput(true);
        QCOMPARE(e.transport.messages, QList<QByteArray>{hex("fc00000900000001")});
    }

    // A new handshake on the same handler after the channel was lost streams
    // again, also when the loss cut a message in half.
    void handshakeAfterChannelLost_data()
    {
        QTest::addColumn<QByteArray>("cutOff");
        QTest::newRow("between messages") << QByteArray();
        QTest::newRow("inside an update") << RfbMessages::framebufferUpdateHeader(2) + tightFill(0, 0, 4, 4, 1, 2, 3)
                + RfbMessages::rectHeader(4, 0, 4, 4, RfbEncoding::Tight);
    }

    void handshakeAfterChannelLost()
    {
        QFETCH(QByteArray, cutOff);
        Engine e;
        startStreaming(e, 64, 48);
        // The cut-off row leaves half a rectangle buffered. markChannelLost must drop it, or the
        // new handshake's bytes would be read as the rest of that rectangle.
        feed(e.handler, cutOff, 0);
        e.handler.markChannelLost();
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        feed(e.handler, serverHandshake(32, 16), 0);
        QCOMPARE(e.handler.state(), RfbState::Streaming);
        QVERIFY2(!e.handler.hasFailed(), qPrintable(e.handler.failureText()));
        QCOMPARE(reconnect.count(), 0);
        feed(e.handler, RfbMessages::framebufferUpdateHeader(1) + tightFill(0, 0, 2, 2, 0x10, 0x20, 0x30), 0);
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        QCOMPARE(e.image().pixel(1, 1) & 0xFFFFFF, 0x102030u);
    }

    // A lost channel asks for the reconnection at once, saying so in the log
    // (no time-out happened), and nothing is written after it: the next
    // bytes on a channel are a version string. Later ticks of the time-out
    // ask for nothing more.
    void channelLostSendsNothing()
    {
        Engine e;
        startStreaming(e, 64, 48);
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        LogCapture log;
        e.handler.markChannelLost();
        QCOMPARE(reconnect.count(), 1);
        QCOMPARE(log.count(QStringLiteral("The channel to the server was lost; the session reconnects")), 1);
        // The state drops to Connecting, which stops the time-out checks from asking again and
        // sends nothing.
        QCOMPARE(e.handler.state(), RfbState::Connecting);
        for (int tick = 0; tick < 3; ++tick) {
            e.clock += 1000;
            e.handler.slotCheckServerTimeout();
        }
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(!log.all().contains(QStringLiteral("VNC server timeout")));
        QVERIFY(e.transport.sent.isEmpty());
        // Nor do the window's requests reach the gone server.
        e.handler.slotDisableHostInput(true);
        e.handler.slotDesktopSizeChanged(10, 10);
        settle();
        QVERIFY(e.transport.sent.isEmpty());
        // A loss after a failure asks for nothing more: the failure did.
        Engine failed;
        startStreaming(failed, 64, 48);
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Invalid message type")));
        // The byte 0x55 is an invalid message type, so that failure has already asked for the
        // reconnection. The spy is made after it, so it counts only what the loss adds.
        feed(failed.handler, QByteArray(1, char(0x55)), 0);
        QSignalSpy failedReconnect(&failed.handler, &RfbEngine::signalReConnect);
        failed.handler.markChannelLost();
        QCOMPARE(failedReconnect.count(), 0);
    }

    // The viewer's own end of a session is no loss: the end of the channel
    // that follows asks for no reconnection and says nothing of a loss;
    // what still comes is dropped, nothing is sent, no time-out fires, and
    // what was decoded stays. A new connection streams again.
    void endedSessionIsNoLoss()
    {
        Engine e;
        startStreaming(e, 64, 48);
        feed(e.handler, RfbMessages::framebufferUpdateHeader(1) + tightFill(0, 0, 64, 48, 1, 2, 3), 0);
        const QByteArray cut = RfbMessages::framebufferUpdateHeader(1) + tightFill(0, 0, 8, 8, 9, 9, 9);
        // Ten bytes of the second update are buffered when the session ends. The rest, fed
        // afterwards, must be dropped.
        e.handler.slotReceiveFromVncServer(cut.left(10));
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        LogCapture log;
        e.handler.endSession();
        e.transport.clear();
        e.handler.slotReceiveFromVncServer(cut.mid(10));
        drain(e.handler);
        e.handler.markChannelLost();
        for (int tick = 0; tick < 3; ++tick) {
            e.clock += 10000;
            e.handler.slotCheckServerTimeout();
        }
        settle();
        QCOMPARE(reconnect.count(), 0);
        QCOMPARE(log.count(QStringLiteral("lost")), 0);
        QVERIFY2(!log.all().contains(QStringLiteral("timeout"), Qt::CaseInsensitive), qPrintable(log.all()));
        QVERIFY(e.transport.sent.isEmpty());
        // Nothing stays buffered, and only the first update's Tight rectangle was counted. Pixel
        // (4,4), which the cut update would have painted 9,9,9, still shows 1,2,3.
        QCOMPARE(e.handler.bufferedBytes(), 0);
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        QCOMPARE(e.handler.rectangleCount(RfbEncoding::Tight), quint64(1));
        QCOMPARE(e.image().pixel(4, 4) & 0xFFFFFF, 0x010203u);

        // Both calls come before the new handshake: resetSession clears the ended session and
        // beginSession lets a new one stream.
        e.handler.resetSession();
        e.handler.beginSession();
        startStreaming(e, 32, 16);
        feed(e.handler, RfbMessages::framebufferUpdateHeader(1) + tightFill(0, 0, 2, 2, 4, 5, 6), 0);
        QCOMPARE(e.handler.completedUpdates(), quint64(1));
        QCOMPARE(reconnect.count(), 0);
    }

    // The view's refresh is resumed once per stream and after each pause,
    // not after every update request (each resume is a blocking round trip).
    void resumeOnlyAfterPause()
    {
        Engine e;
        // The spy exists before the handshake, so the stream's first resume is counted. Three
        // plain updates then add no pauses.
        QSignalSpy pause(&e.handler, &RfbEngine::signalPauseDisplaying);
        startStreaming(e, 64, 48);
        QCOMPARE(pause.count(), 1);
        QCOMPARE(pause.at(0).at(0).toBool(), false);
        for (int i = 0; i < 3; ++i)
            feed(e.handler, RfbMessages::framebufferUpdateHeader(1) + tightFill(0, 0, 2, 2, 1, 2, 3), 0);
        QCOMPARE(e.handler.completedUpdates(), quint64(3));
        QCOMPARE(pause.count(), 1);
        // A DesktopSize adds one pause (true) and one resume (false).
        feed(e.handler, RfbMessages::framebufferUpdateHeader(1) + pseudoRect(32, 24, RfbEncoding::DesktopSize), 0);
        QCOMPARE(pause.count(), 3);
        QCOMPARE(pause.at(1).at(0).toBool(), true);
        QCOMPARE(pause.at(2).at(0).toBool(), false);
    }

    // A piece the transport refuses ends the stream; the rest of the message never follows.
    void refusedPieceFails()
    {
        Engine e;
        startStreaming(e, 64, 48);
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        // The transport takes one piece and refuses the next. The 40000-byte message needs three
        // pieces, so the failure names piece 2.
        e.transport.refuseAfter = 1;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Piece 2 of a message of 40000 bytes")));
        e.handler.slotSendMessageToVncServer(QByteArray(40000, 'k'));
        QCOMPARE(e.transport.pieces.size(), 1);
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(e.handler.hasFailed());
        // Even with refusing turned off, the failed session writes nothing, and the transport
        // still holds only the first piece.
        e.transport.refuseAfter = -1;
        e.handler.slotSendMessageToVncServer(QByteArray(10, 'k'));
        QCOMPARE(e.transport.pieces.size(), 1);
        QVERIFY(e.transport.messages.isEmpty());
    }

    // The dialect's display messages from a server that speaks the standard
    // dialect are unknown messages: an orderly failure at once, not a stall.
    void dialectMessageFromStandardServer_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("DisplaysResult") << hex("0700000000000001" "0780043800000000");
        // These display messages belong to the extended dialect. From a 3.8 server they must fail
        // as invalid types instead of waiting for more bytes.
        QTest::newRow("SetViewModeReply") << hex("08000000" "00000004" "00000001" "00000000");
    }

    void dialectMessageFromStandardServer()
    {
        QFETCH(QByteArray, message);
        Engine e;
        startStreaming(e, 64, 48);
        QSignalSpy reconnect(&e.handler, &RfbEngine::signalReConnect);
        QTest::ignoreMessage(QtWarningMsg, "Unexpected message for current protocol");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("^Invalid message type")));
        e.handler.slotReceiveFromVncServer(message);
        QCOMPARE(reconnect.count(), 1);
        QVERIFY(e.handler.failureText().startsWith(QStringLiteral("Invalid message type")));
    }

    // One long update does not hold the thread: queued calls (a stop, a
    // time-out tick) run between its rectangles.
    void longUpdateLetsTheLoopRun()
    {
        Engine e;
        // 200 full-screen fills on 1024x768, each in a new colour, give enough decoding to span
        // several turns of the event loop.
        startStreaming(e, 1024, 768);
        const int rects = 200;
        QByteArray update = RfbMessages::framebufferUpdateHeader(rects);
        for (int i = 0; i < rects; ++i)
            update += tightFill(0, 0, 1024, 768, quint8(i), quint8(255 - i), 7);
        QElapsedTimer clock;
        clock.start();
        e.handler.slotReceiveFromVncServer(update);
        const qint64 firstSlice = clock.elapsed();
        bool ranInBetween = false;
        // The lambda is queued only after the slot returns, so it runs when the loop regains
        // control. If the update is still incomplete at that point, decoding was split across
        // turns.
        QTimer::singleShot(0, &e.handler, [&] { ranInBetween = e.handler.completedUpdates() == 0; });
        QTRY_COMPARE_WITH_TIMEOUT(e.handler.completedUpdates(), quint64(1), 60000);
        QVERIFY2(ranInBetween, qPrintable(QStringLiteral("first slice %1 ms of %2 ms").arg(firstSlice).arg(clock.elapsed())));
        // The last rectangle is number 199, so the pixel must read 199, 255 − 199 = 56, 7.
        QCOMPARE(e.image().pixel(1000, 700) & 0xFFFFFF, qRgb(rects - 1, 255 - (rects - 1), 7) & 0xFFFFFFu);
    }

    void resetAfterActiveStateClearsDisplays()
    {
        Engine e;
        startStreaming(e, 64, 48, {103, 8});
        feed(e.handler, hex("0700000000000002" "0780043800000000" "0500040007800000"), 0);
        e.handler.slotSetViewPortToDisplay(2);
        // After a loss from an extended session, the display list is emptied: the count returns to
        // 1 and the current display to 0.
        e.handler.markChannelLost();
        QCOMPARE(e.handler.state(), RfbState::Connecting);
        QCOMPARE(int(e.handler.displayCount()), 1);
        QCOMPARE(int(e.handler.currentDisplay()), 0);
        QVERIFY(e.handler.displays().isEmpty());
    }
};

OSPRAY_TEST_GUILESS_MAIN(TestRfbEngine)
#include "tst_rfbengine.moc"
