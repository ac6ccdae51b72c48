#include "rfb/TightDecoder.h"

#include "rfb/RfbDecodeLog.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"
#include "rfb/TightJpegDecoder.h"
#include "rfb/TightRectLayout.h"

#include <QMutexLocker>

#include <cstring>

namespace SkvViewer {

TightDecoder::TightDecoder(QObject *parent)
    : DecoderInterface(parent)
{
}

TightDecoder::~TightDecoder()
{
    if (mFrameBuffer && mFrameBuffer->allocated)
        mFrameBuffer->release();
}

bool TightDecoder::init(const RfbPixelFormat &, RfbFrameBuffer *frameBuffer)
{
    mFrameBuffer = frameBuffer;
    if (!frameBuffer)
        return false;
    QMutexLocker locker(&frameBuffer->lock);
    if (!frameBuffer->initialized)
        return false;
    mInitialized = true;
    mGeneration = frameBuffer->generation;
    mFrameBufferTaken = tightSetFramebuffer(&mContext, frameBuffer->allocated ? frameBuffer->pixels : nullptr,
                                            frameBuffer->width, frameBuffer->height, frameBuffer->width,
                                            frameBuffer->pixelFormat);
    if (!mFrameBufferTaken) {
        qCWarning(lcRfbDecode) << "Frame Buffer couldn't be set";
        return false;
    }
    return true;
}

bool TightDecoder::followFrameBuffer()
{
    // Only this thread re-allocates the memory, so the fields can be read as
    // they are; they are looked at again only after a re-allocation.
    const RfbFrameBuffer &fb = *mFrameBuffer;
    if (fb.generation != mGeneration) {
        mGeneration = fb.generation;
        mFrameBufferTaken = tightSetFramebuffer(&mContext, fb.allocated ? fb.pixels : nullptr, fb.width, fb.height,
                                                fb.width, fb.pixelFormat);
    }
    if (!mFrameBufferTaken)
        setErrorString(QString::fromLatin1(tightErrorText(&mContext)));
    return mFrameBufferTaken;
}

int TightDecoder::decode(RfbInputBuffer &buffer, const RfbRect &rect)
{
    if (!mInitialized || !mFrameBuffer) {
        setErrorString(QStringLiteral("Tight decoder used before init"));
        return Refused;
    }
    if (!followFrameBuffer())
        return Refused;
    int need = tightBeginRect(&mContext, rect.x, rect.y, rect.width, rect.height);
    int offset = RfbMessages::kRectHeaderLength;
    const int available = buffer.size();
    while (need > 0) {
        if (available - offset < need) {
            setNeededBytes(qint64(offset) + need);
            return NeedMore;
        }
        const int fed = need;
        need = tightFeed(&mContext, buffer.data() + offset);
        offset += fed;
    }
    if (need < 0) {
        // The caller logs it: with decoding workers an earlier rectangle's
        // failure may be the one that counts.
        setErrorString(QString::fromLatin1(tightErrorText(&mContext)));
        return Refused;
    }
    buffer.consume(offset);
    return Done;
}

bool TightDecoder::resetStreams(int mask)
{
    if (!tightResetStreams(&mContext, mask)) {
        setErrorString(QString::fromLatin1(tightErrorText(&mContext)));
        return false;
    }
    return true;
}

bool TightDecoder::isUsable(const RfbRect &rect)
{
    return mInitialized && mFrameBuffer && followFrameBuffer() && mContext.fbPixels && !rect.isEmpty()
        && rect.fitsIn(mContext.fbWidth, mContext.fbHeight);
}

RfbParseResult TightDecoder::measure(const uchar *payload, qint64 available, const RfbRect &rect)
{
    if (!isUsable(rect))
        return RfbParseResult::invalid("Rectangle outside the framebuffer memory");
    TightRectLayout layout;
    return TightRectLayout::measure(payload, available, rect.width, rect.height,
                                    mFrameBuffer->pixelFormat.tightPixelBytes(), &layout);
}

DecoderInterface::AsidePlan TightDecoder::planAside(const uchar *payload, qint64 available, const RfbRect &rect)
{
    AsidePlan plan;
    if (!mFrameBuffer)
        return plan;
    TightRectLayout layout;
    const RfbParseResult r = TightRectLayout::measure(payload, available, rect.width, rect.height,
                                                      mFrameBuffer->pixelFormat.tightPixelBytes(), &layout);
    // Everything but a JPEG block that can be written (refused bytes
    // included) is decoded here, in order.
    if (r.isInvalid() || layout.kind != TightRectLayout::Kind::Jpeg || !isUsable(rect))
        return plan;
    plan.kind = r.needsMore() ? AsidePlan::NeedMore : AsidePlan::Aside;
    plan.length = r.length;
    plan.blockOffset = layout.dataOffset;
    plan.blockLength = layout.dataLength;
    plan.streamState = layout.resetMask();
    return plan;
}

bool TightDecoder::prepareAside(const AsidePlan &plan)
{
    // The control byte's stream resets keep their place among the zlib rectangles.
    return resetStreams(plan.streamState);
}

RfbAsideDecoder::Factory TightDecoder::asideDecoderFactory() const
{
    return &TightJpegDecoder::create;
}

bool TightDecoder::hasWorkOfItsOwn(const uchar *payload, qint64, const RfbRect &)
{
    return (payload[0] >> 4) != 0x8;
}

bool TightDecoder::copyRectTo(const RfbRect &rect, RfbFrameBuffer *target)
{
    if (!mFrameBuffer || !target || target == mFrameBuffer)
        return false;
    QMutexLocker sourceLocker(&mFrameBuffer->lock);
    QMutexLocker targetLocker(&target->lock);
    const RfbFrameBuffer &src = *mFrameBuffer;
    // Bounds in int, so that a 16-bit wrap of right or bottom cannot pass.
    if (!target->allocated || !src.allocated || src.pixelFormat.bytesPerPixel() != target->bytesPerPixel()
        || !rect.fitsIn(target->width, target->height) || !rect.fitsIn(src.width, src.height))
        return false;
    const int bpp = src.bytesPerPixel();
    const size_t rowBytes = size_t(rect.width) * bpp;
    for (int row = 0; row < rect.height; ++row) {
        const int y = rect.y + row;
        std::memcpy(target->pixels + qint64(y) * target->bytesPerLine() + qint64(rect.x) * bpp,
                    src.pixels + qint64(y) * src.bytesPerLine() + qint64(rect.x) * bpp, rowBytes);
    }
    return true;
}

} // namespace SkvViewer
