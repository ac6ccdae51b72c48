#pragma once

#include "rfb/RfbRect.h"

#include <QtGlobal>

#include <functional>

namespace SkvViewer {

class RfbInputBuffer;

// Handles the pseudo-rectangles the viewer asks for, as their rows of
// RfbEncodingTable say. Each is a bare 12-byte header; a DesktopSize one
// hands its width and height to the engine, which re-allocates the
// framebuffer and re-initialises the decoders. What a rectangle does to the
// update around it (waiting for the rectangles before it, ending the update)
// is the update decoder's.
class PseudoDecoder
{
public:
    using DesktopSizeHandler = std::function<void(int width, int height)>;

    PseudoDecoder() = delete;

    // DecoderInterface::Done (header consumed), NeedMore (fewer than 12 bytes
    // buffered) or Refused (no pseudo-encoding the viewer accepts).
    static int handle(RfbInputBuffer &buffer, const RfbRect &rect, qint32 encoding,
                      const DesktopSizeHandler &applyDesktopSize);
};

} // namespace SkvViewer
