/*
 * Tests the Tight rectangle decoder. Each test builds byte streams with TightStreamBuilder, or
 * writes them by hand, and feeds them through a RectStreamPlayer, a bare TightDecoder or the
 * C-style tight context. It then checks the framebuffer against the builder's own colour
 * conversion or against libjpeg's decode of the same data. A builder keeps its deflate streams
 * going from one rectangle to the next, so a stream it produced only decodes when played from its
 * first rectangle into one fresh decoder, which is what play() provides. Most slots are
 * data-driven: the matching _data slot adds rows and the slot runs once per row, reading the
 * columns with QFETCH.
 */
#include "TestMain.h"

#include "JpegReference.h"
#include "RectStreamPlayer.h"
#include "TightStreamBuilder.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"
#include "rfb/TightDecoder.h"
#include "rfb/TightRectLayout.h"
#include "rfb/RfbWire.h"

#include <QRandomGenerator>

#include <cmath>
#include <cstring>
#include <memory>

#include <jpeglib.h>

using namespace SkvViewer;

// Registers RfbPixelFormat with Qt's meta-type system, which QTest::addColumn and QFETCH need for
// the format columns of serverPixelsAreBigEndian and changedPixelIsReported.
Q_DECLARE_METATYPE(RfbPixelFormat)

namespace {

// A smooth picture with some texture, JPEG- and gradient-friendly.
QVector<quint32> photoImage(int w, int h)
{
    // Holds w*h packed colours in row-major order, so pixel x,y sits at y*w+x, the same layout
    // areaEquals and the builder calls read.
    QVector<quint32> px(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Red is 128 plus a sine-cosine product scaled by 100, so it stays within 28..228
            // before qBound. For example, at x=0 it is 128 in every row because sin(0) is 0.
            const int r = int(128 + 100 * std::sin(x * 0.05) * std::cos(y * 0.03));
            // Green ramps from 0 to 255 across the width. std::max(1, w - 1) keeps the divisor
            // nonzero for one-pixel-wide images such as the 1x50 gradient and the 1x1 JPEG rows,
            // where green is then always 0.
            const int g = (x * 255) / std::max(1, w - 1);
            // Because / and * bind tighter than ^, blue is the vertical ramp with bit 4 flipped in
            // every other band of eight columns. At y=h-1 and x=8 it is 255 ^ 16 = 239.
            const int b = (y * 255) / std::max(1, h - 1) ^ ((x / 8) & 1) * 16;
            // Red goes into bits 16..23, green into 8..15 and blue into 0..7: the 0xRRGGBB form
            // the builder calls convert.
            px[y * w + x] = quint32(qBound(0, r, 255)) << 16 | quint32(g) << 8 | quint32(qBound(0, b, 255));
        }
    }
    return px;
}

// Compares the framebuffer area with the expected colours converted by the builder's format.
bool areaEquals(const RfbFrameBuffer &fb, const TightStreamBuilder &builder, int x0, int y0, int w, int h,
                const QVector<quint32> &rgb, QString *where)
{
    // Walks the area row by row and returns at the first mismatch, so *where names only the first
    // bad pixel. The caller must pass a non-null where.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // rgb is indexed with the area's own width, so it must hold exactly w*h colours in
            // row-major order. framebufferPixel maps each 0xRRGGBB through the builder's pixel
            // format.
            const quint32 expected = builder.framebufferPixel(rgb.at(y * w + x));
            const quint32 got = fb.pixelAt(x0 + x, y0 + y);
            if (got != expected) {
                *where = QStringLiteral("pixel %1,%2: got %3 expected %4")
                             .arg(x0 + x)
                             .arg(y0 + y)
                             .arg(got, 0, 16)
                             .arg(expected, 0, 16);
                return false;
            }
        }
    }
    // Also true when w or h is 0, since then no pixel is compared.
    return true;
}

// A snapshot of one play() call: the flags and counters are copied once, right after the feed, and
// do not follow later use of player.
struct DecodeOutcome
{
    // Kept alive with the outcome: destroying the decoders releases the framebuffer.
    std::shared_ptr<RectStreamPlayer> player;
    bool failed = false;
    QString error;
    // Number of rectangles the player finished; the tests compare it with the rectangles put into
    // the stream.
    int rectsDone = 0;
    // What the player still holds after the feed. The tests expect 0 after a complete stream, more
    // than 0 while the decoder waits, and one rectangle header's length when a bare header trails
    // the stream.
    int pending = 0;
};

// Plays a whole stream in a single feed through a new RectStreamPlayer bound to fb. Every call
// therefore starts with fresh decoder state, including fresh deflate streams.
DecodeOutcome play(RfbFrameBuffer &fb, const QByteArray &stream)
{
    auto player = std::make_shared<RectStreamPlayer>(&fb);
    player->feed(stream);
    // The value returned by feed is not kept; success is read from failed() and error(), with the
    // counters taken right after.
    return { player, player->failed(), player->error(), player->rectsDone(), player->pending() };
}

// libjpeg's own decode of a block to RGB, as the reference.
QByteArray referenceJpeg(const QByteArray &jpeg, int *w, int *h)
{
    // libjpeg keeps its whole decoding state in cinfo. jerr supplies the standard error handler,
    // whose default on a fatal error ends the process, so the function is only given JPEGs the
    // builder encoded.
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    // libjpeg reads straight from the array's memory, so jpeg must stay alive until the
    // decompressor is destroyed.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(jpeg.constData()), jpeg.size());
    jpeg_read_header(&cinfo, TRUE);
    // Setting JCS_RGB after the header is read makes libjpeg output three bytes per pixel whatever
    // colour space the file stores.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    *w = int(cinfo.output_width);
    *h = int(cinfo.output_height);
    // The buffer is sized from libjpeg's output dimensions, which referenceJpeg's callers compare
    // with the sizes they encoded.
    QByteArray out(*w * *h * 3, '\0');
    while (cinfo.output_scanline < cinfo.output_height) {
        // Points at the row numbered output_scanline; each jpeg_read_scanlines call fills that row
        // and advances output_scanline, which ends the loop.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(out.data()) + cinfo.output_scanline * *w * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Finishing, then destroying, releases libjpeg's memory; out already holds every row.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return out;
}

// The row writers, each with the groups of pixels it compares at once.
enum class Writer {
    Fill, // the first row pixel by pixel, the rows below as a whole against it
    Copy, // pixel by pixel, or a row as a whole (one-byte pixels)
    TwoColours, // bytes of eight one-bit indices, four pixels a half, then a tail
    ManyColours, // pixel by pixel
    Gradient, // the first pixel of a row, then the others
};

// Every kind of rectangle, twice per stream, with resets in the middle.
QByteArray mixedStream(TightStreamBuilder &b)
{
    // Each builder call appends one rectangle's header and payload. Since the builder keeps its
    // deflate streams across calls, the order of these lines is the order the decoder must see
    // them in.
    QByteArray s;
    s += b.fill(0, 0, 96, 64, 0x204060);
    // A 2x1 copy is six bytes of three-byte pixels, under the twelve-byte threshold, so it is sent
    // raw, as copyFilter checks.
    s += b.copy(0, 0, 2, 1, TightStreamBuilder::noise(2, 1, 1));
    s += b.copy(4, 4, 40, 20, TightStreamBuilder::noise(40, 20, 2), 0);
    // Three colours, so the palette rectangles below use one byte per index.
    QVector<quint32> pal { 0x000000, 0xFFFFFF, 0xFF0000 };
    QByteArray idx(30 * 10, '\0');
    for (int i = 0; i < idx.size(); ++i)
        idx[i] = char(i % 3);
    // Indices cycle through 0, 1 and 2 over the 30x10 area, on stream 1.
    s += b.palette(50, 2, 30, 10, pal, idx, 1);
    // Two colours with every index 1, so each pixel takes the second entry.
    s += b.palette(50, 20, 13, 7, { 0x111111, 0xEEEEEE }, QByteArray(13 * 7, '\1'), 1);
    s += b.gradient(0, 30, 48, 30, photoImage(48, 30), 2);
    s += b.jpeg(48, 30, 48, 32, photoImage(48, 32), 85);
    // A CopyRect rectangle between the Tight ones copies a 20x10 area from 4,4 to 60,0. Tight's
    // deflate state has to carry across it.
    s += TightStreamBuilder::header(60, 0, 20, 10, RfbEncoding::CopyRect) + RfbMessages::copyRectPayload(4, 4);
    // Reset bit 0x1 restarts stream 0 in the middle of the stream, on both the builder's side and
    // the decoder's side.
    s += b.copy(10, 10, 30, 30, TightStreamBuilder::noise(30, 30, 3), 0, 0x1);
    // The first 256 of the 300 indices cover the 16x16 area; reset bit 0x2 restarts stream 1.
    s += b.palette(0, 0, 16, 16, pal, idx.left(256), 1, 0x2);
    s += b.gradient(60, 40, 20, 20, photoImage(20, 20), 3, 0x8);
    // A pointer-position pseudo-rectangle: zero size and no payload.
    s += TightStreamBuilder::header(0, 0, 0, 0, RfbEncoding::PointerPos);
    // Reset bits 0xF on a fill restart all four streams at once, the same control nibble as
    // fill_data's 0x8F row.
    s += b.fill(90, 60, 6, 4, 0xABCDEF, 0xF);
    s += b.copy(0, 50, 96, 14, photoImage(96, 14), 3);
    return s;
}

} // namespace

