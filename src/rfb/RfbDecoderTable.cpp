#include "rfb/RfbDecoderTable.h"

#include "rfb/CopyRectDecoder.h"
#include "rfb/RfbEncoding.h"
#include "rfb/TightDecoder.h"

namespace SkvViewer {

namespace {

template <typename Decoder>
std::shared_ptr<DecoderInterface> make()
{
    return std::make_shared<Decoder>();
}

const RfbDecoderTable::Row kRows[] = {
    { RfbEncoding::Tight, "Tight", &make<TightDecoder> },
    { RfbEncoding::CopyRect, "CopyRect", &make<CopyRectDecoder> },
};

} // namespace

void RfbDecoderTable::createDecoders()
{
    for (const Row &row : kRows)
        mDecoders.insert(row.encoding, row.create());
}

void RfbDecoderTable::clear()
{
    mDecoders.clear();
}

DecoderInterface *RfbDecoderTable::decoder(qint32 encoding) const
{
    const auto it = mDecoders.constFind(encoding);
    return it == mDecoders.cend() ? nullptr : it->get();
}

std::optional<qint32> RfbDecoderTable::initAll(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer)
{
    for (auto it = mDecoders.cbegin(); it != mDecoders.cend(); ++it) {
        if (!it.value()->init(format, frameBuffer))
            return it.key();
    }
    return std::nullopt;
}

const char *RfbDecoderTable::name(qint32 encoding)
{
    for (const Row &row : kRows) {
        if (row.encoding == encoding)
            return row.name;
    }
    return nullptr;
}

} // namespace SkvViewer
