#include "rfb/CopyRectDecoder.h"

#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

namespace SkvViewer {

CopyRectDecoder::CopyRectDecoder(QObject *parent)
    : DecoderInterface(parent)
{
}

CopyRectDecoder::~CopyRectDecoder()
{
    if (mFrameBuffer)
        mFrameBuffer->release();
}

bool CopyRectDecoder::init(const RfbPixelFormat &, RfbFrameBuffer *frameBuffer)
{
    mFrameBuffer = frameBuffer;
    if (!frameBuffer)
        return mInitialized = false;
    QMutexLocker locker(&frameBuffer->lock);
    mInitialized = frameBuffer->initialized;
    return mInitialized;
}

int CopyRectDecoder::decode(RfbInputBuffer &buffer, const RfbRect &rect)
{
    constexpr int kLength = RfbMessages::kRectHeaderLength + RfbMessages::kCopyRectPayloadLength;
    if (buffer.size() < kLength) {
        setNeededBytes(kLength);
        return NeedMore;
    }
    quint16 sx = 0;
    quint16 sy = 0;
    RfbMessages::parseCopyRectPayload(buffer.data() + RfbMessages::kRectHeaderLength,
                                      RfbMessages::kCopyRectPayloadLength, sx, sy);
    buffer.consume(kLength);
    if (!mFrameBuffer)
        return Done;

    // The caller holds the lock (see DecoderInterface).
    RfbFrameBuffer &fb = *mFrameBuffer;
    if (!fb.allocated || !fb.pixels)
        return Done;
    // Clip in int: x + width must not wrap at 16 bits.
    const int x = rect.x, y = rect.y;
    const int maxX = std::max(x, int(sx));
    const int maxY = std::max(y, int(sy));
    const int w = maxX < fb.width ? std::min(int(rect.width), fb.width - maxX) : 0;
    const int h = maxY < fb.height ? std::min(int(rect.height), fb.height - maxY) : 0;
    if (w <= 0 || h <= 0)
        return Done;

    const int bpp = fb.bytesPerPixel();
    const qint64 stride = fb.bytesPerLine();
    const size_t rowBytes = size_t(w) * bpp;
    uchar *base = fb.pixels;
    if (int(sy) < y) {
        // Source above the target: bottom-up.
        for (int row = h - 1; row >= 0; --row)
            std::memmove(base + (y + row) * stride + qint64(x) * bpp, base + (sy + row) * stride + qint64(sx) * bpp,
                         rowBytes);
    } else {
        for (int row = 0; row < h; ++row)
            std::memmove(base + (y + row) * stride + qint64(x) * bpp, base + (sy + row) * stride + qint64(sx) * bpp,
                         rowBytes);
    }
    return Done;
}

RfbParseResult CopyRectDecoder::measure(const uchar *, qint64, const RfbRect &)
{
    return RfbParseResult::ok(RfbMessages::kCopyRectPayloadLength);
}

RfbParseResult CopyRectDecoder::readArea(const uchar *payload, qint64 available, const RfbRect &rect, RfbRect *area)
{
    quint16 sx = 0;
    quint16 sy = 0;
    const RfbParseResult r = RfbMessages::parseCopyRectPayload(payload, int(qMin<qint64>(available, 4)), sx, sy);
    if (r.isOk())
        *area = RfbRect::fromGeometry(sx, sy, rect.width, rect.height);
    return r;
}

bool CopyRectDecoder::copyRectTo(const RfbRect &, RfbFrameBuffer *)
{
    return false;
}

} // namespace SkvViewer