// QtTest runs each private slot as a test function. A slot whose name ends in _data supplies the
// rows that its namesake runs once for, and initTestCase runs once before all of them.
class TestTightDecoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void fill_data();
    void fill();
    void copyFilter_data();
    void copyFilter();
    void palette_data();
    void palette();
    void paletteBitsHandMade();
    void gradientFormula_data();
    void gradientFormula();
    void gradientRoundTrip();
    void jpegMatchesLibjpeg_data();
    void jpegMatchesLibjpeg();
    void jpegExact_data();
    void jpegExact();
    void splitAnywhere_data();
    void splitAnywhere();
    void malformed_data();
    void malformed();
    void badJpegThenGoodJpeg();
    void brokenStreamNeedsReset();
    void compactLengthForms();
    void contextRefusesBadFramebuffer_data();
    void contextRefusesBadFramebuffer();
    void serverPixelsAreBigEndian_data();
    void serverPixelsAreBigEndian();
    void layoutMatchesDecoder_data();
    void layoutMatchesDecoder();
    void changedPixelIsReported_data();
    void changedPixelIsReported();
};

void TestTightDecoder::initTestCase()
{
    // Turns off warning-level messages of the rfb.decode logging category for the whole run, so
    // the refusals the malformed rows provoke do not print warnings.
    QLoggingCategory::setFilterRules(QStringLiteral("rfb.decode.warning=false"));
}

void TestTightDecoder::fill_data()
{
    // Each payload is a control byte followed by one pixel in its wire size: three bytes in the
    // default format, one byte at 256 colours.
    QTest::addColumn<bool>("smallFormat");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<quint32>("expected");
    // Control byte 0x80 selects a fill; 112233 is the colour, read back as 0x00112233.
    QTest::newRow("0x80 112233") << false << QByteArray::fromHex("80112233") << 0x00112233u;
    QTest::newRow("0x8F resets and fills") << false << QByteArray::fromHex("8FFF0000") << 0x00FF0000u;
    // In the 256-colour format the single byte C7 is the pixel value itself.
    QTest::newRow("256 colours") << true << QByteArray::fromHex("80C7") << 0xC7u;
}

void TestTightDecoder::fill()
{
    QFETCH(bool, smallFormat);
    QFETCH(QByteArray, payload);
    QFETCH(quint32, expected);
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(20, 10, smallFormat ? pixelFormat256 : defaultPixelFormat));
    TightStreamBuilder b(fb.pixelFormat);
    // A stream in use first, so that 0x8F has something to reset.
    QByteArray stream = b.copy(0, 0, 20, 10, TightStreamBuilder::noise(20, 10, 7), 0);
    // A 5x4 rectangle at 2,3, so the filled area is x 2..6 and y 3..6, exactly what the loops
    // check.
    stream += TightStreamBuilder::header(2, 3, 5, 4) + payload;
    const DecodeOutcome outcome = play(fb, stream);
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    // Two rectangles: the noise copy and the fill.
    QCOMPARE(outcome.rectsDone, 2);
    for (int y = 3; y < 7; ++y)
        for (int x = 2; x < 7; ++x)
            QCOMPARE(fb.pixelAt(x, y), expected);
    // At least one pixel just left or right of the rectangle must differ from the fill colour,
    // showing the fill stopped at its edges. Either neighbour could match by chance, hence the ||.
    QVERIFY(fb.pixelAt(1, 3) != expected || fb.pixelAt(7, 3) != expected);
}

void TestTightDecoder::copyFilter_data()
{
    QTest::addColumn<bool>("smallFormat");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("explicitFilter");
    // 2x1 of three-byte pixels is 6 bytes, under the 12-byte threshold, so it is sent raw; 4x1 is
    // 12 bytes, enough to be compressed.
    QTest::newRow("2x1 three-byte pixels, not compressed") << false << QSize(2, 1) << false;
    QTest::newRow("3x1 three-byte pixels, compressed") << false << QSize(4, 1) << false;
    QTest::newRow("64x40 noise") << false << QSize(64, 40) << false;
    QTest::newRow("64x40 explicit filter id") << false << QSize(64, 40) << true;
    QTest::newRow("large, several chunks") << false << QSize(300, 200) << false;
    // At 256 colours a pixel is one byte: 11 pixels stay raw, while 33x17 compresses.
    QTest::newRow("256 colours, 11 bytes") << true << QSize(11, 1) << false;
    QTest::newRow("256 colours, 33x17") << true << QSize(33, 17) << false;
}

void TestTightDecoder::copyFilter()
{
    QFETCH(bool, smallFormat);
    QFETCH(QSize, size);
    QFETCH(bool, explicitFilter);
    RfbFrameBuffer fb;
    // The framebuffer is 3 columns wider and 2 rows taller than the rectangle, so the rectangle at
    // 3,2 reaches exactly to the right and bottom edges.
    QVERIFY(fb.reinit(size.width() + 3, size.height() + 2, smallFormat ? pixelFormat256 : defaultPixelFormat));
    TightStreamBuilder b(fb.pixelFormat);
    const QVector<quint32> image = TightStreamBuilder::noise(size.width(), size.height(), 11);
    // The copy goes on stream 2 without reset bits. explicitFilter makes the builder write the
    // copy filter's ID rather than leave it out.
    const QByteArray stream = b.copy(3, 2, size.width(), size.height(), image, 2, 0, explicitFilter);
    if (size == QSize(2, 1))
        QCOMPARE(stream.size(), 12 + 1 + 6); // raw, no compact length
    const DecodeOutcome outcome = play(fb, stream);
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    // No bytes may be left over once the rectangle is decoded.
    QCOMPARE(outcome.pending, 0);
    QString where;
    QVERIFY2(areaEquals(fb, b, 3, 2, size.width(), size.height(), image, &where), qPrintable(where));
    // Pixel 0,0 lies outside the rectangle and must keep the zero it had after reinit.
    QCOMPARE(fb.pixelAt(0, 0), 0u);
}

void TestTightDecoder::palette_data()
{
    QTest::addColumn<bool>("smallFormat");
    QTest::addColumn<int>("colours");
    QTest::addColumn<QSize>("size");
    // One colour; two colours send one bit per index. Widths 10, 7 and 61 are not multiples of 8,
    // so each row ends in padding bits; 64 fills whole bytes.
    QTest::newRow("1 colour") << false << 1 << QSize(10, 3);
    QTest::newRow("2 colours, 10 wide") << false << 2 << QSize(10, 4);
    QTest::newRow("2 colours, 64x32") << false << 2 << QSize(64, 32);
    QTest::newRow("2 colours, 7 wide") << false << 2 << QSize(7, 6);
    QTest::newRow("2 colours, 61 wide") << false << 2 << QSize(61, 7);
    // From three colours upward each index is a byte; 11x1 at 256 colours is 11 bytes, under the
    // threshold, so sent raw.
    QTest::newRow("3 colours") << false << 3 << QSize(17, 9);
    QTest::newRow("256 colours") << false << 256 << QSize(64, 48);
    QTest::newRow("256 colours, tiny raw") << false << 256 << QSize(11, 1);
    QTest::newRow("8 bpp, 2 colours") << true << 2 << QSize(33, 5);
    QTest::newRow("8 bpp, 256 colours") << true << 256 << QSize(40, 20);
}

void TestTightDecoder::palette()
{
    QFETCH(bool, smallFormat);
    QFETCH(int, colours);
    QFETCH(QSize, size);
    RfbFrameBuffer fb;
    // 80x100 holds both rectangles of every row: the widest is 64 + 1 columns, and two stacked
    // 48-row rectangles starting at y=1 end at row 96.
    QVERIFY(fb.reinit(80, 100, smallFormat ? pixelFormat256 : defaultPixelFormat));
    TightStreamBuilder b(fb.pixelFormat);
    QVector<quint32> pal;
    for (int i = 0; i < colours; ++i)
        pal << ((quint32(i) * 0x9E3779B1u) & 0xFFFFFF);
    const int w = size.width(), h = size.height();
    QByteArray indices(w * h, '\0');
    QVector<quint32> expected(w * h);
    // Seeding with the colour count makes each row's indices reproducible; bounded(colours) keeps
    // every index inside the palette.
    QRandomGenerator rng(colours);
    for (int i = 0; i < w * h; ++i) {
        indices[i] = char(rng.bounded(colours));
        // The uchar cast reads indices 128..255 as such rather than as negative chars.
        expected[i] = pal.at(uchar(indices.at(i)));
    }
    // Both palette rectangles go on stream 1 and are played in one stream.
    QByteArray stream = b.palette(1, 1, w, h, pal, indices, 1);
    // The palette persists only per rectangle; a second one on the same stream.
    stream += b.palette(1, 1 + h, w, h, pal, indices, 1);
    const DecodeOutcome outcome = play(fb, stream);
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    QCOMPARE(outcome.rectsDone, 2);
    QString where;
    QVERIFY2(areaEquals(fb, b, 1, 1, w, h, expected, &where), qPrintable(where));
    QVERIFY2(areaEquals(fb, b, 1, 1 + h, w, h, expected, &where), qPrintable(where));
}

