#pragma once

#include "rfb/RfbPixelFormat.h"

#include <QMutex>
#include <QRect>
#include <QVector>

#include <vector>

#include <cstring>

// The framebuffer record: written by the decoders (on the protocol thread and
// on the engine's decoding workers), read by the view on the GUI thread.
// `lock` guards the record: the pixels, the memory's address, the size, the
// format, the flags and the dirty areas. Whoever writes pixels holds it (the
// protocol thread for a run of rectangles, a worker for the copy of a
// rectangle it decoded aside) and marks the rectangle dirty before letting
// go, so a reader always copies whole rectangles. reinit() and release() take
// it themselves and run on the protocol thread only, never while a worker
// writes; since nobody else changes the memory's address, the protocol
// thread's decoders read the fields without the lock and notice a
// re-allocation by `generation`. The owner of the decoders (RfbDecoderTable)
// checks each rectangle against the record and releases it when it drops them.
// Rows run top to bottom, each exactly width x bytesPerPixel bytes, each
// pixel an integer in the machine's byte order (see RfbPixelFormat). Bits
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

    // Changed areas, kept on a grid of tiles so that marking costs the same
    // however many rectangles arrive between two reads. The tiles are wide and
    // low: what changes is most often a few rows across the screen (a line of
    // text), and whoever shows the frame copies, compares and paints whole
    // tiles. Each rectangle is marked once it is written; reinit() marks the
    // whole frame. markDirty() takes the lock, the Locked variants expect the
    // caller to hold it.
    static constexpr int kDirtyTileWidth = 64;
    static constexpr int kDirtyTileHeight = 8;
    void markDirty(int x, int y, int w, int h);
    void markDirtyLocked(int x, int y, int w, int h);
    // The areas changed since the last call, clipped to the frame, as few
    // tile-aligned rectangles (runs of a tile row, joined with equal runs of
    // the rows below); forgets them.
    QVector<QRect> takeDirtyRectsLocked();

    int bytesPerPixel() const { return pixelFormat.bytesPerPixel(); }
    qint64 bytesPerLine() const { return qint64(width) * bytesPerPixel(); }
    qint64 byteCount() const { return bytesPerLine() * height; }

    // The pixel at (x, y) inside the size, an integer in the machine's byte
    // order (see RfbPixelFormat); the caller holds `lock` or writes nothing meanwhile.
    quint32 pixelAt(int x, int y) const
    {
        const uchar *p = pixels + (qint64(y) * width + x) * bytesPerPixel();
        switch (bytesPerPixel()) {
        case 1:
            return p[0];
        case 2: {
            quint16 v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            quint32 v;
            std::memcpy(&v, p, 4);
            return v;
        }
        }
    }

    // Fields of the record; guarded by `lock`.
    bool initialized = false;
    bool allocated = false;
    int width = 0;
    int height = 0;
    RfbPixelFormat pixelFormat;
    uchar *pixels = nullptr;
    // Counts the re-allocations and releases (changed under `lock`).
    quint64 generation = 0;
    mutable QMutex lock;

private:
    void freePixels();
    void resetDirty(bool allDirty);

    std::vector<quint8> mDirtyTiles;
    int mDirtyColumns = 0;
    int mDirtyRows = 0;
    bool mAnyDirty = false;
};
