// The YCbCr conversion of the Tight JPEG decoder's raw path, each of its
// functions (plain and AVX2, every output order) held to libjpeg's own
// output over every Y for a grid of Cb and Cr values, in rows of every width
// up to 40 (runs shorter than, equal to and longer than sixteen pixels, rows
// of blocks converted whole and row by row), and the AVX2 functions to the
// plain ones over every sample triple.
#include "TestMain.h"

#include "JpegReference.h"
#include "TightStreamBuilder.h"

#include "rfb/TightYccConverter.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using Order = TightYccConverter::Order;
constexpr int kBlockRows = TightYccConverter::kBlockRows;

// Chroma values: both ends (clamped channels), both sides of the centre
// (the sign of the difference) and steps between.
constexpr int kGrid[] = { 0, 1, 32, 64, 96, 127, 128, 129, 160, 192, 224, 254, 255 };
constexpr int kGridSize = int(sizeof kGrid / sizeof kGrid[0]);
// Sample triples of the grid: every Y with each (Cb, Cr) pair.
constexpr int kTriples = 256 * kGridSize * kGridSize;

// What a row converts to: 32-bit pixels in either order, or R, G, B bytes.
enum class Output { Bgrx, Rgbx, Rgb };

int bytesPerPixel(Output output)
{
    return output == Output::Rgb ? 3 : 4;
}

// The samples of triple t (an index below kTriples).
struct Triple
{
    uchar y, cb, cr;
};

Triple triple(int t)
{
    const int pair = t / 256;
    return { uchar(t % 256), uchar(kGrid[pair / kGridSize]), uchar(kGrid[pair % kGridSize]) };
}

// One row of blocks laid out as the decoder lays it out for libjpeg.
struct PlaneMemory
{
    std::vector<uchar> memory;
    TightYccConverter::Planes planes;

    explicit PlaneMemory(int padded)
        : memory(size_t(3 * kBlockRows * padded))
    {
        for (int row = 0; row < kBlockRows; ++row) {
            planes.y[row] = memory.data() + size_t(row) * size_t(padded);
            planes.cb[row] = memory.data() + size_t(kBlockRows + row) * size_t(padded);
            planes.cr[row] = memory.data() + size_t(2 * kBlockRows + row) * size_t(padded);
        }
    }
};

// Converts through the function under test; RGB bytes a row at a time.
void convert(Output output, TightYccConverter::RowsFunction function, const TightYccConverter::Planes &planes,
             int padded, int rows, int width, uchar *dst, qint64 stride)
{
    if (output == Output::Rgb) {
        for (int row = 0; row < rows; ++row)
            TightYccConverter::toRgb(planes, row, width, dst + row * stride);
        return;
    }
    function(planes, padded, rows, width, dst, stride);
}

QString describe(const Triple &s)
{
    return QStringLiteral("Y %1 Cb %2 Cr %3").arg(s.y).arg(s.cb).arg(s.cr);
}

QString hex(const uchar *bytes, int count)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), count).toHex(' '));
}

} // namespace

Q_DECLARE_METATYPE(Output)
Q_DECLARE_METATYPE(Order)

class TestTightYccConverter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesLibjpeg_data();
    void matchesLibjpeg();
    void avx2MatchesPlain_data();
    void avx2MatchesPlain();

private:
    // libjpeg's output for each triple, per output (bytesPerPixel bytes each).
    QByteArray mExpected[3];
};