void TestTightDecoder::paletteBitsHandMade()
{
    // 10x1, 2 colours: 2 bytes per row; bits 1 0 ... select entry 1, then 0.
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(10, 1, defaultPixelFormat));
    // After the header: control 0x40, filter 01 (palette), 01 for two colours, entries 0000FF
    // (blue) and FF0000 (red), then indices A0 C0. A0 is 1010 0000, giving red, blue, red, blue
    // and four blues. C0 is 1100 0000, giving red, red for pixels 8 and 9, with six padding bits.
    // That is 11 bytes, so nothing is compressed.
    const QByteArray stream = TightStreamBuilder::header(0, 0, 10, 1)
        + QByteArray::fromHex("40" "01" "01" "0000FF" "FF0000" "A0C0");
    const DecodeOutcome outcome = play(fb, stream);
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    const quint32 blue = 0x0000FF, red = 0xFF0000;
    const quint32 expected[10] = { red, blue, red, blue, blue, blue, blue, blue, red, red };
    for (int x = 0; x < 10; ++x)
        QCOMPARE(fb.pixelAt(x, 0), expected[x]);
}

void TestTightDecoder::gradientFormula_data()
{
    QTest::addColumn<QSize>("size");
    // Three bytes of residual per pixel, in red, green, blue order.
    QTest::addColumn<QByteArray>("residuals");
    // Traced values: in the 3x1 row, 0A141E is taken as is, 0A141E + 050505 = 0F1923, and red 0F +
    // FA = 109 wraps to 09, giving 091923. In the 1x3 row, C8 + 64 wraps to 2C, then 2C0A00 +
    // 000AFF = 2C14FF. Each channel is added separately, modulo 256.
    QTest::addColumn<QVector<quint32>>("expected");
    // One row: the first pixel is predicted from above (0), then from the left.
    QTest::newRow("3x1") << QSize(3, 1) << QByteArray::fromHex("0A141E" "050505" "FA0000")
                         << QVector<quint32> { 0x0A141E, 0x0F1923, 0x091923 };
    // One column: every pixel is predicted from the one above.
    QTest::newRow("1x3") << QSize(1, 3) << QByteArray::fromHex("C80A00" "640000" "000AFF")
                         << QVector<quint32> { 0xC80A00, 0x2C0A00, 0x2C14FF };
}

void TestTightDecoder::gradientFormula()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, residuals);
    QFETCH(QVector<quint32>, expected);
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(4, 4, defaultPixelFormat));
    // 9 bytes: below the compression threshold, sent as they are.
    const QByteArray stream = TightStreamBuilder::header(1, 1, size.width(), size.height())
        + QByteArray::fromHex("4002") + residuals;
    const DecodeOutcome outcome = play(fb, stream);
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(fb.pixelAt(1 + i % size.width(), 1 + i / size.width()), expected.at(i));
}

void TestTightDecoder::gradientRoundTrip()
{
    // Lossless: the builder's residuals decode back to the picture, across chunk borders.
    for (QSize size : { QSize(48, 30), QSize(700, 120), QSize(1, 50) }) {
        RfbFrameBuffer fb;
        // A two-pixel margin around each size; the rectangle sits at 2,2.
        QVERIFY(fb.reinit(size.width() + 2, size.height() + 2, defaultPixelFormat));
        TightStreamBuilder b;
        const QVector<quint32> image = photoImage(size.width(), size.height());
        // Residuals go on stream 2; the 700x120 image gives more residual data than the other
        // sizes.
        const DecodeOutcome outcome = play(fb, b.gradient(2, 2, size.width(), size.height(), image, 2));
        QVERIFY2(!outcome.failed, qPrintable(outcome.error));
        QString where;
        QVERIFY2(areaEquals(fb, b, 2, 2, size.width(), size.height(), image, &where), qPrintable(where));
    }
}

void TestTightDecoder::jpegMatchesLibjpeg_data()
{
    QTest::addColumn<bool>("smallFormat");
    QTest::addColumn<int>("quality");
    QTest::newRow("default format, quality 90") << false << 90;
    QTest::newRow("default format, quality 30") << false << 30;
    QTest::newRow("256 colours") << true << 80;
}

void TestTightDecoder::jpegMatchesLibjpeg()
{
    QFETCH(bool, smallFormat);
    QFETCH(int, quality);
    const int w = 120, h = 72;
    RfbFrameBuffer fb;
    // An eight-pixel margin on the top and left; the rectangle sits at 8,8.
    QVERIFY(fb.reinit(w + 8, h + 8, smallFormat ? pixelFormat256 : defaultPixelFormat));
    TightStreamBuilder b(fb.pixelFormat);
    const QVector<quint32> image = photoImage(w, h);
    const QByteArray jpeg = TightStreamBuilder::encodeJpeg(w, h, image, quality);
    // Control byte 0x90 marks a JPEG rectangle, followed by the JPEG's size as a compact length
    // and then the JPEG itself.
    const QByteArray stream = TightStreamBuilder::header(8, 8, w, h) + char(0x90)
        + TightStreamBuilder::compactLength(jpeg.size()) + jpeg;
    const DecodeOutcome outcome = play(fb, stream);
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));

    int rw = 0, rh = 0;
    const QByteArray rgb = referenceJpeg(jpeg, &rw, &rh);
    // The reference decode must produce the size that was encoded before pixels are compared.
    QCOMPARE(QSize(rw, rh), QSize(w, h));
    const RfbPixelFormat &f = fb.pixelFormat;
    int worst = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const quint32 got = fb.pixelAt(8 + x, 8 + y);
            const uchar *ref = reinterpret_cast<const uchar *>(rgb.constData()) + (y * w + x) * 3;
            // Each channel is cut out of the framebuffer pixel with the format's shift and mask
            // and paired with its maximum, so the same loop covers the default and the 256-colour
            // format.
            const int channels[3][2] = { { int((got >> f.redShift) & quint32(f.redMax)), f.redMax },
                                         { int((got >> f.greenShift) & quint32(f.greenMax)), f.greenMax },
                                         { int((got >> f.blueShift) & quint32(f.blueMax)), f.blueMax } };
            for (int c = 0; c < 3; ++c) {
                // Scales the reference byte to the channel's range with rounding. For example, 200
                // at maximum 7 gives (1400 + 127) / 255 = 5; at maximum 255 the byte is unchanged.
                const int expected = (ref[c] * channels[c][1] + 127) / 255;
                // worst keeps the largest difference over every pixel and channel. Up to one step
                // is allowed, so conversions that round differently from this formula still pass.
                worst = std::max(worst, std::abs(channels[c][0] - expected));
            }
        }
    }
    QVERIFY2(worst <= 1, qPrintable(QStringLiteral("largest channel difference %1").arg(worst)));
}

// Tight servers send their higher qualities with chroma at full resolution,
// which is read as raw samples and converted here; the others go through
// libjpeg's scan lines, small images from a padded copy. Each is decoded to
// exactly what libjpeg's own output gives, whatever its sampling and its
// width (a narrow strip, rows shorter and longer than a block row) and in
// every output form, a truncated image and one too large for the padded
// copy included, and nothing outside it is written.
void TestTightDecoder::jpegExact_data()
{
    using Chroma = TightStreamBuilder::JpegChroma;
    // JpegChroma values are stored as ints so they fit a plain column and are cast back in
    // jpegExact.
    QTest::addColumn<int>("chroma");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("format"); // 0 red high, 1 red low, 2 256 colours
    QTest::addColumn<int>("quality");
    QTest::addColumn<double>("keep"); // the part of the JPEG sent
    // Selects the YCbCr test pattern instead of the photo with noise.
    QTest::addColumn<bool>("everyChromaPair");
    const int full = int(Chroma::Full), half = int(Chroma::Half), across = int(Chroma::HalfAcross),
              grey = int(Chroma::None);
    QTest::newRow("4:4:4 strip 3x540") << full << QSize(3, 540) << 0 << 86 << 1.0 << false;
    QTest::newRow("4:4:4 1x1") << full << QSize(1, 1) << 0 << 86 << 1.0 << false;
    QTest::newRow("4:4:4 13x9") << full << QSize(13, 9) << 0 << 86 << 1.0 << false;
    QTest::newRow("4:4:4 33x17, rows longer than a block row") << full << QSize(33, 17) << 0 << 86 << 1.0 << false;
    QTest::newRow("4:4:4 200x37") << full << QSize(200, 37) << 0 << 86 << 1.0 << false;
    QTest::newRow("4:4:4 strip 3x540, red low") << full << QSize(3, 540) << 1 << 86 << 1.0 << false;
    QTest::newRow("4:4:4 200x37, red low") << full << QSize(200, 37) << 1 << 86 << 1.0 << false;
    QTest::newRow("4:4:4 strip 5x40, 256 colours") << full << QSize(5, 40) << 2 << 86 << 1.0 << false;
    QTest::newRow("4:4:4 200x37, 256 colours") << full << QSize(200, 37) << 2 << 86 << 1.0 << false;
    // Truncated rows keep only the given fraction of the JPEG's bytes; the decoder must still
    // match libjpeg's output for the same cut data.
    QTest::newRow("4:4:4 truncated 64x48") << full << QSize(64, 48) << 0 << 95 << 0.7 << false;
    QTest::newRow("4:4:4 400x300, larger than the padded copy") << full << QSize(400, 300) << 0 << 100 << 1.0 << false;
    QTest::newRow("4:4:4 truncated 400x300") << full << QSize(400, 300) << 1 << 100 << 0.6 << false;
    // Every pair of chroma values, over lightness from dark to light: a
    // conversion off by one rounding step for a few pairs is seen.
    QTest::newRow("4:4:4 every chroma pair") << full << QSize(256, 256) << 0 << 100 << 1.0 << true;
    QTest::newRow("4:4:4 every chroma pair, red low") << full << QSize(256, 256) << 1 << 100 << 1.0 << true;
    QTest::newRow("4:2:0 1x1") << half << QSize(1, 1) << 0 << 80 << 1.0 << false;
    QTest::newRow("4:2:0 13x9") << half << QSize(13, 9) << 0 << 80 << 1.0 << false;
    QTest::newRow("4:2:0 strip 3x540, red low") << half << QSize(3, 540) << 1 << 80 << 1.0 << false;
    QTest::newRow("4:2:0 33x17, 256 colours") << half << QSize(33, 17) << 2 << 80 << 1.0 << false;
    QTest::newRow("4:2:0 truncated 64x48") << half << QSize(64, 48) << 0 << 90 << 0.7 << false;
    QTest::newRow("4:2:0 400x300, larger than the padded copy") << half << QSize(400, 300) << 0 << 100 << 1.0 << false;
    QTest::newRow("4:2:2 1x1") << across << QSize(1, 1) << 0 << 80 << 1.0 << false;
    QTest::newRow("4:2:2 17x11") << across << QSize(17, 11) << 1 << 80 << 1.0 << false;
    QTest::newRow("4:2:2 strip 3x540, 256 colours") << across << QSize(3, 540) << 2 << 80 << 1.0 << false;
    QTest::newRow("4:2:2 truncated 64x48") << across << QSize(64, 48) << 0 << 90 << 0.7 << false;
    QTest::newRow("grey 1x1") << grey << QSize(1, 1) << 0 << 80 << 1.0 << false;
    QTest::newRow("grey 13x9, red low") << grey << QSize(13, 9) << 1 << 80 << 1.0 << false;
    QTest::newRow("grey strip 3x540, 256 colours") << grey << QSize(3, 540) << 2 << 80 << 1.0 << false;
    QTest::newRow("grey truncated 64x48") << grey << QSize(64, 48) << 0 << 90 << 0.7 << false;
}

