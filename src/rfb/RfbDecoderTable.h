#pragma once

#include "rfb/DecoderInterface.h"

#include <QList>
#include <QMap>

#include <memory>
#include <optional>

class RfbFrameBuffer;

namespace SkvViewer {

// The engine's decoders by encoding (7 Tight, 1 CopyRect). Clearing the
// table destroys the decoders, which release the framebuffer.
class RfbDecoderTable
{
public:
    // Creates the Tight and CopyRect decoders (replacing any present).
    void createDecoders();
    void clear();
    bool isEmpty() const { return mDecoders.isEmpty(); }

    QList<qint32> ids() const { return mDecoders.keys(); }
    DecoderInterface *decoder(qint32 encoding) const;

    // init() of every decoder; the encoding of the first one that refuses, or nothing.
    std::optional<qint32> initAll(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer);

private:
    QMap<qint32, std::shared_ptr<DecoderInterface>> mDecoders;
};

} // namespace SkvViewer
