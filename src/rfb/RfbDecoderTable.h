#pragma once

#include "rfb/DecoderInterface.h"

#include <QList>
#include <QMap>

#include <memory>
#include <optional>

class RfbFrameBuffer;

namespace SkvViewer {

// The engine's decoders by encoding. Its rows (RfbDecoderTable.cpp) are the
// one list of the encodings that carry pixels: a new encoding is a decoder
// class and a row there. Clearing the table destroys the decoders, which
// release the framebuffer.
class RfbDecoderTable
{
public:
    struct Row
    {
        qint32 encoding;
        const char *name; // as logged
        std::shared_ptr<DecoderInterface> (*create)();
    };

    // Creates a decoder for every row (replacing any present).
    void createDecoders();
    void clear();
    bool isEmpty() const { return mDecoders.isEmpty(); }

    QList<qint32> ids() const { return mDecoders.keys(); }
    DecoderInterface *decoder(qint32 encoding) const;

    // init() of every decoder; the encoding of the first one that refuses, or nothing.
    std::optional<qint32> initAll(const RfbPixelFormat &format, RfbFrameBuffer *frameBuffer);

    // The row's name of an encoding; null for one without a row.
    static const char *name(qint32 encoding);

private:
    QMap<qint32, std::shared_ptr<DecoderInterface>> mDecoders;
};

} // namespace SkvViewer