void TestTightDecoder::jpegExact()
{
    QFETCH(int, chroma);
    QFETCH(QSize, size);
    QFETCH(int, format);
    QFETCH(int, quality);
    QFETCH(double, keep);
    QFETCH(bool, everyChromaPair);
    // Format 1 swaps red's and blue's shifts, so the same decoded colours land in the opposite
    // bytes of the pixel.
    RfbPixelFormat pf = defaultPixelFormat;
    if (format == 1)
        std::swap(pf.redShift, pf.blueShift);
    else if (format == 2)
        pf = pixelFormat256;
    const int w = size.width(), h = size.height();
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(w + 8, h + 8, pf));
    // Four bytes per pixel in formats 0 and 1, one in the 256-colour format; the border check
    // masks the fill pattern with it.
    const int bpp = fb.bytesPerPixel();
    // Every framebuffer byte is set to 0x5A before decoding, so any write outside the rectangle
    // shows up as a changed border pixel.
    std::memset(fb.pixels, 0x5A, size_t(fb.width) * fb.height * bpp);
    QByteArray jpeg;
    if (everyChromaPair) {
        // Cb along x, Cr along y, Y in diagonal bands.
        QVector<quint32> ycc(w * h);
        // Y goes in bits 16..23, Cb (x) in 8..15 and Cr (y) in 0..7, so the 256x256 image holds
        // each Cb,Cr pair exactly once. Y is (x+y)/2 plus 64 on alternating 32-pixel squares,
        // masked to a byte.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ycc[y * w + x] = quint32(((x + y) / 2 + 64 * ((x / 32 + y / 32) % 2)) & 0xFF) << 16
                    | quint32(x) << 8 | quint32(y);
        jpeg = TightStreamBuilder::encodeYccJpeg(w, h, ycc, quality);
    } else {
        // Saturated noise among the smooth parts: the conversion clamps.
        QVector<quint32> image = photoImage(w, h);
        const QVector<quint32> noise = TightStreamBuilder::noise(w, h, 9);
        // Every third pixel, counted through the whole image, is replaced by noise with seed 9.
        for (int i = 0; i < image.size(); i += 3)
            image[i] = noise.at(i);
        jpeg = TightStreamBuilder::encodeJpeg(w, h, image, quality, TightStreamBuilder::JpegScans::Baseline,
                                              TightStreamBuilder::JpegChroma(chroma));
    }
    if (keep < 1.0)
        jpeg.truncate(int(jpeg.size() * keep));
    // The rectangle sits at 4,4 in a framebuffer 8 pixels larger each way, so the loops below can
    // visit a one-pixel border at -1 and at w and h.
    const QByteArray stream = TightStreamBuilder::header(4, 4, w, h) + char(0x90)
        + TightStreamBuilder::compactLength(jpeg.size()) + jpeg;
    const DecodeOutcome outcome = play(fb, stream);
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));

    // libjpeg's extended colour spaces put the bytes in the framebuffer's order: BGRX for format 0
    // and RGBX for format 1, four bytes each; plain RGB, three bytes, for 256 colours.
    const J_COLOR_SPACE space = format == 0 ? JCS_EXT_BGRX : format == 1 ? JCS_EXT_RGBX : JCS_RGB;
    const QByteArray reference = JpegReference::decode(jpeg, space, format == 2 ? 3 : 4);
    const uchar *ref = reinterpret_cast<const uchar *>(reference.constData());
    for (int y = -1; y <= h; ++y) {
        for (int x = -1; x <= w; ++x) {
            const quint32 got = fb.pixelAt(4 + x, 4 + y);
            // Outside the rectangle the 0x5A fill must be untouched, masked to one byte in the
            // 8-bit format.
            quint32 expected = 0x5A5A5A5Au & (bpp == 4 ? 0xFFFFFFFFu : 0xFFu);
            if (x >= 0 && y >= 0 && x < w && y < h) {
                // The offset is computed in qint64 before scaling by the bytes per pixel.
                const uchar *p = ref + (qint64(y) * w + x) * (format == 2 ? 3 : 4);
                if (format == 2)
                    expected = quint32((p[0] * pf.redMax + 127) / 255) << pf.redShift
                        | quint32((p[1] * pf.greenMax + 127) / 255) << pf.greenShift
                        | quint32((p[2] * pf.blueMax + 127) / 255) << pf.blueShift;
                else
                    std::memcpy(&expected, p, 4); // libjpeg's bytes as the framebuffer holds them
            }
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: got %3 expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(got, 0, 16)
                                     .arg(expected, 0, 16)));
        }
    }
}

void TestTightDecoder::splitAnywhere_data()
{
    QTest::addColumn<bool>("smallFormat");
    QTest::newRow("default format") << false;
    QTest::newRow("256 colours") << true;
}

void TestTightDecoder::splitAnywhere()
{
    QFETCH(bool, smallFormat);
    const RfbPixelFormat format = smallFormat ? pixelFormat256 : defaultPixelFormat;
    TightStreamBuilder b(format);
    QByteArray stream;
    if (!smallFormat) {
        // The full stream with every kind of rectangle, streams reset in the middle and a CopyRect
        // between Tight rectangles.
        stream = mixedStream(b);
    } else {
        // No gradient at 8 bits per pixel: rebuild without it.
        TightStreamBuilder b8(format);
        stream = b8.fill(0, 0, 96, 64, 0x204060);
        stream += b8.copy(4, 4, 40, 20, TightStreamBuilder::noise(40, 20, 2), 0);
        // An 8-bit palette: every index is 2, picking the third entry.
        stream += b8.palette(50, 2, 30, 10, { 1, 0xFFFFFF, 0xFF }, QByteArray(300, '\2'), 1);
        stream += b8.jpeg(48, 30, 48, 32, photoImage(48, 32), 85);
        stream += b8.copy(10, 10, 30, 30, TightStreamBuilder::noise(30, 30, 3), 0, 0x1);
        stream += TightStreamBuilder::header(60, 0, 20, 10, RfbEncoding::CopyRect) + RfbMessages::copyRectPayload(4, 4);
    }

    RfbFrameBuffer whole;
    QVERIFY(whole.reinit(96, 64, format));
    // One feed of the whole stream gives the reference framebuffer and rectangle count that every
    // split must reproduce.
    const DecodeOutcome reference = play(whole, stream);
    QVERIFY2(!reference.failed, qPrintable(reference.error));
    QCOMPARE(reference.pending, 0);
    // The whole framebuffer is copied as bytes, so the comparison covers every pixel, inside and
    // outside the rectangles.
    const QByteArray expected(reinterpret_cast<const char *>(whole.pixels), int(whole.byteCount()));

    // Feeds the pieces in order to a fresh player. Every feed must succeed, the pieces must add up
    // to the whole stream, and the rectangle count and every framebuffer byte must equal the
    // reference.
    auto check = [&](const QVector<int> &pieces, const char *name) {
        RfbFrameBuffer fb;
        QVERIFY(fb.reinit(96, 64, format));
        RectStreamPlayer player(&fb);
        int offset = 0;
        for (int piece : pieces) {
            QVERIFY2(player.feed(stream.mid(offset, piece)), qPrintable(player.error()));
            offset += piece;
        }
        QCOMPARE(offset, stream.size());
        QCOMPARE(player.rectsDone(), reference.rectsDone);
        QVERIFY2(QByteArray(reinterpret_cast<const char *>(fb.pixels), int(fb.byteCount())) == expected, name);
    };
    // A piece list of all ones, the stream's size long.
    check(QVector<int>(stream.size(), 1), "byte by byte");
    for (quint32 seed : { 1u, 2u, 3u }) {
        QRandomGenerator rng(seed);
        QVector<int> pieces;
        for (int left = stream.size(); left > 0;) {
            // Pieces of 1 to 700 bytes, since bounded(700) yields 0..699; the last piece is
            // clipped to what is left.
            const int piece = std::min(left, 1 + int(rng.bounded(700)));
            pieces << piece;
            left -= piece;
        }
        check(pieces, "random pieces");
    }
}

