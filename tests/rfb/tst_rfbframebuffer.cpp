/*
 * Checks how the framebuffer allocates and drops its memory, how the input buffer keeps byte order
 * and reuses its block, and how the decoder table is created, initialised and released. It also
 * covers the bounds check each rectangle passes before its decoder, pseudo-rectangle handling and
 * the engine's order of re-allocation then re-initialisation. Each slot builds its own
 * RfbFrameBuffer and an RfbDecoderTable that holds a pointer to it: decoders are created first,
 * and initAll only succeeds once the framebuffer has memory. Rectangles arrive as bytes in an
 * RfbInputBuffer, built by TightStreamBuilder or RfbMessages. Each decode returns Done, NeedMore
 * or Refused.
 */
#include "TestMain.h"

#include "RectStreamPlayer.h"
#include "TightStreamBuilder.h"

#include "rfb/PseudoDecoder.h"
#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbEncoding.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <cstring>

using namespace SkvViewer;

class TestRfbFrameBuffer : public QObject
{
    Q_OBJECT
private slots:
    void reinitSizes_data();
    void reinitSizes();
    void newMemoryIsZero();
    void release();
    void inputBufferKeepsOrder();
    void inputBufferSteadyState_data();
    void inputBufferSteadyState();
    void inputBufferShrinksAfterABurst();
    void decoderTableInit();
    void clearingTheTableReleasesOnce();
    void rectanglesCheckedAgainstTheFramebuffer_data();
    void rectanglesCheckedAgainstTheFramebuffer();
    void failedReallocationLeavesNoStalePointer();
    void pseudoRectangles_data();
    void pseudoRectangles();
    void desktopSizeReinitialises();
    void pixelFormatChangeReinitialises();
};

void TestRfbFrameBuffer::reinitSizes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("smallFormat");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("1x1") << 1 << 1 << false << true;
    QTest::newRow("16384x1") << 16384 << 1 << false << true;
    QTest::newRow("1x16384 256 colours") << 1 << 16384 << true << true;
    QTest::newRow("zero width") << 0 << 10 << false << false;
    QTest::newRow("zero height") << 10 << 0 << false << false;
    QTest::newRow("16385 wide") << 16385 << 1 << false << false;
    QTest::newRow("65535x65535") << 65535 << 65535 << false << false;
    QTest::newRow("negative") << -1 << 5 << false << false;
}

void TestRfbFrameBuffer::reinitSizes()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, smallFormat);
    QFETCH(bool, accepted);
    RfbFrameBuffer fb;
    // The framebuffer first holds an 8x8 block, so a refused size must also drop the old memory:
    // allocated and pixels follow the result of the second reinit, not the first.
    QVERIFY(fb.reinit(8, 8, defaultPixelFormat));
    QCOMPARE(fb.reinit(width, height, smallFormat ? pixelFormat256 : defaultPixelFormat), accepted);
    QCOMPARE(fb.allocated, accepted);
    QCOMPARE(fb.pixels != nullptr, accepted);
    if (accepted) {
        QCOMPARE(fb.width, width);
        QCOMPARE(fb.height, height);
        // byteCount is width times height times bytes per pixel; for example, 16384x1 at four
        // bytes gives 65536, and 1x16384 at one byte gives 16384.
        QCOMPARE(fb.byteCount(), qint64(width) * height * (smallFormat ? 1 : 4));
    }
}

void TestRfbFrameBuffer::newMemoryIsZero()
{
    RfbFrameBuffer fb;
    // A 24-bit format is refused before any memory exists. The loop then shows that each later
    // reinit hands out zeroed memory, even though the previous round filled the block with a
    // non-zero pattern.
    RfbPixelFormat bad = defaultPixelFormat;
    bad.bitsPerPixel = 24;
    QVERIFY(!fb.reinit(4, 4, bad));
    for (int round = 0; round < 3; ++round) {
        QVERIFY(fb.reinit(64, 64, defaultPixelFormat));
        const QByteArray zero(int(fb.byteCount()), '\0');
        QVERIFY(std::memcmp(fb.pixels, zero.constData(), size_t(zero.size())) == 0);
        std::memset(fb.pixels, 0xA5, size_t(fb.byteCount()));
    }
}

void TestRfbFrameBuffer::release()
{
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(10, 10, pixelFormat256));
    QVERIFY(fb.initialized);
    // release clears the initialised and allocated flags, the pointer and the width. The second
    // call, on an already empty framebuffer, must leave it empty.
    fb.release();
    QVERIFY(!fb.initialized);
    QVERIFY(!fb.allocated);
    QVERIFY(!fb.pixels);
    QCOMPARE(fb.width, 0);
    fb.release();
    QVERIFY(!fb.pixels);
}

