#pragma once

#include "rfb/RfbPixelFormat.h"
#include "rfb/RfbRect.h"

#include <QtGlobal>

#include <memory>

namespace SkvViewer {

// Decodes a rectangle's block on a decoding worker (RfbDecodeManager), away
// from the stream: a function of the block's bytes, with state of its own
// that no other thread touches while it runs. Each worker gets an instance
// from the factory its decoder names (DecoderInterface::asideDecoderFactory).
class RfbAsideDecoder
{
public:
    using Factory = std::unique_ptr<RfbAsideDecoder> (*)();

    virtual ~RfbAsideDecoder() = default;

    // Writes the rect.width x rect.height pixels of the block to `pixels`,
    // rowBytes apart; false with errorText() when the block is refused.
    virtual bool decodeBlock(const uchar *data, qint64 size, const RfbRect &rect, uchar *pixels, qint64 rowBytes,
                             const RfbPixelFormat &format) = 0;
    virtual const char *errorText() const = 0;
};

} // namespace SkvViewer
