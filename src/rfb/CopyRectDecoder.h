#pragma once

#include "rfb/DecoderInterface.h"

namespace SkvViewer {

// CopyRect: moves an area of the framebuffer to another place. The area is
// clipped to the framebuffer; rows are moved so that overlapping copies read
// every source row before it is overwritten.
class CopyRectDecoder : public DecoderInterface
{
    Q_OBJECT
public:
    explicit CopyRectDecoder(QObject *parent = nullptr);
    ~CopyRectDecoder() override;

    bool init(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer) override;
    int decode(RfbInputBuffer &buffer, const RfbRect &rect) override;
    bool copyRectTo(const RfbRect &rect, RfbFrameBuffer *target) override;

    RfbParseResult measure(const uchar *payload, qint64 available, const RfbRect &rect) override;
    // The source area: it is read, so it waits for whatever is written there.
    RfbParseResult readArea(const uchar *payload, qint64 available, const RfbRect &rect, RfbRect *area) override;
};

} // namespace SkvViewer
