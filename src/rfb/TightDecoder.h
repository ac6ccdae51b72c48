#pragma once

#include "rfb/DecoderInterface.h"
#include "rfb/TightDecoderContext.h"

namespace SkvViewer {

// Tight (encoding 7): feeds the push parser of TightDecoderContext straight
// from the input buffer. An incomplete rectangle consumes nothing and is
// parsed again from its first byte when more bytes have arrived (neededBytes()
// tells when that is worth it). The caller holds the framebuffer's lock (see
// DecoderInterface); the framebuffer is checked again only after it was
// re-allocated.
class TightDecoder : public DecoderInterface
{
    Q_OBJECT
public:
    explicit TightDecoder(QObject *parent = nullptr);
    ~TightDecoder() override;

    bool init(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer) override;
    int decode(RfbInputBuffer &buffer, const RfbRect &rect) override;
    bool copyRectTo(const RfbRect &rect, RfbFrameBuffer *target) override;

    // A rectangle this decoder cannot write is refused by measure(); a JPEG
    // block goes aside, its stream resets kept here in stream order.
    RfbParseResult measure(const uchar *payload, qint64 available, const RfbRect &rect) override;
    AsidePlan planAside(const uchar *payload, qint64 available, const RfbRect &rect) override;
    bool prepareAside(const AsidePlan &plan) override;
    RfbAsideDecoder::Factory asideDecoderFactory() const override;
    // Anything but a solid fill.
    bool hasWorkOfItsOwn(const uchar *payload, qint64 available, const RfbRect &rect) override;

    // The streams' part of a control byte of a rectangle that is decoded
    // elsewhere: ends the streams of the mask (in stream order with the others).
    bool resetStreams(int mask);
    // Whether a rectangle lies inside framebuffer memory this decoder can write.
    bool isUsable(const RfbRect &rect);

private:
    bool followFrameBuffer();

    TightDecoderContext mContext;
    quint64 mGeneration = 0;
    bool mFrameBufferTaken = false;
};

} // namespace SkvViewer
