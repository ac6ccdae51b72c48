#pragma once

#include "rfb/RfbRect.h"

#include <QtGlobal>

#include <functional>

class RfbFrameBuffer;

namespace SkvViewer {

class RfbInputBuffer;

// Handles the pseudo-rectangles the viewer asks for. Each is a bare 12-byte
// header; a DesktopSize one hands its width and height to the engine, which
// re-allocates the framebuffer and re-initialises the decoders.
class PseudoDecoder
{
public:
    using DesktopSizeHandler = std::function<void(int width, int height)>;

    explicit PseudoDecoder(RfbFrameBuffer *frameBuffer);
    virtual ~PseudoDecoder();

    // DecoderInterface::Done (header consumed), NeedMore (fewer than 12 bytes
    // buffered) or Refused (not a pseudo-encoding this decoder knows).
    // PointerPos and LastRect are skipped; DesktopSize calls applyDesktopSize.
    int handle(RfbInputBuffer &buffer, const RfbRect &rect, qint32 encoding,
               const DesktopSizeHandler &applyDesktopSize);

private:
    [[maybe_unused]] RfbFrameBuffer *mFrameBuffer;
};

} // namespace SkvViewer
