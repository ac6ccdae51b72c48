#pragma once

#include "rfb/RfbPixelFormat.h"

#include <QMutex>
#include <QRect>
#include <QVector>

#include <vector>

// The framebuffer record: written by the decoders on the protocol thread,
// read by the view on the GUI thread. Both hold `lock` while they touch
// `pixels`, the size or the flags; reinit() and release() take it themselves.
// Rows run top to bottom, each exactly width x bytesPerPixel bytes. Bits
// above the depth are padding: in the default format JPEG rectangles leave
// libjpeg's 0xFF in the top byte, every other writer leaves 0.
class RfbFrameBuffer
{
public:
    static constexpr int kMaxSide = 16384;

    RfbFrameBuffer() = default;
    ~RfbFrameBuffer();
    RfbFrameBuffer(const RfbFrameBuffer &) = delete;
    RfbFrameBuffer &operator=(const RfbFrameBuffer &) = delete;

    // Frees the pixel memory and clears the flags and the size.
    void release();

    // Frees the old memory and allocates zero-filled memory for the new size
    // and format. A side outside 1..kMaxSide or a format the decoders cannot
    // write is refused before anything is allocated. False (pixels null,
    // allocated false) when refused or when the memory cannot be had.
    bool reinit(int width, int height, const RfbPixelFormat &format);

    // Changed areas, kept on a grid of kDirtyTile-pixel squares so that marking
    // costs the same however many rectangles arrive between two reads. The
    // decoders' writer marks each rectangle once it is written; reinit()
    // marks the whole frame. markDirty() takes the lock, the Locked variants
    // expect the caller to hold it.
    static constexpr int kDirtyTile = 64;
    void markDirty(int x, int y, int w, int h);
    void markDirtyLocked(int x, int y, int w, int h);
    bool hasDirtyLocked() const { return mAnyDirty; }
    // The areas changed since the last call, clipped to the frame, as few
    // tile-aligned rectangles (runs of a tile row, joined with equal runs of
    // the rows below); forgets them.
    QVector<QRect> takeDirtyRectsLocked();

    int bytesPerPixel() const { return pixelFormat.bytesPerPixel(); }
    qint64 bytesPerLine() const { return qint64(width) * bytesPerPixel(); }
    qint64 byteCount() const { return bytesPerLine() * height; }

    // Fields of the record; guarded by `lock`.
    bool initialized = false;
    bool allocated = false;
    int width = 0;
    int height = 0;
    RfbPixelFormat pixelFormat;
    uchar *pixels = nullptr;
    mutable QMutex lock;

private:
    void freePixels();
    void resetDirty(bool allDirty);

    std::vector<quint8> mDirtyTiles;
    int mDirtyColumns = 0;
    int mDirtyRows = 0;
    bool mAnyDirty = false;
};
