#pragma once

#include <QImage>

class RfbFrameBuffer;

namespace SkvViewer {

// A copy of the framebuffer as an RGB32 image, taken under its lock; a null
// image when it holds no pixels. For tools and tests; the view paints its own.
class RfbFrameBufferImage
{
public:
    static QImage toImage(const RfbFrameBuffer &frameBuffer);
};

} // namespace SkvViewer
