#include "rfb/PseudoDecoder.h"

#include "rfb/DecoderInterface.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

namespace SkvViewer {

int PseudoDecoder::handle(RfbInputBuffer &buffer, const RfbRect &rect, qint32 encoding,
                          const DesktopSizeHandler &applyDesktopSize)
{
    const RfbEncodingTable::Row *row = RfbEncodingTable::find(encoding);
    if (!row || row->kind != RfbEncodingTable::Kind::Pseudo)
        return DecoderInterface::Refused;
    if (buffer.size() < RfbMessages::kRectHeaderLength)
        return DecoderInterface::NeedMore;
    buffer.consume(RfbMessages::kRectHeaderLength);
    if (row->pseudo == RfbEncodingTable::Pseudo::ResizesDesktop && applyDesktopSize)
        applyDesktopSize(rect.width, rect.height);
    return DecoderInterface::Done;
}

} // namespace SkvViewer
