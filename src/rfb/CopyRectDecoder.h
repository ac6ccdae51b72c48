#pragma once

#include "rfb/DecoderInterface.h"

namespace SkvViewer {

// CopyRect: moves an area of the framebuffer to another place. The owner
// hands it the target clipped to the framebuffer (its row says so); the
// source is clipped here. Rows are moved so that overlapping copies read
// every source row before it is overwritten.
class CopyRectDecoder : public DecoderInterface
{
public:
    int decode(RfbInputBuffer &buffer, const RfbRect &rect) override;

    RfbParseResult measure(const uchar *payload, qint64 available, const RfbRect &rect) override;
    // The source area: it is read, so it waits for whatever is written there.
    RfbParseResult readArea(const uchar *payload, qint64 available, const RfbRect &rect, RfbRect *area) override;
};

} // namespace SkvViewer