void TestTightDecoder::malformed_data()
{
    QTest::addColumn<bool>("smallFormat");
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("error");
    // The decoder's result codes as ints, so they fit the column; malformed() switches on them.
    const int refused = DecoderInterface::Refused, more = DecoderInterface::NeedMore, done = DecoderInterface::Done;
    using B = TightStreamBuilder;
    // An 8x8 rectangle header at 0,0 that most rows build on.
    const QByteArray h8 = B::header(0, 0, 8, 8);

    QTest::newRow("control byte 0xA0") << false << h8 + QByteArray::fromHex("A0") << refused
                                       << "Invalid sub-encoding in Tight-encoded data";
    QTest::newRow("control byte 0xFF") << false << h8 + QByteArray::fromHex("FF") << refused << "Invalid sub-encoding";
    // Control 0x40 announces a filter ID; 03 is past the three the rows elsewhere use.
    QTest::newRow("filter id 3") << false << h8 + QByteArray::fromHex("4003") << refused << "Unrecognized filter ID";
    QTest::newRow("gradient at 8 bpp") << true << h8 + QByteArray::fromHex("4002") << refused
                                       << "Gradient filter at 8 bits per pixel";
    // 11x1 with three colours: 11 one-byte indices, sent raw. The fourth index, 03, is beyond
    // entries 0..2.
    QTest::newRow("palette index beyond 3 colours")
        << false << B::header(0, 0, 11, 1) + QByteArray::fromHex("4001" "02" "000000" "111111" "222222")
               + QByteArray::fromHex("0001020301020001020100")
        << refused << "beyond the palette";
    // With one colour each pixel takes one bit. 0x20 is 0010 0000, which sets the third pixel's
    // bit and so selects a nonexistent entry 1.
    QTest::newRow("palette of 1 colour with a set bit")
        << false << B::header(0, 0, 3, 1) + QByteArray::fromHex("4001" "00" "ABCDEF" "20") << refused
        << "beyond the palette";
    // 0x1F is 0001 1111: only bits after the third pixel are set, and those are row padding.
    QTest::newRow("palette of 1 colour, padding bits ignored")
        << false << B::header(0, 0, 3, 1) + QByteArray::fromHex("4001" "00" "ABCDEF" "1F") << done << "";
    QTest::newRow("compact length 0 (zlib)") << false << h8 + QByteArray::fromHex("00" "00") << refused
                                             << "Compact length 0";
    QTest::newRow("compact length 0 (JPEG)") << false << h8 + QByteArray::fromHex("90" "00") << refused
                                             << "Compact length 0";
    // FF FF FF reads as 0x7F + 0x7F·128 + 0xFF·16384 = 4194303 = 0x3FFFFF. For deflated data it is
    // refused as beyond the bound, while the JPEG row below only waits for more bytes.
    QTest::newRow("compact length 0x3FFFFF (zlib)") << false << h8 + QByteArray::fromHex("00" "FFFFFF") << refused
                                                    << "beyond the bound";
    QTest::newRow("compact length 0x3FFFFF (JPEG) waits") << false << h8 + QByteArray::fromHex("90" "FFFFFF") << more << "";
    // 0x80 has its continuation bit set, so the decoder needs another length byte.
    QTest::newRow("compact length truncated") << false << h8 + QByteArray::fromHex("90" "80") << more << "";
    // The framebuffer in malformed() is 64 wide, and 57 + 8 = 65.
    QTest::newRow("rectangle one past the right edge") << false << B::header(57, 0, 8, 8) + QByteArray::fromHex("80000000")
                                                       << refused << "Rectangle out of the framebuffer bounds (57,0 8x8)";
    // 65535 + 2 would be 1 in 16-bit arithmetic, inside the framebuffer, and 65500 + 100 would be
    // 64; both rows expect refusal.
    QTest::newRow("x + w wraps at 16 bits") << false << B::header(65535, 0, 2, 2) + QByteArray::fromHex("80000000")
                                            << refused << "out of the framebuffer bounds";
    QTest::newRow("y + h wraps at 16 bits") << false << B::header(0, 65500, 2, 100) + QByteArray::fromHex("80000000")
                                            << refused << "out of the framebuffer bounds";
    QTest::newRow("zero width") << false << B::header(0, 0, 0, 5) + QByteArray::fromHex("80000000") << refused
                                << "Empty rectangle";
    // A zero-height header has no payload at all and is refused from the header alone.
    QTest::newRow("zero height") << false << B::header(3, 3, 5, 0) << refused << "Empty rectangle";

    {
        TightStreamBuilder b;
        // 192 bytes of one value deflated on stream 0. Sending all but its last 6 bytes leaves
        // inflate short of the 192 an 8x8 rectangle needs.
        const QByteArray good = b.deflateBlock(0, QByteArray(8 * 8 * 3, '\x40'));
        QTest::newRow("inflate output short")
            << false << h8 + QByteArray::fromHex("00") + B::compactLength(good.size() - 6) + good.left(good.size() - 6)
            << refused << "Decompressed data size is less than expected";
    }
    {
        TightStreamBuilder b;
        // 242 bytes deflated where the 8x8 rectangle takes 192.
        const QByteArray longer = b.deflateBlock(0, QByteArray(8 * 8 * 3 + 50, '\x40'));
        QTest::newRow("inflate output longer") << false << h8 + QByteArray::fromHex("00") + B::compactLength(longer.size()) + longer
                                               << refused << "more than expected";
    }
    {
        TightStreamBuilder b;
        // A complete deflate block followed by four extra bytes that the compact length still
        // includes.
        const QByteArray good = b.deflateBlock(0, QByteArray(8 * 8 * 3, '\x40')) + QByteArray::fromHex("DEADBEEF");
        QTest::newRow("input left over") << false << h8 + QByteArray::fromHex("00") + B::compactLength(good.size()) + good
                                         << refused << "inflate() failed";
    }
    // Compact length 0x10 announces 16 bytes of 0x55, which are not zlib data.
    QTest::newRow("not zlib data") << false << h8 + QByteArray::fromHex("00" "10") + QByteArray(16, '\x55') << refused
                                   << "inflate() failed";
    {
        // An 8x16 JPEG sent for an 8x8 rectangle.
        const QByteArray jpeg = B::encodeJpeg(8, 16, photoImage(8, 16), 80);
        QTest::newRow("JPEG of another size") << false << h8 + QByteArray::fromHex("90") + B::compactLength(jpeg.size()) + jpeg
                                              << refused << "does not match the rectangle 8x8";
        // libjpeg only warns about missing image data; the rectangle decodes.
        const QByteArray square = B::encodeJpeg(8, 8, photoImage(8, 8), 80);
        QTest::newRow("JPEG with its last bytes missing")
            << false << h8 + QByteArray::fromHex("90") + B::compactLength(square.size() - 10) + square.left(square.size() - 10)
            << done << "";
        // Tight's JPEG is baseline: anything else is refused before libjpeg
        // buffers the whole image or runs a pass per scan.
        const auto inScans = [&](B::JpegScans scans) {
            const QByteArray image = B::encodeJpeg(8, 8, photoImage(8, 8), 80, scans);
            return h8 + QByteArray::fromHex("90") + B::compactLength(image.size()) + image;
        };
        QTest::newRow("progressive JPEG") << false << inScans(B::JpegScans::Progressive) << refused
                                          << "JPEG image in more than one scan (progressive) refused";
        QTest::newRow("JPEG with a scan per component")
            << false << inScans(B::JpegScans::ComponentPerScan) << refused
            << "JPEG image in more than one scan (components in separate scans) refused";
        // The first 100 bytes end inside the JPEG's header.
        QTest::newRow("JPEG cut inside its header")
            << false << h8 + QByteArray::fromHex("90") + B::compactLength(100) + square.left(100) << refused
            << "JPEG decoding failed";
    }
    // Each sampling is checked for the same failures as the default one, including in the 8-bit
    // format where smallFormat is true.
    for (const auto chroma : { B::JpegChroma::Full, B::JpegChroma::HalfAcross, B::JpegChroma::None }) {
        // The raw-sample path and the other samplings fail as the usual one does.
        const QString name = chroma == B::JpegChroma::Full ? "full-resolution chroma"
            : chroma == B::JpegChroma::HalfAcross            ? "chroma halved across"
                                                             : "grey";
        const QByteArray image = B::encodeJpeg(8, 8, photoImage(8, 8), 90, B::JpegScans::Baseline, chroma);
        const auto sent = [&](const QByteArray &jpeg) {
            return h8 + QByteArray::fromHex("90") + B::compactLength(jpeg.size()) + jpeg;
        };
        QByteArray noTables = image;
        // Bytes 2 to 41, right after the start marker, become 0xFF, which destroys the tables.
        noTables.replace(2, 40, QByteArray(40, '\xFF'));
        QTest::newRow(qPrintable("JPEG, " + name + ", tables destroyed"))
            << false << sent(noTables) << refused << "JPEG decoding failed";
        QTest::newRow(qPrintable("JPEG, " + name + ", cut inside its header"))
            << true << sent(image.left(100)) << refused << "JPEG decoding failed";
        // Garbled image data only warns: the rectangle decodes to something.
        QByteArray garbled = image;
        // The first FF DA, the start-of-scan marker.
        const int sos = int(image.indexOf("\xFF\xDA"));
        QVERIFY(sos > 0);
        // Skips the marker and its segment, whose big-endian length follows the marker and counts
        // its own two bytes, so scan is the first byte of image data.
        const int scan = sos + 2 + (uchar(image.at(sos + 2)) << 8 | uchar(image.at(sos + 3)));
        // Stops two bytes before the end, leaving the final two bytes intact.
        for (int i = scan; i < image.size() - 2; ++i)
            garbled[i] = char((i * 37) & 0x7F); // no byte that starts a marker
        QTest::newRow(qPrintable("JPEG, " + name + ", image data garbled")) << false << sent(garbled) << done << "";
        QTest::newRow(qPrintable("JPEG, " + name + ", last bytes missing"))
            << true << sent(image.left(image.size() - 10)) << done << "";
        const QByteArray tall = B::encodeJpeg(8, 16, photoImage(8, 16), 90, B::JpegScans::Baseline, chroma);
        QTest::newRow(qPrintable("JPEG, " + name + ", of another size"))
            << false << sent(tall) << refused << "does not match the rectangle 8x8";
    }
    QTest::newRow("JPEG garbage") << false << h8 + QByteArray::fromHex("90" "20") + QByteArray(32, '\x11') << refused
                                  << "JPEG decoding failed";
    {
        TightStreamBuilder b;
        QByteArray s = b.copy(0, 0, 8, 8, TightStreamBuilder::noise(8, 8, 5), 0);
        b.resetStream(0); // the server resets, but the control byte does not say so
        s += b.copy(0, 0, 8, 8, TightStreamBuilder::noise(8, 8, 6), 0);
        // The decoder keeps inflating with the old stream's state, so the new stream's data fails.
        QTest::newRow("stream reset without the reset bit") << false << s << refused << "inflate() failed";
    }
    {
        TightStreamBuilder b;
        QByteArray s = b.copy(0, 0, 8, 8, TightStreamBuilder::noise(8, 8, 5), 0);
        // Reset bit 0x1 restarts stream 0 on both sides, and the third rectangle continues the
        // restarted stream.
        s += b.copy(0, 0, 8, 8, TightStreamBuilder::noise(8, 8, 6), 0, 0x1);
        s += b.copy(0, 0, 8, 8, TightStreamBuilder::noise(8, 8, 7), 0);
        QTest::newRow("reset bit in the middle of a stream") << false << s << done << "";
    }
}

