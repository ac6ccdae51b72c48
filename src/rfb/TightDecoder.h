#pragma once

#include "rfb/DecoderInterface.h"
#include "rfb/TightDecoderContext.h"

namespace SkvViewer {

// Tight: feeds the push parser of TightDecoderContext straight from the
// input buffer. An incomplete rectangle consumes nothing and is parsed again
// from its first byte when more bytes have arrived (neededBytes() tells when
// that is worth it). The caller holds the framebuffer's lock and has checked
// the rectangle against it (see DecoderInterface); the context takes the
// framebuffer again only after it was re-allocated.
class TightDecoder : public DecoderInterface
{
public:
    bool init(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer) override;
    int decode(RfbInputBuffer &buffer, const RfbRect &rect) override;
    // The rows whose pixels the writers changed (a JPEG block: all).
    RfbRect changedArea(const RfbRect &rect) const override;

    // A rectangle this decoder cannot write is refused by measure(); a JPEG
    // block goes aside, its stream resets kept here in stream order.
    RfbParseResult measure(const uchar *payload, qint64 available, const RfbRect &rect) override;
    AsidePlan planAside(const uchar *payload, qint64 available, const RfbRect &rect) override;
    bool prepareAside(const AsidePlan &plan) override;
    RfbAsideDecoder::Factory asideDecoderFactory() const override;
    // Anything but a solid fill.
    bool hasWorkOfItsOwn(const uchar *payload, qint64 available, const RfbRect &rect) override;

private:
    bool followFrameBuffer();
    // Whether a rectangle (that fits the framebuffer) can be written.
    bool isUsable(const RfbRect &rect);

    TightDecoderContext mContext;
    quint64 mGeneration = 0;
    bool mFrameBufferTaken = false;
};

} // namespace SkvViewer