void TestRfbFrameBuffer::inputBufferKeepsOrder()
{
    RfbInputBuffer buffer;
    QByteArray expected;
    quint32 next = 0;
    // Many small consumptions across compactions must keep the bytes in order.
    for (int round = 0; round < 2000; ++round) {
        QByteArray chunk;
        for (int i = 0; i < 97; ++i)
            chunk.append(char(next++ & 0xFF));
        buffer.append(chunk);
        expected.append(chunk);
        // take runs from 0 to 119 against 97 bytes appended per round, so some rounds shrink the
        // buffer and most grow it. For example, round 3 takes 93 and round 4 takes 4. The shadow
        // QByteArray gives the expected contents after each step.
        const int take = (round * 31) % 120;
        buffer.consume(take);
        expected.remove(0, take);
        QCOMPARE(buffer.size(), expected.size());
    }
    QCOMPARE(buffer.toByteArray(), expected);
    // Consuming more than the buffer holds empties it rather than failing, and the buffer then
    // accepts new bytes from the start.
    buffer.consume(buffer.size() + 10);
    QVERIFY(buffer.isEmpty());
    buffer.append(QByteArray("ab"));
    QCOMPARE(buffer.toByteArray(), QByteArray("ab"));
    buffer.clear();
    QCOMPARE(buffer.size(), 0);
}

// Reads straight into the buffer (reserve, commit) and consumption in
// messages that straddle the reads: after a warm-up the memory neither grows
// nor moves, and emptying the buffer keeps it.
void TestRfbFrameBuffer::inputBufferSteadyState_data()
{
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("message");
    QTest::newRow("small reads, small messages") << 1500 << 97;
    QTest::newRow("socket reads, large messages") << 64 * 1024 << 300 * 1024;
    QTest::newRow("large reads, tiny messages") << 32 * 1024 << 12;
}

void TestRfbFrameBuffer::inputBufferSteadyState()
{
    QFETCH(int, read);
    QFETCH(int, message);
    RfbInputBuffer buffer;
    quint32 next = 0, expect = 0;
    qint64 warmCapacity = -1;
    const uchar *warmData = nullptr;
    for (int round = 0; round < 200; ++round) {
        // reserve hands out writable space at the end of the buffer, and commit makes those bytes
        // part of the data, as a socket read would.
        char *target = buffer.reserve(read);
        QVERIFY(target);
        for (int i = 0; i < read; ++i)
            target[i] = char(next++ & 0xFF);
        buffer.commit(read);
        // Whole messages only, as the engine consumes them.
        bool inOrder = true;
        while (buffer.size() >= message) {
            // Each whole message is checked by its first and last byte against the running counter
            // expect. A compaction that moved bytes out of order would break one of them.
            inOrder = inOrder && buffer.data()[0] == uchar(expect & 0xFF)
                && buffer.data()[message - 1] == uchar((expect + message - 1) & 0xFF);
            buffer.consume(message);
            expect += quint32(message);
        }
        QVERIFY(inOrder);
        // At round 60 the capacity is taken as the warm size and the buffer is emptied. expect
        // jumps to next because the dropped bytes are never read; from round 61 on, every round
        // must keep exactly that capacity.
        if (round == 60) {
            warmCapacity = buffer.capacity();
            buffer.consume(buffer.size());
            expect = next;
            QVERIFY(buffer.isEmpty());
            warmData = buffer.data();
        }
        if (round > 60)
            QCOMPARE(buffer.capacity(), warmCapacity);
    }
    QVERIFY(warmCapacity >= read);
    // The bound allows four times the larger of read and message plus 256 KiB. For 64 KiB reads
    // and 300 KiB messages, that is 1200 KiB plus 256 KiB.
    QVERIFY(warmCapacity <= 4 * qint64(std::max(read, message)) + 256 * 1024);
    // Emptied: the same memory serves again.
    buffer.clear();
    QCOMPARE(buffer.capacity(), warmCapacity);
    QCOMPARE(buffer.data(), warmData);
    buffer.release();
    QCOMPARE(buffer.capacity(), qint64(0));
}

