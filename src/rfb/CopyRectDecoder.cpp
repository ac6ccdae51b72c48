#include "rfb/CopyRectDecoder.h"

#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <algorithm>
#include <cstring>

namespace SkvViewer {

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
    // The target is clipped to the framebuffer, and empty without memory.
    if (rect.isEmpty())
        return Done;

    // The caller holds the lock (see DecoderInterface).
    RfbFrameBuffer &fb = *mFrameBuffer;
    const int x = rect.x, y = rect.y;
    const int w = std::clamp(fb.width - int(sx), 0, int(rect.width));
    const int h = std::clamp(fb.height - int(sy), 0, int(rect.height));
    if (w == 0 || h == 0)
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

RfbParseResult CopyRectDecoder::measure(const uchar *, qint64 available, const RfbRect &)
{
    constexpr int kLength = RfbMessages::kCopyRectPayloadLength;
    return available < kLength ? RfbParseResult::more(kLength) : RfbParseResult::ok(kLength);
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

} // namespace SkvViewer
