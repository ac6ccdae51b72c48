#include "rfb/DecoderInterface.h"

namespace SkvViewer {

DecoderInterface::DecoderInterface(QObject *parent)
    : QObject(parent)
{
}

DecoderInterface::~DecoderInterface() = default;

RfbParseResult DecoderInterface::measure(const uchar *, qint64, const RfbRect &)
{
    return RfbParseResult::invalid("Length unknown before decoding");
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