void TestRfbFrameBuffer::inputBufferShrinksAfterABurst()
{
    RfbInputBuffer buffer;
    quint8 next = 0;
    // Bytes that arrive in socket reads and are handled once all are there.
    const auto feed = [&buffer, &next](qint64 bytes) {
        for (qint64 done = 0; done < bytes;) {
            const int n = int(std::min<qint64>(64 * 1024, bytes - done));
            char *target = buffer.reserve(n);
            if (!target)
                return false;
            for (int i = 0; i < n; ++i)
                target[i] = char(next++);
            buffer.commit(n);
            done += n;
        }
        buffer.consume(buffer.size());
        return buffer.isEmpty();
    };
    // A burst: 8 MiB waited at once.
    QVERIFY(feed(8 * 1024 * 1024));
    // The 8 MiB burst grows the block to at least that size; burst records it for the checks that
    // follow.
    const qint64 burst = buffer.capacity();
    QVERIFY(burst >= 8 * 1024 * 1024);
    // Large updates that keep coming keep the block.
    for (int i = 0; i < 40; ++i) {
        // Feeds of a quarter of the burst, at least 2 MiB each, must leave the capacity unchanged
        // in every one of 40 rounds.
        QVERIFY(feed(burst / 4));
        QCOMPARE(buffer.capacity(), burst);
    }
    // Small ones only: before long the block fits them again, and serves.
    for (int i = 0; i < 40; ++i)
        QVERIFY(feed(1500));
    // After 40 rounds of 1500-byte feeds, the block has shrunk to exactly 256 KiB.
    QCOMPARE(buffer.capacity(), qint64(256 * 1024));
    // first is saved before writing, so the three bytes reserved in the shrunken block can be
    // checked in order.
    const quint8 first = next;
    char *target = buffer.reserve(3);
    QVERIFY(target);
    for (int i = 0; i < 3; ++i)
        target[i] = char(next++);
    buffer.commit(3);
    const char expected[] = {char(first), char(first + 1), char(first + 2)};
    QCOMPARE(buffer.toByteArray(), QByteArray(expected, 3));
}

void TestRfbFrameBuffer::decoderTableInit()
{
    RfbFrameBuffer fb;
    RfbDecoderTable table(&fb);
    table.createDecoders();
    // A decoder for every pixel encoding, and for nothing else.
    for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
        // find returns an entry only for pixel rows, and that entry's row is the table's own row,
        // compared by address.
        const RfbDecoderTable::Entry *entry = table.find(row.encoding);
        QCOMPARE(entry != nullptr, row.kind == RfbEncodingTable::Kind::Pixel);
        if (entry) {
            QCOMPARE(entry->row, &row);
            QVERIFY(entry->decoder);
        }
    }
    // Encoding 0, which pseudoRectangles_data names Raw, has no decoder entry.
    QVERIFY(!table.find(0));
    // initAll returns an error only on failure, so has_value means it refused. Here it refuses
    // because the framebuffer has no memory yet.
    QVERIFY(table.initAll(defaultPixelFormat).has_value()); // not initialised yet
    QVERIFY(fb.reinit(32, 32, defaultPixelFormat));
    QVERIFY(!table.initAll(defaultPixelFormat).has_value());
}

void TestRfbFrameBuffer::clearingTheTableReleasesOnce()
{
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(32, 32, defaultPixelFormat));
    RfbDecoderTable table(&fb);
    table.createDecoders();
    QVERIFY(!table.initAll(defaultPixelFormat).has_value());
    // Clearing a table whose decoders were initialised releases the framebuffer's memory.
    table.clear();
    QVERIFY(table.isEmpty());
    QVERIFY(!fb.pixels);
    QVERIFY(!fb.allocated);
    // Memory set up after that is the next stream's: an empty table leaves it.
    QVERIFY(fb.reinit(8, 8, defaultPixelFormat));
    table.clear();
    QVERIFY(fb.pixels);
    {
        RfbDecoderTable another(&fb);
        another.createDecoders();
    }
    QVERIFY(!fb.pixels);
}

// The owner checks every rectangle against the framebuffer before its
// decoder sees it, as the encoding's row says: refused past the edge, or
// clipped to it.
void TestRfbFrameBuffer::rectanglesCheckedAgainstTheFramebuffer_data()
{
    // The framebuffer is 16x16. One column past the right edge (1 + 16 = 17) and one row past the
    // bottom (13 + 4 = 17) are out. So is x = 65535 with width 2, whose sum wraps to 1 in 16 bits.
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("withMemory");
    QTest::addColumn<QString>("refusal"); // for the encodings whose rectangles must fit; empty: decoded
    QTest::newRow("inside") << QRect(0, 0, 16, 16) << true << QString();
    QTest::newRow("one past the right edge") << QRect(1, 0, 16, 4) << true
                                             << "Rectangle out of the framebuffer bounds (1,0 16x4)";
    QTest::newRow("one past the bottom") << QRect(0, 13, 4, 4) << true
                                         << "Rectangle out of the framebuffer bounds (0,13 4x4)";
    QTest::newRow("x + width wraps at 16 bits") << QRect(65535, 0, 2, 2) << true
                                                << "Rectangle out of the framebuffer bounds (65535,0 2x2)";
    QTest::newRow("no memory") << QRect(0, 0, 4, 4) << false << "No framebuffer memory";
}