// libjpeg converts an image of constant 8x8 blocks, one block per triple:
// at quality 100 such a block decodes to exactly its samples, so libjpeg's
// pixels of a block are its conversion of that triple.
void TestTightYccConverter::initTestCase()
{
    const int w = 256 * 8, h = kGridSize * kGridSize * 8;
    QVector<quint32> ycc(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Triple s = triple(y / 8 * 256 + x / 8);
            ycc[y * w + x] = quint32(s.y) << 16 | quint32(s.cb) << 8 | s.cr;
        }
    }
    const QByteArray jpeg = TightStreamBuilder::encodeYccJpeg(w, h, ycc, 100);
    const QByteArray samples = JpegReference::decode(jpeg, JCS_YCbCr, 3);
    QCOMPARE(samples.size(), w * h * 3);
    for (int i = 0; i < w * h; ++i) {
        const quint32 got = quint32(uchar(samples[3 * i])) << 16 | quint32(uchar(samples[3 * i + 1])) << 8
            | uchar(samples[3 * i + 2]);
        if (got != ycc[i])
            QFAIL(qPrintable(QStringLiteral("the reference image decodes to other samples at %1").arg(i)));
    }
    const J_COLOR_SPACE spaces[3] = { JCS_EXT_BGRX, JCS_EXT_RGBX, JCS_RGB };
    for (int o = 0; o < 3; ++o) {
        const int bpp = bytesPerPixel(Output(o));
        const QByteArray image = JpegReference::decode(jpeg, spaces[o], bpp);
        QCOMPARE(image.size(), w * h * bpp);
        mExpected[o].resize(kTriples * bpp);
        for (int t = 0; t < kTriples; ++t) {
            const int x = t % 256 * 8, y = t / 256 * 8;
            std::memcpy(mExpected[o].data() + t * bpp, image.constData() + (qint64(y) * w + x) * bpp, size_t(bpp));
        }
    }
}

void TestTightYccConverter::matchesLibjpeg_data()
{
    QTest::addColumn<bool>("avx2");
    QTest::addColumn<Output>("output");
    QTest::newRow("plain, BGRX") << false << Output::Bgrx;
    QTest::newRow("plain, RGBX") << false << Output::Rgbx;
    QTest::newRow("plain, RGB bytes") << false << Output::Rgb;
    QTest::newRow("AVX2, BGRX") << true << Output::Bgrx;
    QTest::newRow("AVX2, RGBX") << true << Output::Rgbx;
}

// For each width, every triple goes through the function once in rows of
// blocks as narrow as the width allows (converted whole up to
// kWholeBlockRowWidth) and once in rows 40 samples apart (row by row: runs of
// exactly the width), in row counts 1 to 8. Neighbouring pixels get distant
// triples, so a pixel that takes another lane's samples is seen.
void TestTightYccConverter::matchesLibjpeg()
{
    QFETCH(bool, avx2);
    QFETCH(Output, output);
    const Order order = output == Output::Rgbx ? Order::Rgbx : Order::Bgrx;
    const TightYccConverter::RowsFunction function
        = avx2 ? TightYccConverter::avx2(order) : TightYccConverter::plain(order);
    if (!function)
        QSKIP("the processor has no AVX2");
    const int bpp = bytesPerPixel(output);
    const QByteArray &expected = mExpected[int(output)];
    constexpr int kWidest = 40;
    constexpr uchar kUntouched = 0x5A;
    const uchar untouched[4] = { kUntouched, kUntouched, kUntouched, kUntouched };
    for (int width = 1; width <= kWidest; ++width) {
        std::vector<int> layouts{ (width + 7) / 8 * 8 };
        if (layouts.front() != kWidest)
            layouts.push_back(kWidest);
        for (const int padded : layouts) {
            PlaneMemory memory(padded);
            // Samples outside the rows and width asked for: not a grid triple's.
            for (size_t i = 0; i < memory.memory.size(); ++i)
                memory.memory[i] = uchar(i * 37 + 5);
            // A pixel of room on each side of every row.
            const qint64 stride = qint64(width + 2) * bpp;
            std::vector<uchar> out(size_t(stride) * kBlockRows);
            std::vector<int> converted(size_t(kBlockRows) * size_t(width)); // triple of each pixel
            int next = 0;
            for (int call = 0; next < kTriples; ++call) {
                const int rows = 1 + call % kBlockRows;
                for (int row = 0; row < rows; ++row) {
                    for (int i = 0; i < width; ++i) {
                        const int t = int(qint64(next++ % kTriples) * 7919 % kTriples);
                        converted[size_t(row * width + i)] = t;
                        const Triple s = triple(t);
                        memory.planes.y[row][i] = s.y;
                        memory.planes.cb[row][i] = s.cb;
                        memory.planes.cr[row][i] = s.cr;
                    }
                }
                std::fill(out.begin(), out.end(), kUntouched);
                convert(output, function, memory.planes, padded, rows, width, out.data() + bpp, stride);
                for (int row = 0; row < kBlockRows; ++row) {
                    for (int x = -1; x <= width; ++x) {
                        const uchar *got = out.data() + row * stride + (x + 1) * bpp;
                        const bool inside = row < rows && x >= 0 && x < width;
                        const int t = inside ? converted[size_t(row * width + x)] : -1;
                        const uchar *want = inside ? reinterpret_cast<const uchar *>(expected.constData()) + t * bpp
                                                   : untouched;
                        if (got[0] == want[0] && got[1] == want[1] && got[2] == want[2]
                            && (bpp == 3 || got[3] == want[3]))
                            continue;

                        QFAIL(qPrintable(QStringLiteral("width %1, rows %2 samples apart, %3 rows: pixel %4 of row "
                                                        "%5 (%6) is %7, libjpeg gives %8")
                                             .arg(width)
                                             .arg(padded)
                                             .arg(rows)
                                             .arg(x)
                                             .arg(row)
                                             .arg(inside ? describe(triple(t)) : QStringLiteral("outside"))
                                             .arg(hex(got, bpp),
                                                  inside ? hex(want, bpp) : QStringLiteral("nothing written"))));
                    }
                }
            }
        }
    }
}

