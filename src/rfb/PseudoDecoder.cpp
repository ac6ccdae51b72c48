#include "rfb/PseudoDecoder.h"

#include "rfb/DecoderInterface.h"
#include "rfb/RfbEncoding.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

namespace SkvViewer {

PseudoDecoder::PseudoDecoder(RfbFrameBuffer *frameBuffer)
    : mFrameBuffer(frameBuffer)
{
}

PseudoDecoder::~PseudoDecoder() = default;

int PseudoDecoder::handle(RfbInputBuffer &buffer, const RfbRect &rect, qint32 encoding,
                          const DesktopSizeHandler &applyDesktopSize)
{
    switch (encoding) {
    case RfbEncoding::PointerPos:
    case RfbEncoding::LastRect:
    case RfbEncoding::DesktopSize:
        break;
    default:
        return DecoderInterface::Refused;
    }
    if (buffer.size() < RfbMessages::kRectHeaderLength)
        return DecoderInterface::NeedMore;
    buffer.consume(RfbMessages::kRectHeaderLength);
    if (encoding == RfbEncoding::DesktopSize && applyDesktopSize)
        applyDesktopSize(rect.width, rect.height);
    return DecoderInterface::Done;
}

} // namespace SkvViewer