void TestRfbFrameBuffer::rectanglesCheckedAgainstTheFramebuffer()
{
    QFETCH(QRect, rect);
    QFETCH(bool, withMemory);
    QFETCH(QString, refusal);
    const RfbRect r = RfbRect::fromGeometry(quint16(rect.x()), quint16(rect.y()), quint16(rect.width()),
                                            quint16(rect.height()));
    for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
        if (row.kind != RfbEncodingTable::Kind::Pixel)
            continue;
        RfbFrameBuffer fb;
        QVERIFY(fb.reinit(16, 16, defaultPixelFormat));
        RfbDecoderTable table(&fb);
        table.createDecoders();
        QVERIFY(!table.initAll(defaultPixelFormat).has_value());
        if (!withMemory)
            QVERIFY(!fb.reinit(0, 0, defaultPixelFormat));
        const RfbDecoderTable::Entry &entry = *table.find(row.encoding);
        // Only encodings whose row says Outside::Refused refuse a rectangle. The others clip it
        // and then wait for a payload, which is why they return NeedMore.
        const bool refused = !refusal.isEmpty() && row.outside == RfbEncodingTable::Outside::Refused;
        QCOMPARE(table.accepts(entry, r), !refused);
        // A payload that no decoder takes for a whole rectangle: it never gets that far.
        RfbInputBuffer buffer;
        buffer.append(TightStreamBuilder::header(rect.x(), rect.y(), rect.width(), rect.height(), row.encoding));
        const int result = table.decode(entry, buffer, r);
        if (refused) {
            QCOMPARE(result, int(DecoderInterface::Refused));
            QCOMPARE(table.errorString(), refusal);
            // A refused rectangle consumes nothing, so its header stays in the buffer.
            QCOMPARE(buffer.size(), RfbMessages::kRectHeaderLength);
        } else {
            QCOMPARE(result, int(DecoderInterface::NeedMore));
        }
    }
}

void TestRfbFrameBuffer::failedReallocationLeavesNoStalePointer()
{
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(32, 32, defaultPixelFormat));
    RfbDecoderTable table(&fb);
    table.createDecoders();
    QVERIFY(!table.initAll(defaultPixelFormat).has_value());
    // The engine's re-allocation fails; it does not re-initialise the decoders.
    QVERIFY(!fb.reinit(70000, 10, defaultPixelFormat));

    TightStreamBuilder builder;
    RfbInputBuffer buffer;
    buffer.append(builder.fill(0, 0, 4, 4, 0x123456));
    QCOMPARE(table.decode(*table.find(RfbEncoding::Tight), buffer, RfbRect::fromGeometry(0, 0, 4, 4)),
             int(DecoderInterface::Refused));
    QVERIFY(table.errorString().contains(QLatin1String("No framebuffer memory")));

    buffer.clear();
    // CopyRect completes without framebuffer memory and consumes both its header and its payload,
    // which empties the buffer.
    buffer.append(TightStreamBuilder::header(0, 0, 4, 4, RfbEncoding::CopyRect) + RfbMessages::copyRectPayload(1, 1));
    QCOMPARE(table.decode(*table.find(RfbEncoding::CopyRect), buffer, RfbRect::fromGeometry(0, 0, 4, 4)),
             int(DecoderInterface::Done));
    QVERIFY(buffer.isEmpty());
}

// Every pseudo-encoding the viewer accepts is a bare header; what it does comes from its row.
void TestRfbFrameBuffer::pseudoRectangles_data()
{
    QTest::addColumn<qint32>("encoding");
    QTest::addColumn<int>("buffered");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("resized");
    // Each pixel row and each NeverSent pseudo row is refused with a bare 12-byte header left in
    // place. Each other pseudo row gets one complete case and one case cut a byte short of the
    // header.
    for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
        if (row.kind == RfbEncodingTable::Kind::Pixel) {
            QTest::addRow("%s is no pseudo-encoding", row.name)
                << row.encoding << 12 << int(DecoderInterface::Refused) << 12 << false;
        } else if (row.pseudo == RfbEncodingTable::Pseudo::NeverSent) {
            QTest::addRow("%s is never sent", row.name)
                << row.encoding << 12 << int(DecoderInterface::Refused) << 12 << false;
        } else {
            const bool resizes = row.pseudo == RfbEncodingTable::Pseudo::ResizesDesktop;
            // 15 buffered bytes leave 3 after Done, so the handler consumed only the 12-byte
            // header and none of the bytes behind it.
            QTest::addRow("%s", row.name) << row.encoding << 15 << int(DecoderInterface::Done) << 3 << resizes;
            QTest::addRow("%s incomplete", row.name)
                << row.encoding << 11 << int(DecoderInterface::NeedMore) << 11 << false;
        }
    }
    QTest::newRow("Raw is not a pseudo-encoding") << 0 << 12 << int(DecoderInterface::Refused) << 12 << false;
}

