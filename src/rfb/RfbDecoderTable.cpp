#include "rfb/RfbDecoderTable.h"

#include "rfb/RfbEncoding.h"

namespace SkvViewer {

void RfbDecoderTable::createDecoders()
{
    mDecoders.insert(RfbEncoding::Tight, DecoderInterface::create(RfbEncoding::Tight));
    mDecoders.insert(RfbEncoding::CopyRect, DecoderInterface::create(RfbEncoding::CopyRect));
}

void RfbDecoderTable::clear()
{
    mDecoders.clear();
}

DecoderInterface *RfbDecoderTable::decoder(qint32 encoding) const
{
    return mDecoders.value(encoding).get();
}

std::optional<qint32> RfbDecoderTable::initAll(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer)
{
    for (auto it = mDecoders.cbegin(); it != mDecoders.cend(); ++it) {
        if (!it.value()->init(format, frameBuffer))
            return it.key();
    }
    return std::nullopt;
}

} // namespace SkvViewer
