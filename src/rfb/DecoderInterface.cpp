#include "rfb/DecoderInterface.h"

#include "rfb/RfbFrameBuffer.h"

#include <QMutexLocker>

namespace SkvViewer {

DecoderInterface::~DecoderInterface() = default;

bool DecoderInterface::init(const RfbPixelFormat &, RfbFrameBuffer *frameBuffer)
{
    mFrameBuffer = frameBuffer;
    if (!frameBuffer)
        return false;
    QMutexLocker locker(&frameBuffer->lock);
    return frameBuffer->initialized;
}

RfbParseResult DecoderInterface::readArea(const uchar *, qint64, const RfbRect &, RfbRect *area)
{
    *area = RfbRect();
    return RfbParseResult::ok(0);
}

DecoderInterface::AsidePlan DecoderInterface::planAside(const uchar *, qint64, const RfbRect &)
{
    return {};
}

bool DecoderInterface::prepareAside(const AsidePlan &)
{
    return true;
}

RfbAsideDecoder::Factory DecoderInterface::asideDecoderFactory() const
{
    return nullptr;
}

bool DecoderInterface::hasWorkOfItsOwn(const uchar *, qint64, const RfbRect &)
{
    return false;
}

} // namespace SkvViewer
