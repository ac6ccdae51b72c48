/*
 * Adapts the Tight push parser to the decoder interface. init binds the parser context to the
 * framebuffer and records its generation. Each later call rebinds only when that generation has
 * changed. decode feeds the parser exactly the byte counts it asks for, starting after the
 * rectangle header, and consumes input only once the rectangle is finished. measure and planAside
 * size a rectangle through TightRectLayout without decoding it; a JPEG block can be planned aside,
 * and prepareAside applies its control byte's stream resets in order.
 */
#include "rfb/TightDecoder.h"

#include "rfb/RfbDecodeLog.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"
#include "rfb/TightJpegDecoder.h"
#include "rfb/TightRectLayout.h"

#include <QMutexLocker>

namespace SkvViewer {

bool TightDecoder::init(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer)
{
    if (!DecoderInterface::init(format, frameBuffer))
        return false;
    QMutexLocker locker(&frameBuffer->lock);
    // Recorded under the lock, so that followFrameBuffer rebinds the context only after a later
    // re-allocation.
    mGeneration = frameBuffer->generation;
    // Without memory the context gets a null target, and the row stride equals the width.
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
    // A refused binding stays refused until the generation changes again, so every decode until
    // then returns Refused.
    if (!mFrameBufferTaken)
        setErrorString(QString::fromLatin1(tightErrorText(&mContext)));
    return mFrameBufferTaken;
}

int TightDecoder::decode(RfbInputBuffer &buffer, const RfbRect &rect)
{
    if (!mFrameBuffer) {
        setErrorString(QStringLiteral("Tight decoder used before init"));
        return Refused;
    }
    if (!followFrameBuffer())
        return Refused;
    // This is -1 for an empty rectangle, which skips the loop; otherwise it is 1, for the control
    // byte.
    int need = tightBeginRect(&mContext, rect.x, rect.y, rect.width, rect.height);
    // Offsets count from the start of the buffer, header included, so neededBytes is an absolute
    // size. For example, if a 16-colour palette at 4 bytes asks for 64 bytes, neededBytes becomes
    // offset + 64.
    int offset = RfbMessages::kRectHeaderLength;
    const int available = buffer.size();
    while (need > 0) {
        if (available - offset < need) {
            setNeededBytes(qint64(offset) + need);
            return NeedMore;
        }
        // tightFeed returns the next step's need, so the count just fed has to be kept for
        // advancing the offset.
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
    // The buffer is consumed only here, on Done; NeedMore and Refused leave it untouched.
    buffer.consume(offset);
    return Done;
}

RfbRect TightDecoder::changedArea(const RfbRect &rect) const
{
    // The context starts a rectangle with top h and bottom -1, so this catches a rectangle that
    // wrote no rows. If rows 3 to 5 changed in a rectangle at y 100, the result is y 103 with
    // height 3.
    if (mContext.changedBottom < mContext.changedTop)
        return RfbRect();
    return RfbRect::fromGeometry(rect.x, quint16(rect.y + mContext.changedTop), rect.width,
                                 quint16(mContext.changedBottom - mContext.changedTop + 1));
}

bool TightDecoder::isUsable(const RfbRect &rect)
{
    // An empty Tight rectangle has no defined payload.
    return mFrameBuffer && !rect.isEmpty() && followFrameBuffer();
}

RfbParseResult TightDecoder::measure(const uchar *payload, qint64 available, const RfbRect &rect)
{
    if (!isUsable(rect))
        return RfbParseResult::invalid("Rectangle the decoder cannot write");
    TightRectLayout layout;
    return TightRectLayout::measure(payload, available, rect.width, rect.height,
                                    mFrameBuffer->pixelFormat.tightPixelBytes(), &layout);
}

DecoderInterface::AsidePlan TightDecoder::planAside(const uchar *payload, qint64 available, const RfbRect &rect)
{
    AsidePlan plan;
    if (!isUsable(rect))
        return plan;
    TightRectLayout layout;
    const RfbParseResult r = TightRectLayout::measure(payload, available, rect.width, rect.height,
                                                      mFrameBuffer->pixelFormat.tightPixelBytes(), &layout);
    // Everything but a JPEG block that can be written (refused bytes
    // included) is decoded here, in order.
    if (r.isInvalid() || layout.kind != TightRectLayout::Kind::Jpeg)
        return plan;
    // A JPEG block that is still incomplete is reported with the length measured so far.
    plan.kind = r.needsMore() ? AsidePlan::NeedMore : AsidePlan::Aside;
    plan.length = r.length;
    plan.blockOffset = layout.dataOffset;
    plan.blockLength = layout.dataLength;
    // The low four bits of the control byte, which prepareAside applies in stream order.
    plan.streamState = layout.resetMask();
    return plan;
}

bool TightDecoder::prepareAside(const AsidePlan &plan)
{
    // The control byte's stream resets keep their place among the zlib rectangles.
    if (!tightResetStreams(&mContext, plan.streamState)) {
        setErrorString(QString::fromLatin1(tightErrorText(&mContext)));
        return false;
    }
    return true;
}

RfbAsideDecoder::Factory TightDecoder::asideDecoderFactory() const
{
    return &TightJpegDecoder::create;
}

bool TightDecoder::hasWorkOfItsOwn(const uchar *payload, qint64, const RfbRect &)
{
    // The control byte is read without looking at available, so at least one payload byte must be
    // present.
    return (payload[0] >> 4) != 0x8;
}

} // namespace SkvViewer