void TestRfbFrameBuffer::pseudoRectangles()
{
    QFETCH(qint32, encoding);
    QFETCH(int, buffered);
    QFETCH(int, result);
    QFETCH(int, left);
    QFETCH(bool, resized);
    // A 640x480 header is followed by 8 zero bytes standing for the next message; buffered decides
    // how much of this stream the buffer sees.
    const QByteArray bytes = TightStreamBuilder::header(0, 0, 640, 480, encoding) + QByteArray(8, '\0');
    RfbInputBuffer buffer;
    buffer.append(bytes.left(buffered));
    QSize applied;
    RfbRectHeader header;
    RfbMessages::parseRectHeader(RfbMessages::bytes(bytes), bytes.size(), header);
    // The callback records the size it is given, so applied stays invalid unless the row resizes
    // the desktop.
    QCOMPARE(PseudoDecoder::handle(buffer, header.rect, encoding, [&](int w, int h) { applied = QSize(w, h); }),
             result);
    QCOMPARE(buffer.size(), left);
    QCOMPARE(applied.isValid(), resized);
    if (resized)
        QCOMPARE(applied, QSize(640, 480));
}

void TestRfbFrameBuffer::desktopSizeReinitialises()
{
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(16, 16, defaultPixelFormat));
    RectStreamPlayer player(&fb);
    TightStreamBuilder builder;
    QByteArray stream = builder.fill(0, 0, 16, 16, 0xFF0000);
    // The DesktopSize rectangle sits in the middle of the stream, so the fill after it must see
    // the 40x30 framebuffer.
    stream += TightStreamBuilder::header(0, 0, 40, 30, RfbEncoding::DesktopSize);
    // Outside the old size, inside the new one.
    stream += builder.fill(20, 20, 20, 10, 0x00FF00);
    QVERIFY2(player.feed(stream), qPrintable(player.error()));
    QCOMPARE(player.rectsDone(), 3);
    QCOMPARE(fb.width, 40);
    QCOMPARE(fb.height, 30);
    const auto *px = reinterpret_cast<const quint32 *>(fb.pixels);
    QCOMPARE(px[0], 0u); // new memory starts black
    // Index 29 * 40 + 39 = 1199 is the bottom-right pixel of 40x30, inside the fill spanning x
    // 20..39 and y 20..29.
    QCOMPARE(px[29 * 40 + 39], 0x00FF00u);

    // A size the framebuffer refuses fails the stream in order.
    QVERIFY(!player.feed(TightStreamBuilder::header(0, 0, 0, 30, RfbEncoding::DesktopSize)));
    QVERIFY(!fb.pixels);
}

void TestRfbFrameBuffer::pixelFormatChangeReinitialises()
{
    // The engine's order: re-allocate for the new format, then re-initialise every decoder.
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(16, 8, defaultPixelFormat));
    RfbDecoderTable table(&fb);
    table.createDecoders();
    QVERIFY(!table.initAll(defaultPixelFormat).has_value());
    // The framebuffer is re-allocated at the same size for the one-byte format, and only then are
    // the decoders re-initialised. byteCount then becomes 16 * 8 = 128.
    QVERIFY(fb.reinit(16, 8, pixelFormat256));
    QVERIFY(!table.initAll(pixelFormat256).has_value());
    QCOMPARE(fb.byteCount(), 16 * 8);

    TightStreamBuilder builder(pixelFormat256);
    RfbInputBuffer buffer;
    // The builder encodes the fill in pixelFormat256, so the decoder writes one byte per pixel.
    // The last byte shows how white maps to that format.
    buffer.append(builder.fill(0, 0, 16, 8, 0xFFFFFF));
    QCOMPARE(table.decode(*table.find(RfbEncoding::Tight), buffer, RfbRect::fromGeometry(0, 0, 16, 8)),
             int(DecoderInterface::Done));
    QCOMPARE(int(fb.pixels[16 * 8 - 1]), 0xFF); // 7 | 7 << 3 | 3 << 6
}

OSPRAY_TEST_GUILESS_MAIN(TestRfbFrameBuffer)
#include "tst_rfbframebuffer.moc"
