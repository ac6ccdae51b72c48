#pragma once

#include "rfb/RfbPixelFormat.h"
#include "ui/view/ViewRgb32Row.h"

#include <QImage>
#include <QRegion>
#include <QThreadPool>

#include <vector>

class RfbFrameBuffer;

namespace SkvViewer {

// The view's own RGB32 copy of the framebuffer. Each refresh looks, under
// the framebuffer's lock, only at what the decoders marked as changed (8- and
// 16-bit pixels through a colour table built from the framebuffer's own
// format, read in the same locked section) and takes only the tiles whose
// pixels really differ from the image: a server that sends the same pixels
// again (the full update that answers a time-out on a static screen) costs a
// comparison, no copy and no paint.
//
// The image is handed out as a shared frame (a recording keeps the last
// one). Writing into a shared image would copy it whole, so while a frame is
// held there are two: a refresh writes into the one nobody else holds and
// brings it up to date with what changed since it was last current. Once
// nobody holds the current one, the other goes.
//
// Large copies run in bands on a few threads.
class ViewFrameCopier
{
public:
    ViewFrameCopier();

    struct Result
    {
        QRegion changed;      // in image coordinates, tiles of the dirty grid; empty when nothing changed
        bool resized = false; // the image took a new size
    };

    Result refresh(RfbFrameBuffer &frameBuffer);

    // The opaque colour of every pixel value of an 8- or 16-bit format (each
    // channel c x 255 / max, rounded down); empty for other depths.
    static std::vector<QRgb> colorTable(const RfbPixelFormat &format);

    // The current image; null before the first refresh with pixels and after clear().
    const QImage &image() const { return mImages[mCurrent]; }
    // Forgets the images: the next refresh takes the whole frame.
    void clear();
    // Images held (0 to 2).
    int imageCount() const { return int(!mImages[0].isNull()) + int(!mImages[1].isNull()); }

    // Pixels written into the images, by the last refresh and in all.
    quint64 lastCopiedPixels() const { return mLastCopied; }
    quint64 copiedPixels() const { return mTotalCopied; }
    // Marked pixels found equal to the image, in all.
    quint64 unchangedPixels() const { return mTotalUnchanged; }

private:
    enum class Conversion { None, Rgb32, Table8, Table16, Channels32 };

    // Builds the conversion for a format; true when it differs from the last one.
    bool prepare(const RfbPixelFormat &format);
    void copy(const RfbFrameBuffer &frameBuffer, QImage &target, const QRegion &region);
    void copyRect(const RfbFrameBuffer &frameBuffer, uchar *targetBits, qsizetype targetStride, const QRect &r) const;
    // Converts w pixels of a framebuffer row.
    void convertRow(const uchar *source, QRgb *out, int w) const;
    // w pixels of a framebuffer row differ from the image's (scratch: room for w pixels).
    bool rowDiffers(const uchar *source, const QRgb *shown, int w, QRgb *scratch) const;
    // The tiles of the marked rectangles whose pixels differ from the image;
    // with `write`, the rows that differ are written into it as well.
    QRegion differingTiles(const RfbFrameBuffer &frameBuffer, QImage &image, const QVector<QRect> &marked, bool write);

    QImage mImages[2];
    int mCurrent = 0;
    // What changed in the current image since the other one was current.
    QRegion mOtherLacks;

    const ViewRgb32Row::Functions mRgb32; // the default format's rows, on AVX2 where the processor has it
    bool mPrepared = false;
    RfbPixelFormat mFormat;
    Conversion mConversion = Conversion::None;
    std::vector<QRgb> mTable;                        // by pixel value (8 and 16 bits)
    std::vector<quint8> mRed, mGreen, mBlue;         // by channel value (other 32-bit formats)

    QThreadPool mPool;
    quint64 mLastCopied = 0;
    quint64 mTotalCopied = 0;
    quint64 mTotalUnchanged = 0;
};

} // namespace SkvViewer