void TestTightDecoder::malformed()
{
    QFETCH(bool, smallFormat);
    QFETCH(QByteArray, stream);
    QFETCH(int, result);
    QFETCH(QString, error);
    RfbFrameBuffer fb;
    // A 64x64 framebuffer, which the bounds rows rely on.
    QVERIFY(fb.reinit(64, 64, smallFormat ? pixelFormat256 : defaultPixelFormat));
    const DecodeOutcome outcome = play(fb, stream);
    switch (result) {
    case DecoderInterface::Refused:
        QVERIFY(outcome.failed);
        // The expected text only needs to be part of the error, so rows can give a prefix or a
        // fragment.
        QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
        break;
    case DecoderInterface::NeedMore:
        QVERIFY2(!outcome.failed, qPrintable(outcome.error));
        // NeedMore leaves bytes pending and is not a failure.
        QVERIFY(outcome.pending > 0);
        break;
    default:
        QVERIFY2(!outcome.failed, qPrintable(outcome.error));
        // Done means the whole stream was taken.
        QCOMPARE(outcome.pending, 0);
        break;
    }
}

void TestTightDecoder::badJpegThenGoodJpeg()
{
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(64, 32, defaultPixelFormat));
    TightDecoder decoder;
    // The decoder is used directly, without a player, so the input buffer can be checked after
    // each call.
    QVERIFY(decoder.init(defaultPixelFormat, &fb));
    const QVector<quint32> image = photoImage(64, 32);
    // A 64x64 JPEG against a 64x32 rectangle.
    QByteArray tall = TightStreamBuilder::encodeJpeg(64, 64, photoImage(64, 64), 80);
    QByteArray corrupt = TightStreamBuilder::encodeJpeg(64, 32, image, 80);
    // Destroyed tables, as in the malformed rows.
    corrupt.replace(2, 40, QByteArray(40, '\xFF')); // tables destroyed
    const QByteArray good = TightStreamBuilder::encodeJpeg(64, 32, image, 80);
    // Each bad JPEG is followed by a good one, which must decode: a refusal must leave nothing
    // behind that spoils the next JPEG.
    for (const QByteArray &bad : { tall, corrupt }) {
        RfbInputBuffer buffer;
        const QByteArray rect = TightStreamBuilder::header(0, 0, 64, 32) + char(0x90)
            + TightStreamBuilder::compactLength(bad.size()) + bad;
        buffer.append(rect);
        QCOMPARE(decoder.decode(buffer, RfbRect::fromGeometry(0, 0, 64, 32)), int(DecoderInterface::Refused));
        // A refused rectangle leaves the buffer exactly as it was; nothing is consumed.
        QCOMPARE(buffer.size(), rect.size());
        QVERIFY(!decoder.errorString().isEmpty());

        // The refused bytes are dropped before the good rectangle is appended.
        buffer.clear();
        buffer.append(TightStreamBuilder::header(0, 0, 64, 32) + char(0x90) + TightStreamBuilder::compactLength(good.size()) + good);
        QCOMPARE(decoder.decode(buffer, RfbRect::fromGeometry(0, 0, 64, 32)), int(DecoderInterface::Done));
        // The good rectangle is consumed completely, header included.
        QVERIFY(buffer.isEmpty());
    }
    int rw = 0, rh = 0;
    const QByteArray rgb = referenceJpeg(good, &rw, &rh);
    // The low byte of the pixel at 5,7 must equal the reference's third byte, its blue, for that
    // pixel.
    QCOMPARE(fb.pixelAt(5, 7) & 0xFF, quint32(uchar(rgb.at((7 * 64 + 5) * 3 + 2))));
}

void TestTightDecoder::brokenStreamNeedsReset()
{
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(16, 16, defaultPixelFormat));
    TightDecoder decoder;
    QVERIFY(decoder.init(defaultPixelFormat, &fb));
    TightStreamBuilder b;
    RfbInputBuffer buffer;
    const RfbRect rect = RfbRect::fromGeometry(0, 0, 16, 16);

    // Noise on stream 1, which starts that stream on both sides.
    buffer.append(b.copy(0, 0, 16, 16, TightStreamBuilder::noise(16, 16, 1), 1));
    QCOMPARE(decoder.decode(buffer, rect), int(DecoderInterface::Done));
    // Corrupt data on stream 1 leaves it out of step with the server.
    QByteArray data = b.deflateBlock(1, QByteArray(16 * 16 * 3, '\x33'));
    data[0] = char(0x07); // a block of the reserved type
    // Control byte 0x10 selects a copy on stream 1, the stream the corrupted block was deflated
    // on.
    buffer.append(TightStreamBuilder::header(0, 0, 16, 16) + char(0x10) + TightStreamBuilder::compactLength(data.size())
                  + data);
    QCOMPARE(decoder.decode(buffer, rect), int(DecoderInterface::Refused));
    buffer.clear();
    // Without a reset the stream stays refused...
    buffer.append(b.copy(0, 0, 16, 16, TightStreamBuilder::noise(16, 16, 3), 1));
    // The next rectangle is well formed, but stream 1 stays refused, with an error about being out
    // of step.
    QCOMPARE(decoder.decode(buffer, rect), int(DecoderInterface::Refused));
    QVERIFY(decoder.errorString().contains(QLatin1String("out of step")));
    buffer.clear();
    // ...until the server resets it; other streams were never affected.
    const QVector<quint32> image = TightStreamBuilder::noise(16, 16, 4);
    // Reset bit 0x2 restarts stream 1 on both sides, so decoding succeeds and the pixels match.
    buffer.append(b.copy(0, 0, 16, 16, image, 1, 0x2));
    QCOMPARE(decoder.decode(buffer, rect), int(DecoderInterface::Done));
    QString where;
    QVERIFY2(areaEquals(fb, b, 0, 0, 16, 16, image, &where), qPrintable(where));
    // Stream 0, never used until now, decodes normally.
    buffer.append(b.copy(0, 0, 16, 16, image, 0));
    QCOMPARE(decoder.decode(buffer, rect), int(DecoderInterface::Done));
}

