#include "rfb/DecoderInterface.h"

#include "rfb/CopyRectDecoder.h"
#include "rfb/RfbEncoding.h"
#include "rfb/TightDecoder.h"

namespace SkvViewer {

DecoderInterface::DecoderInterface(QObject *parent)
    : QObject(parent)
{
}

DecoderInterface::~DecoderInterface() = default;

std::shared_ptr<DecoderInterface> DecoderInterface::create(qint32 encoding)
{
    switch (encoding) {
    case RfbEncoding::Tight:
        return std::make_shared<TightDecoder>();
    case RfbEncoding::CopyRect:
        return std::make_shared<CopyRectDecoder>();
    default:
        return nullptr;
    }
}

} // namespace SkvViewer
