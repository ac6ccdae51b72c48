#pragma once

#include "rfb/DecoderInterface.h"
#include "rfb/TightDecoderContext.h"

namespace SkvViewer {

// Tight (encoding 7): feeds the push parser of TightDecoderContext straight
// from the input buffer. An incomplete rectangle consumes nothing and is
// parsed again from its first byte when more bytes have arrived.
class TightDecoder : public DecoderInterface
{
    Q_OBJECT
public:
    explicit TightDecoder(QObject *parent = nullptr);
    ~TightDecoder() override;

    bool init(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer) override;
    int decode(RfbInputBuffer &buffer, const RfbRect &rect) override;
    bool copyRectTo(const RfbRect &rect, RfbFrameBuffer *target) override;

private:
    TightDecoderContext mContext;
};

} // namespace SkvViewer