void TestTightDecoder::compactLengthForms()
{
    // 10000 = 0x2710: its low seven bits 0x10 with the continuation bit give 0x90, and 10000 >> 7
    // = 78 = 0x4E. 20000 gives 0xA0, then (156 & 0x7F) | 0x80 = 0x9C, then 20000 >> 14 = 1. 127
    // fits in one byte.
    QCOMPARE(TightStreamBuilder::compactLength(10000), QByteArray::fromHex("904E"));
    QCOMPARE(TightStreamBuilder::compactLength(20000), QByteArray::fromHex("A09C01"));
    QCOMPARE(TightStreamBuilder::compactLength(127), QByteArray::fromHex("7F"));

    // The decoder reads the same forms: a JPEG block of 10000 bytes asked for in full.
    TightDecoderContext ctx;
    std::vector<uchar> pixels(64 * 64 * 4);
    // A 64x64 framebuffer with a stride of 64 over a buffer of four bytes per pixel.
    QVERIFY(tightSetFramebuffer(&ctx, pixels.data(), 64, 64, 64, defaultPixelFormat));
    // Beginning a rectangle returns how many bytes the context wants next: one, for the control
    // byte.
    QCOMPARE(tightBeginRect(&ctx, 0, 0, 64, 64), 1);
    const uchar control = 0x90, first = 0x90, second = 0x4E;
    // After control 0x90 the context asks for one byte at a time while each length byte has its
    // continuation bit set.
    QCOMPARE(tightFeed(&ctx, &control), 1);
    QCOMPARE(tightFeed(&ctx, &first), 1);
    // Once the length is complete, the context asks for the whole 10000-byte JPEG block in one
    // feed.
    QCOMPARE(tightFeed(&ctx, &second), 10000);
    // Beginning a new rectangle drops the unfinished JPEG, and the three-byte length form is then
    // read the same way.
    QCOMPARE(tightBeginRect(&ctx, 0, 0, 64, 64), 1);
    const uchar three[3] = { 0xA0, 0x9C, 0x01 };
    QCOMPARE(tightFeed(&ctx, &control), 1);
    QCOMPARE(tightFeed(&ctx, three), 1);
    QCOMPARE(tightFeed(&ctx, three + 1), 1);
    QCOMPARE(tightFeed(&ctx, three + 2), 20000);
    // Feeding without a step is refused.
    QCOMPARE(tightBeginRect(&ctx, 0, 0, 0, 1), -1);
    QCOMPARE(tightFeed(&ctx, &control), -1);
    QCOMPARE(QByteArray(tightErrorText(&ctx)), QByteArray("Invalid decoder state"));
}

void TestTightDecoder::contextRefusesBadFramebuffer_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("stride");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("depth");
    QTest::addColumn<QString>("error");
    QTest::newRow("stride below width") << 10 << 9 << 32 << 24 << "Incorrect framebuffer attributes";
    QTest::newRow("24 bits per pixel") << 10 << 10 << 24 << 24 << "Invalid bits-per-pixel value in pixel format";
    QTest::newRow("depth 0") << 10 << 10 << 32 << 0 << "Invalid color depth in pixel format";
    QTest::newRow("depth above bpp") << 10 << 10 << 8 << 9 << "Invalid color depth in pixel format";
}

void TestTightDecoder::contextRefusesBadFramebuffer()
{
    QFETCH(int, width);
    QFETCH(int, stride);
    QFETCH(int, bitsPerPixel);
    QFETCH(int, depth);
    QFETCH(QString, error);
    TightDecoderContext ctx;
    // A fresh context reports "No error" before any call.
    QCOMPARE(QByteArray(tightErrorText(&ctx)), QByteArray("No error"));
    RfbPixelFormat format = defaultPixelFormat;
    format.bitsPerPixel = bitsPerPixel;
    format.depth = depth;
    std::vector<uchar> pixels(100 * 4);
    // Each row changes one attribute of a valid setup; the height is 10 and the 400-byte buffer is
    // not the cause.
    QVERIFY(!tightSetFramebuffer(&ctx, pixels.data(), width, 10, stride, format));
    QCOMPARE(QString::fromLatin1(tightErrorText(&ctx)), error);
}


// SetPixelFormat asks for big-endian pixels: pixels of 2 and 4 bytes in the
// server's data are read so, into the framebuffer's machine order. Two pixels
// of a 2x1 rectangle, hand-made.
void TestTightDecoder::serverPixelsAreBigEndian_data()
{
    QTest::addColumn<RfbPixelFormat>("format");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("second");
    // In this 16-bit format F800 is all red bits, 07E0 all green and 001F all blue.
    const RfbPixelFormat rgb565 { 16, 16, 31, 63, 31, 11, 5, 0 };
    const RfbPixelFormat rgb32 { 32, 32, 255, 255, 255, 16, 8, 0 }; // depth 32: not sent as three bytes
    // The bytes F8 00 must read as the value 0xF800, big-endian, whatever the machine's order.
    QTest::newRow("fill, 16 bits") << rgb565 << QByteArray::fromHex("80" "F800") << 0xF800u << 0xF800u;
    QTest::newRow("fill, 32 bits") << rgb32 << QByteArray::fromHex("80" "00112233") << 0x112233u << 0x112233u;
    // Copy filter, 4 and 8 bytes: below 12, sent without compression.
    QTest::newRow("copy, 16 bits") << rgb565 << QByteArray::fromHex("00" "F800" "001F") << 0xF800u << 0x001Fu;
    QTest::newRow("copy, 32 bits") << rgb32 << QByteArray::fromHex("00" "00112233" "00AABBCC") << 0x112233u
                                   << 0xAABBCCu;
    // Palette filter, 2 colours; one index byte 01...: entry 0, then entry 1.
    QTest::newRow("palette, 16 bits") << rgb565 << QByteArray::fromHex("40" "01" "01" "F800" "07E0" "40") << 0xF800u
                                      << 0x07E0u;
    // Gradient filter: the second pixel is predicted from the first (red 31)
    // and adds blue 1.
    QTest::newRow("gradient, 16 bits") << rgb565 << QByteArray::fromHex("40" "02" "F800" "0001") << 0xF800u
                                       << 0xF801u;
}

void TestTightDecoder::serverPixelsAreBigEndian()
{
    QFETCH(RfbPixelFormat, format);
    QFETCH(QByteArray, payload);
    QFETCH(quint32, first);
    QFETCH(quint32, second);
    RfbFrameBuffer fb;
    // A 4x2 framebuffer; the rectangle is 2x1 at 1,1.
    QVERIFY(fb.reinit(4, 2, format));
    const DecodeOutcome outcome = play(fb, TightStreamBuilder::header(1, 1, 2, 1) + payload);
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    QCOMPARE(outcome.rectsDone, 1);
    QCOMPARE(outcome.pending, 0);
    QCOMPARE(fb.pixelAt(1, 1), first);
    QCOMPARE(fb.pixelAt(2, 1), second);
    // The pixel left of the rectangle must keep reinit's zero.
    QCOMPARE(fb.pixelAt(0, 1), 0u);
}

// The length-only parse agrees with the decoder on where a rectangle ends,
// waits on every shorter prefix, and refuses what the decoder refuses.
void TestTightDecoder::layoutMatchesDecoder_data()
{
    QTest::addColumn<QByteArray>("rect");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("error");
    using K = TightRectLayout::Kind;
    // Each row is decoded alone: every deflated rectangle has a stream of its own.
    TightStreamBuilder b;
    using B = TightStreamBuilder;
    // Each rectangle includes its header, which layoutMatchesDecoder skips to measure the payload.
    QTest::newRow("fill") << b.fill(0, 0, 9, 9, 0x123456) << int(K::Fill) << QString();
    QTest::newRow("jpeg") << b.jpeg(0, 0, 40, 24, photoImage(40, 24)) << int(K::Jpeg) << QString();
    QTest::newRow("copy, raw") << b.copy(0, 0, 2, 1, TightStreamBuilder::noise(2, 1, 1)) << int(K::Basic) << QString();
    QTest::newRow("copy, deflated, explicit filter")
        << b.copy(0, 0, 30, 20, TightStreamBuilder::noise(30, 20, 2), 0, 0, true) << int(K::Basic) << QString();
    // Enough noise that its deflated size needs the three-byte compact length, as the row name
    // says.
    QTest::newRow("copy, three-byte compact length")
        << b.copy(0, 0, 80, 60, TightStreamBuilder::noise(80, 60, 3), 3) << int(K::Basic) << QString();
    QTest::newRow("palette, 2 colours") << b.palette(0, 0, 13, 5, {1, 2}, QByteArray(65, '\1')) << int(K::Basic)
                                        << QString();
    QTest::newRow("palette, 5 colours") << b.palette(0, 0, 20, 4, {1, 2, 3, 4, 5}, QByteArray(80, '\3'), 1)
                                        << int(K::Basic) << QString();
    QTest::newRow("gradient") << b.gradient(0, 0, 32, 16, photoImage(32, 16)) << int(K::Basic) << QString();
    // Rows with an error carry -1 as their kind, which is not read.
    QTest::newRow("control 0xA0") << B::header(0, 0, 8, 8) + QByteArray::fromHex("A0") << -1
                                  << "Invalid sub-encoding in Tight-encoded data";
    QTest::newRow("filter id 3") << B::header(0, 0, 8, 8) + QByteArray::fromHex("4003") << -1
                                 << "Unrecognized filter ID";
}