void TestTightYccConverter::avx2MatchesPlain_data()
{
    QTest::addColumn<Order>("order");
    QTest::newRow("BGRX") << Order::Bgrx;
    QTest::newRow("RGBX") << Order::Rgbx;
}

// Every (Y, Cb, Cr): Y along a row of 256, Cb turning with it, Cr down the
// rows of a block row.
void TestTightYccConverter::avx2MatchesPlain()
{
    QFETCH(Order, order);
    const TightYccConverter::RowsFunction avx2 = TightYccConverter::avx2(order);
    if (!avx2)
        QSKIP("the processor has no AVX2");
    const TightYccConverter::RowsFunction plain = TightYccConverter::plain(order);
    constexpr int kWidth = 256;
    PlaneMemory memory(kWidth);
    const qint64 stride = kWidth * 4;
    std::vector<uchar> byAvx2(size_t(stride) * kBlockRows), byPlain(byAvx2.size());
    for (int cb = 0; cb < 256; ++cb) {
        for (int crBase = 0; crBase < 256; crBase += kBlockRows) {
            for (int row = 0; row < kBlockRows; ++row) {
                for (int i = 0; i < kWidth; ++i) {
                    memory.planes.y[row][i] = uchar(i);
                    memory.planes.cb[row][i] = uchar(cb + i);
                    memory.planes.cr[row][i] = uchar(crBase + row);
                }
            }
            avx2(memory.planes, kWidth, kBlockRows, kWidth, byAvx2.data(), stride);
            plain(memory.planes, kWidth, kBlockRows, kWidth, byPlain.data(), stride);
            if (byAvx2 == byPlain)
                continue;
            for (size_t p = 0; p < byAvx2.size() / 4; ++p) {
                const int row = int(p) / kWidth, i = int(p) % kWidth;
                if (std::memcmp(&byAvx2[4 * p], &byPlain[4 * p], 4) != 0)
                    QFAIL(qPrintable(QStringLiteral("%1: AVX2 gives %2, plain %3")
                                         .arg(describe({ uchar(i), uchar(cb + i), uchar(crBase + row) }),
                                              hex(&byAvx2[4 * p], 4), hex(&byPlain[4 * p], 4))));
            }
        }
    }
}

OSPRAY_TEST_GUILESS_MAIN(TestTightYccConverter)

#include "tst_tightyccconverter.moc"
