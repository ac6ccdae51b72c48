#include "rfb/RfbFrameBuffer.h"

#include "rfb/RfbDecodeLog.h"

#include <QMutexLocker>

#include <cstdlib>

RfbFrameBuffer::~RfbFrameBuffer()
{
    freePixels();
}

void RfbFrameBuffer::freePixels()
{
    std::free(pixels);
    pixels = nullptr;
    allocated = false;
}

void RfbFrameBuffer::release()
{
    QMutexLocker locker(&lock);
    freePixels();
    initialized = false;
    width = 0;
    height = 0;
}

bool RfbFrameBuffer::reinit(int newWidth, int newHeight, const RfbPixelFormat &format)
{
    QMutexLocker locker(&lock);
    freePixels();
    if (newWidth < 1 || newWidth > kMaxSide || newHeight < 1 || newHeight > kMaxSide || !format.isValid()) {
        qCWarning(lcRfbDecode, "Framebuffer size %dx%d at %d bits per pixel refused", newWidth, newHeight,
                  format.bitsPerPixel);
        initialized = false;
        width = 0;
        height = 0;
        return false;
    }
    width = newWidth;
    height = newHeight;
    pixelFormat = format;
    initialized = true;
    // 64-bit size; zero-filled so that no stale heap data is ever shown or recorded.
    const qint64 bytes = qint64(newWidth) * newHeight * format.bytesPerPixel();
    pixels = static_cast<uchar *>(std::calloc(size_t(bytes), 1));
    if (!pixels) {
        qCWarning(lcRfbDecode, "Framebuffer allocation of %lld bytes failed", static_cast<long long>(bytes));
        return false;
    }
    allocated = true;
    return true;
}