void TestTightDecoder::layoutMatchesDecoder()
{
    QFETCH(QByteArray, rect);
    QFETCH(int, kind);
    QFETCH(QString, error);
    const int header = RfbMessages::kRectHeaderLength;
    // The Tight payload starts right after the rectangle header.
    const auto *payload = reinterpret_cast<const uchar *>(rect.constData()) + header;
    const qint64 length = rect.size() - header;
    TightRectLayout layout;
    // The width and height are read from header bytes 4..7, the two 16-bit fields just before the
    // encoding field that ends the header.
    const RfbParseResult whole = TightRectLayout::measure(payload, length, readU16BE(payload - 8),
                                                          readU16BE(payload - 6), 3, &layout);
    if (!error.isEmpty()) {
        QVERIFY(whole.isInvalid());
        // The measure's error text must be exactly the one given, while the decoder's only has to
        // contain it.
        QCOMPARE(QString::fromLatin1(whole.error), error);
        RfbFrameBuffer fb;
        QVERIFY(fb.reinit(80, 60, defaultPixelFormat));
        const DecodeOutcome outcome = play(fb, rect);
        QVERIFY(outcome.failed);
        QVERIFY2(outcome.error.contains(error), qPrintable(outcome.error));
        return;
    }
    QVERIFY(whole.isOk());
    // Measuring the full payload must give its whole length as the rectangle's size.
    QCOMPARE(whole.length, length);
    QCOMPARE(int(layout.kind), kind);
    // The data region ends exactly where the rectangle ends.
    QCOMPARE(layout.dataOffset + layout.dataLength, length);
    // Every shorter prefix must ask for more, and the length it predicts must lie past the prefix
    // but not past the rectangle's end.
    for (qint64 prefix = 0; prefix < length; ++prefix) {
        const RfbParseResult r = TightRectLayout::measure(payload, prefix, readU16BE(payload - 8),
                                                          readU16BE(payload - 6), 3, &layout);
        QVERIFY2(r.needsMore() && r.length > prefix && r.length <= length, qPrintable(QString::number(prefix)));
    }
    // The decoder takes exactly these bytes.
    RfbFrameBuffer fb;
    QVERIFY(fb.reinit(80, 60, defaultPixelFormat));
    // After the rectangle a bare 1x1 header follows. Pending equal to one header shows the decoder
    // took exactly the rectangle's bytes and stopped at the next header.
    const DecodeOutcome outcome = play(fb, rect + TightStreamBuilder::header(0, 0, 1, 1));
    QVERIFY2(!outcome.failed, qPrintable(outcome.error));
    QCOMPARE(outcome.rectsDone, 1);
    QCOMPARE(outcome.pending, header);
}

// A rectangle that changes one pixel of what is on the screen (a blinking
// caret) reports that pixel's row changed, and nothing else, wherever the
// pixel lies in its writer's groups; the same rectangle again reports
// nothing. The report is what the engine marks dirty for the view.
void TestTightDecoder::changedPixelIsReported_data()
{
    QTest::addColumn<RfbPixelFormat>("format");
    QTest::addColumn<int>("writer");
    // Four pixel formats, from three-byte pixels down to one byte.
    const struct
    {
        const char *name;
        RfbPixelFormat format;
    } formats[] = {
        { "three-byte pixels", defaultPixelFormat },
        { "32 bits", { 32, 32, 255, 255, 255, 16, 8, 0 } },
        { "16 bits", { 16, 16, 31, 63, 31, 11, 5, 0 } },
        { "8 bits", pixelFormat256 },
    };
    const struct
    {
        const char *name;
        Writer writer;
    } writers[] = {
        { "fill", Writer::Fill },
        { "copy", Writer::Copy },
        { "2 colours", Writer::TwoColours },
        { "5 colours", Writer::ManyColours },
        { "gradient", Writer::Gradient },
    };
    for (const auto &format : formats) {
        for (const auto &writer : writers) {
            // The gradient filter is defined for 16 and 32 bits only.
            if (writer.writer == Writer::Gradient && format.format.bytesPerPixel() == 1)
                continue;
            // One row per writer and format, named "writer, format".
            QTest::addRow("%s, %s", writer.name, format.name) << format.format << int(writer.writer);
        }
    }
}

void TestTightDecoder::changedPixelIsReported()
{
    QFETCH(RfbPixelFormat, format);
    QFETCH(int, writer);
    // Two whole bytes of two-colour indices a row and a tail of five pixels.
    constexpr int w = 21, h = 3, left = 1, top = 1;
    RfbFrameBuffer fb;
    // A one-pixel margin all around the rectangle at 1,1.
    QVERIFY(fb.reinit(left + w + 1, top + h + 1, format));
    TightStreamBuilder b(format);
    RectStreamPlayer player(&fb);
    QVERIFY2(!player.failed(), qPrintable(player.error()));
    // The Tight decoder is owned by the player, so the pointer stays valid while the player lives;
    // it answers changedArea for the last rectangle.
    const DecoderInterface *tight = player.decoders().find(RfbEncoding::Tight)->decoder.get();
    const RfbRect rect = RfbRect::fromGeometry(left, top, w, h);
    const auto changedRows = [&] {
        // An empty result becomes a null QRect, so "nothing changed" compares equal to QRect().
        const RfbRect changed = tight->changedArea(rect);
        return changed.isEmpty() ? QRect() : QRect(changed.x, changed.y, changed.width, changed.height);
    };

    // Two colours give one-bit indices; five give one byte per index.
    const QVector<quint32> palette = Writer(writer) == Writer::TwoColours
        ? QVector<quint32>{ 0x204080, 0xE0C0A0 }
        : QVector<quint32>{ 0x204080, 0xE0C0A0, 0xFF0000, 0x00FF00, 0x0000FF };
    QByteArray indices(w * h, '\0');
    // Noise with seed 5 is the picture for the copy and gradient writers.
    QVector<quint32> image = TightStreamBuilder::noise(w, h, 5);
    QRandomGenerator rng(9);
    for (int i = 0; i < w * h; ++i) {
        indices[i] = char(rng.bounded(palette.size()));
        // The fill writer uses one colour, and the palette writers use their palette colours, so
        // image always holds what the rectangle decodes to.
        if (Writer(writer) == Writer::Fill)
            image[i] = 0x336699;
        else if (Writer(writer) == Writer::TwoColours || Writer(writer) == Writer::ManyColours)
            image[i] = palette.at(uchar(indices.at(i)));
    }
    // The same rectangle as the server sends it again (its deflate stream goes on).
    const auto rectangle = [&]() -> QByteArray {
        switch (Writer(writer)) {
        case Writer::Fill:
            return b.fill(left, top, w, h, image.first());
        case Writer::Copy:
            return b.copy(left, top, w, h, image);
        case Writer::TwoColours:
        case Writer::ManyColours:
            return b.palette(left, top, w, h, palette, indices);
        case Writer::Gradient:
            return b.gradient(left, top, w, h, image);
        }
        return QByteArray();
    };

    // The first send may change pixels; the second, identical in pixels, must report nothing
    // changed.
    QVERIFY2(player.feed(rectangle()), qPrintable(player.error()));
    QVERIFY2(player.feed(rectangle()), qPrintable(player.error()));
    QCOMPARE(changedRows(), QRect());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QString at = QStringLiteral("pixel %1,%2 of the rectangle").arg(x).arg(y);
            // Every bit of every channel flipped: another colour in any format.
            const quint32 other = image.at(y * w + x) ^ 0xFFFFFF;
            // A 1x1 fill writes the other colour over one pixel, as if the screen changed there.
            QVERIFY2(player.feed(b.fill(left + x, top + y, 1, 1, other)), qPrintable(player.error()));
            QVERIFY2(fb.pixelAt(left + x, top + y) == b.framebufferPixel(other), qPrintable(at));
            // Resending the rectangle restores the pixel; the report must be exactly that pixel's
            // row across the full width of the rectangle.
            QVERIFY2(player.feed(rectangle()), qPrintable(player.error()));
            const QRect changed = changedRows();
            QVERIFY2(changed == QRect(left, top + y, w, 1),
                     qPrintable(changed.isNull() ? at + QStringLiteral(": nothing reported changed")
                                                 : QStringLiteral("%1: rows %2 to %3 reported changed")
                                                       .arg(at)
                                                       .arg(changed.top() - top)
                                                       .arg(changed.bottom() - top)));
            QString where;
            // The whole rectangle must be back to image after each round, so the next pixel starts
            // from the same screen.
            QVERIFY2(areaEquals(fb, b, left, top, w, h, image, &where), qPrintable(at + QStringLiteral(": ") + where));
        }
    }
}

OSPRAY_TEST_GUILESS_MAIN(TestTightDecoder)
#include "tst_tightdecoder.moc"
