/*
 * Owns the remote desktop's pixel memory and a grid of dirty tiles laid over it. reinit() and
 * release() free the old memory, bump `generation` and rebuild the grid for the new size. Writers
 * then mark the rectangles they fill with markDirty() or markDirtyLocked(), and the reader
 * collects them with takeDirtyRectsLocked(), which also clears the tiles it returns.
 */
#include "rfb/RfbFrameBuffer.h"

#include "rfb/RfbDecodeLog.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstdlib>

RfbFrameBuffer::~RfbFrameBuffer()
{
    freePixels();
}

void RfbFrameBuffer::freePixels()
{
    // Bumped on every free, including the free that starts each reinit(), so a decoder comparing
    // `generation` sees the change even if calloc hands back the same address.
    ++generation;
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
    // Runs after the size is zeroed, so the grid becomes empty and nothing reports dirty.
    resetDirty(false);
}

bool RfbFrameBuffer::reinit(int newWidth, int newHeight, const RfbPixelFormat &format)
{
    QMutexLocker locker(&lock);
    // Freed before the checks, so a refused size also drops the previous memory.
    freePixels();
    if (newWidth < 1 || newWidth > kMaxSide || newHeight < 1 || newHeight > kMaxSide || !format.isValid()) {
        qCWarning(lcRfbDecode, "Framebuffer size %dx%d at %d bits per pixel refused", newWidth, newHeight,
                  format.bitsPerPixel);
        initialized = false;
        width = 0;
        height = 0;
        resetDirty(false);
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
        // The grid matches the new size but stays clear; markDirtyLocked() returns early while
        // pixels is null.
        resetDirty(false);
        return false;
    }
    allocated = true;
    // New memory: whoever shows the frame must take all of it again.
    resetDirty(true);
    return true;
}

void RfbFrameBuffer::resetDirty(bool allDirty)
{
    // Rounds up: width 1000 gives (1000+63)/64 = 16 columns, height 600 gives (600+7)/8 = 75 rows.
    mDirtyColumns = (width + kDirtyTileWidth - 1) / kDirtyTileWidth;
    mDirtyRows = (height + kDirtyTileHeight - 1) / kDirtyTileHeight;
    mDirtyTiles.assign(size_t(mDirtyColumns) * size_t(mDirtyRows), allDirty ? 1 : 0);
    // A zero-sized frame has no tiles, so it never reports dirty even when allDirty is asked.
    mAnyDirty = allDirty && !mDirtyTiles.empty();
}

void RfbFrameBuffer::markDirty(int x, int y, int w, int h)
{
    QMutexLocker locker(&lock);
    markDirtyLocked(x, y, w, h);
}

void RfbFrameBuffer::markDirtyLocked(int x, int y, int w, int h)
{
    // Clipped in 64 bits: rectangles come from the wire.
    const qint64 x0 = std::max<qint64>(x, 0), y0 = std::max<qint64>(y, 0);
    // Clips to the frame, and a zero or negative w or h leaves an empty range. For example, x =
    // -10 with w = 20 gives x0 = 0 and x1 = 10.
    const qint64 x1 = std::min<qint64>(qint64(x) + w, width), y1 = std::min<qint64>(qint64(y) + h, height);
    if (x0 >= x1 || y0 >= y1 || !pixels || mDirtyTiles.empty())
        return;
    // Tile indices are inclusive and built from the last covered pixel: x0 = 60, x1 = 130 gives
    // tx0 = 0 and tx1 = 129/64 = 2.
    const int tx0 = int(x0 / kDirtyTileWidth), tx1 = int((x1 - 1) / kDirtyTileWidth);
    const int ty0 = int(y0 / kDirtyTileHeight), ty1 = int((y1 - 1) / kDirtyTileHeight);
    for (int ty = ty0; ty <= ty1; ++ty)
        std::fill_n(mDirtyTiles.begin() + qint64(ty) * mDirtyColumns + tx0, tx1 - tx0 + 1, quint8(1));
    mAnyDirty = true;
}

QVector<QRect> RfbFrameBuffer::takeDirtyRectsLocked()
{
    QVector<QRect> rects;
    if (!mAnyDirty)
        return rects;
    // Index in rects of each run of the previous tile row, in x order.
    QVector<int> previousRow, currentRow;
    for (int ty = 0; ty < mDirtyRows; ++ty) {
        quint8 *row = mDirtyTiles.data() + qint64(ty) * mDirtyColumns;
        const int top = ty * kDirtyTileHeight;
        const int bottom = std::min(top + kDirtyTileHeight, height);
        currentRow.clear();
        // Runs in both rows come in x order, so `match` only moves forward within a row.
        int match = 0;
        for (int tx = 0; tx < mDirtyColumns;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            const int start = tx;
            while (tx < mDirtyColumns && row[tx])
                row[tx++] = 0;
            const int left = start * kDirtyTileWidth;
            // The last column is clipped: at width 1000 a run ending in column 16 stops at 1000,
            // not 1024.
            const int right = std::min(tx * kDirtyTileWidth, width);
            while (match < previousRow.size() && rects.at(previousRow.at(match)).left() < left)
                ++match;
            if (match < previousRow.size()) {
                QRect &above = rects[previousRow.at(match)];
                // Only a run with exactly the same columns directly above is extended. A run over
                // x 0..127 in tile rows 0 and 1 turns (0,0,128,8) into a rectangle 16 rows high.
                if (above.left() == left && above.right() == right - 1 && above.bottom() == top - 1) {
                    above.setBottom(bottom - 1);
                    currentRow.append(previousRow.at(match));
                    continue;
                }
            }
            currentRow.append(rects.size());
            rects.append(QRect(left, top, right - left, bottom - top));
        }
        // A row without runs empties previousRow, so rectangles never join across a clean tile
        // row.
        previousRow.swap(currentRow);
    }
    mAnyDirty = false;
    return rects;
}
