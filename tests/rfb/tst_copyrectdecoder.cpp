/*
 * Tests CopyRect decoding through the decoder table on a 128x80 framebuffer painted with a
 * position-dependent pattern. Copies with overlapping, scrolling, clipped, outside, wrapped and
 * empty geometry must leave exactly the pattern read from the source inside the clipped target,
 * with the rest untouched. An incomplete payload must wait without consuming bytes, and a released
 * framebuffer must still consume the rectangle. The decoder's init must refuse a framebuffer that
 * was never allocated.
 */
#include "TestMain.h"

#include "TightStreamBuilder.h"

#include "rfb/CopyRectDecoder.h"
#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbEncoding.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <QRect>

#include <vector>

using namespace SkvViewer;

namespace {

constexpr int kWidth = 128;
constexpr int kHeight = 80;

quint32 pattern(int x, int y)
{
    // Every channel depends on position, so a copy read from the wrong place shows up. Example:
    // pattern(2, 1) is 17, 18, 3, that is 0x111203.
    return quint32((x * 7 + 3) & 0xFF) << 16 | quint32((y * 13 + 5) & 0xFF) << 8 | quint32((x ^ y) & 0xFF);
}

void paint(RfbFrameBuffer &fb)
{
    // Treating pixels as 32-bit values holds for the default format that start sets.
    auto *px = reinterpret_cast<quint32 *>(fb.pixels);
    for (int y = 0; y < fb.height; ++y)
        for (int x = 0; x < fb.width; ++x)
            px[y * fb.width + x] = pattern(x, y);
}

// CopyRect as the engine runs it: through the decoders' owner, which clips
// the target to the framebuffer.
struct CopyRectRun
{
    RfbFrameBuffer fb;
    RfbDecoderTable table { &fb };

    bool start()
    {
        // The framebuffer has to be allocated before the decoders are initialised;
        // initNeedsAnInitialisedFramebuffer shows init refuses otherwise.
        if (!fb.reinit(kWidth, kHeight, defaultPixelFormat))
            return false;
        paint(fb);
        table.createDecoders();
        // initAll yields a value only on error.
        return !table.initAll(defaultPixelFormat).has_value();
    }
    int decode(RfbInputBuffer &buffer, const RfbRect &rect)
    {
        // The CopyRect entry is dereferenced unchecked, which relies on createDecoders having made
        // it.
        return table.decode(*table.find(RfbEncoding::CopyRect), buffer, rect);
    }
};

} // namespace

class TestCopyRectDecoder : public QObject
{
    Q_OBJECT
private slots:
    void copy_data();
    void copy();
    void incomplete();
    void withoutMemory();
    void initNeedsAnInitialisedFramebuffer();
};

void TestCopyRectDecoder::copy_data()
{
    QTest::addColumn<QRect>("target");
    QTest::addColumn<QPoint>("source");
    QTest::newRow("overlapping, shifted right") << QRect(10, 0, 100, 50) << QPoint(0, 0);
    QTest::newRow("overlapping, shifted left") << QRect(0, 0, 100, 50) << QPoint(10, 0);
    QTest::newRow("source below (scroll up)") << QRect(0, 0, 100, 70) << QPoint(0, 10);
    QTest::newRow("source above (scroll down)") << QRect(0, 10, 100, 70) << QPoint(0, 0);
    QTest::newRow("target past the right edge") << QRect(48, 5, 100, 20) << QPoint(0, 5);
    QTest::newRow("source past the bottom") << QRect(0, 0, 30, 30) << QPoint(5, 70);
    // The source lies right of the framebuffer, so the clipped width is min(30, 128 - 200), below
    // zero, and nothing may change.
    QTest::newRow("source outside") << QRect(0, 0, 30, 30) << QPoint(200, 0);
    // The x of 65530 fits the 16-bit header but lies far right of the framebuffer, so the
    // reference width min(20, 128 - 65530) clips to 0 and every pixel keeps the pattern.
    QTest::newRow("target wraps at 16 bits") << QRect(65530, 0, 20, 10) << QPoint(0, 0);
    QTest::newRow("zero size") << QRect(5, 5, 0, 0) << QPoint(0, 0);
}

void TestCopyRectDecoder::copy()
{
    QFETCH(QRect, target);
    QFETCH(QPoint, source);
    CopyRectRun run;
    QVERIFY(run.start());
    const RfbFrameBuffer &fb = run.fb;

    RfbInputBuffer buffer;
    buffer.append(TightStreamBuilder::header(target.x(), target.y(), target.width(), target.height(), RfbEncoding::CopyRect)
                  + RfbMessages::copyRectPayload(quint16(source.x()), quint16(source.y())) + QByteArray("next"));
    const RfbRect rect = RfbRect::fromGeometry(quint16(target.x()), quint16(target.y()), quint16(target.width()),
                                               quint16(target.height()));
    QCOMPARE(run.decode(buffer, rect), int(DecoderInterface::Done));
    QCOMPARE(buffer.toByteArray(), QByteArray("next"));

    // Reference: the clipped area read from the unchanged pattern.
    const int cw = std::max(0, std::min(target.width(), kWidth - std::max(target.x(), source.x())));
    const int ch = std::max(0, std::min(target.height(), kHeight - std::max(target.y(), source.y())));
    const auto *px = reinterpret_cast<const quint32 *>(fb.pixels);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int dx = x - target.x(), dy = y - target.y();
            const bool inside = dx >= 0 && dy >= 0 && dx < cw && dy < ch;
            const quint32 expected = inside ? pattern(source.x() + dx, source.y() + dy) : pattern(x, y);
            if (px[y * kWidth + x] != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

void TestCopyRectDecoder::incomplete()
{
    CopyRectRun run;
    QVERIFY(run.start());
    RfbInputBuffer buffer;
    // 14 bytes are the 12-byte header plus half of the 4-byte source position, so the decoder has
    // to wait and leave every byte in place.
    buffer.append((TightStreamBuilder::header(0, 0, 4, 4, RfbEncoding::CopyRect) + RfbMessages::copyRectPayload(1, 1)).left(14));
    QCOMPARE(run.decode(buffer, RfbRect::fromGeometry(0, 0, 4, 4)), int(DecoderInterface::NeedMore));
    QCOMPARE(buffer.size(), 14);
}

void TestCopyRectDecoder::withoutMemory()
{
    CopyRectRun run;
    QVERIFY(run.start());
    // With the pixels released, decode still reports Done and consumes the rectangle, so the
    // stream stays aligned for what follows.
    run.fb.release();
    RfbInputBuffer buffer;
    buffer.append(TightStreamBuilder::header(0, 0, 4, 4, RfbEncoding::CopyRect) + RfbMessages::copyRectPayload(1, 1));
    QCOMPARE(run.decode(buffer, RfbRect::fromGeometry(0, 0, 4, 4)), int(DecoderInterface::Done));
    QVERIFY(buffer.isEmpty());
}

void TestCopyRectDecoder::initNeedsAnInitialisedFramebuffer()
{
    RfbFrameBuffer fb;
    CopyRectDecoder decoder;
    // A default-constructed framebuffer has no size, and a null one has nothing, so init refuses
    // both; after reinit to 2x2 in pixelFormat256 it accepts.
    QVERIFY(!decoder.init(defaultPixelFormat, &fb));
    QVERIFY(!decoder.init(defaultPixelFormat, nullptr));
    QVERIFY(fb.reinit(2, 2, pixelFormat256));
    QVERIFY(decoder.init(pixelFormat256, &fb));
}

OSPRAY_TEST_GUILESS_MAIN(TestCopyRectDecoder)
#include "tst_copyrectdecoder.moc"
