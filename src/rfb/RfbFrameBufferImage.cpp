/*
 * Converts the framebuffer into an RGB32 QImage while holding its lock. The default format is
 * copied as it stands, and any other format is converted pixel by pixel, with each channel scaled
 * to 8 bits.
 */
#include "rfb/RfbFrameBufferImage.h"

#include "rfb/RfbFrameBuffer.h"

#include <QMutexLocker>

namespace SkvViewer {

namespace {

// Scales a channel of `max` levels to 0..255.
inline uint channel(quint32 pixel, int shift, int max)
{
    // Masks the channel, then scales it to 0..255: with max 31, a value of 16 gives 16*255/31 =
    // 131 and 31 gives 255. A max of 0 yields 0.
    return max > 0 ? ((pixel >> shift) & quint32(max)) * 255u / uint(max) : 0u;
}

} // namespace

QImage RfbFrameBufferImage::toImage(const RfbFrameBuffer &fb)
{
    QMutexLocker locker(&fb.lock);
    if (!fb.allocated || !fb.pixels || fb.width <= 0 || fb.height <= 0)
        return QImage();
    const RfbPixelFormat &pf = fb.pixelFormat;
    const int bpp = pf.bytesPerPixel();
    if (pf == defaultPixelFormat) {
        // 0x00RRGGBB in the machine's order is exactly RGB32.
        return QImage(fb.pixels, fb.width, fb.height, int(fb.bytesPerLine()), QImage::Format_RGB32).copy();
    }
    QImage image(fb.width, fb.height, QImage::Format_RGB32);
    // Null when the image memory cannot be allocated.
    if (image.isNull())
        return image;
    for (int y = 0; y < fb.height; ++y) {
        const uchar *row = fb.pixels + qint64(y) * fb.bytesPerLine();
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < fb.width; ++x) {
            quint32 p = 0;
            // Reads 1, 2 or otherwise 4 bytes in the machine's order, as pixelAt() does.
            if (bpp == 1)
                p = row[x];
            else if (bpp == 2)
                p = reinterpret_cast<const quint16 *>(row)[x];
            else
                p = reinterpret_cast<const quint32 *>(row)[x];
            out[x] = qRgb(int(channel(p, pf.redShift, pf.redMax)), int(channel(p, pf.greenShift, pf.greenMax)),
                          int(channel(p, pf.blueShift, pf.blueMax)));
        }
    }
    return image;
}

} // namespace SkvViewer
