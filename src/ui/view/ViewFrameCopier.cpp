/*
 * Copies an RFB framebuffer into an RGB32 QImage that can be shared out, converting 8-, 16- and
 * 32-bit pixel formats through lookup tables built once per format. refresh works under the
 * framebuffer's lock: on a new size or format it reallocates and copies everything, otherwise it
 * compares the dirty rectangles tile by tile and reports only the tiles whose pixels really
 * differ, merged into few rectangles. Two images alternate so that a frame someone still shares is
 * never overwritten: while the current one is shared, changes go into the other, which also
 * catches up on mOtherLacks, the area it missed. Large copies are cut into row bands run on a
 * small pool through ViewBands, and default-format rows use an AVX2 build of the same loop when
 * the processor has it.
 */
#include "ui/view/ViewFrameCopier.h"

#include "rfb/RfbFrameBuffer.h"
#include "ui/view/ViewBands.h"

#include <QLoggingCategory>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>
#include <utility>

namespace SkvViewer {

namespace {

// c x 255 / max, rounded down.
inline quint8 scaled(quint32 value, quint32 max)
{
    // Bits above max are masked off and a zero max gives 0; with max 31, value 16 gives 16 x 255 /
    // 31 = 131 and value 31 gives 255.
    return quint8(max ? (value & max) * 255u / max : 0u);
}

// Rows of the default format, whose pixels are RGB32 but for the padding
// byte (0 or libjpeg's 0xFF; RGB32 wants 0xFF). Each is one pass without
// branches, which the vectoriser widens.

// Whether w pixels differ from the image's.
inline bool rgb32RowDiffers(const quint32 *__restrict in, const quint32 *__restrict shown, int w)
{
    quint32 difference = 0;
    // Setting the padding byte before the XOR makes a pixel that differs from the shown one only
    // there count as equal.
    for (int x = 0; x < w; ++x)
        difference |= (in[x] | 0xFF000000u) ^ shown[x];
    return difference != 0;
}

// Writes w pixels over the image's and tells whether any differed: one pass
// over both rows; storing an equal pixel again costs less than a second pass.
inline bool rgb32RowWrite(const quint32 *__restrict in, quint32 *__restrict shown, int w)
{
    quint32 difference = 0;
    for (int x = 0; x < w; ++x) {
        const quint32 v = in[x] | 0xFF000000u;
        difference |= v ^ shown[x];
        // Afterwards the shown row equals the source with the padding byte set, whatever the
        // return value.
        shown[x] = v;
    }
    return difference != 0;
}

bool rgb32DiffersPlain(const quint32 *in, const quint32 *shown, int w)
{
    return rgb32RowDiffers(in, shown, w);
}

bool rgb32WritePlain(const quint32 *in, quint32 *shown, int w)
{
    return rgb32RowWrite(in, shown, w);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// The same loop body compiled for AVX2 so the vectoriser may use wider registers; reached only
// when hasAvx2 is true.
__attribute__((target("avx2"))) bool rgb32DiffersAvx2(const quint32 *in, const quint32 *shown, int w)
{
    return rgb32RowDiffers(in, shown, w);
}

__attribute__((target("avx2"))) bool rgb32WriteAvx2(const quint32 *in, quint32 *shown, int w)
{
    return rgb32RowWrite(in, shown, w);
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

using Rgb32DiffersFunction = bool (*)(const quint32 *, const quint32 *, int);
using Rgb32WriteFunction = bool (*)(const quint32 *, quint32 *, int);

Rgb32DiffersFunction rgb32DiffersFunction()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (hasAvx2())
        return rgb32DiffersAvx2;
#endif
    return rgb32DiffersPlain;
}

Rgb32WriteFunction rgb32WriteFunction()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (hasAvx2())
        return rgb32WriteAvx2;
#endif
    return rgb32WritePlain;
}

// Chosen once, on first use (after the processor's features are known).
bool rgb32Differs(const uchar *source, const QRgb *shown, int w)
{
    static const Rgb32DiffersFunction function = rgb32DiffersFunction();
    return function(reinterpret_cast<const quint32 *>(source), shown, w);
}

bool rgb32Write(const uchar *source, uchar *shown, int w)
{
    static const Rgb32WriteFunction function = rgb32WriteFunction();
    return function(reinterpret_cast<const quint32 *>(source), reinterpret_cast<quint32 *>(shown), w);
}

} // namespace

// Entry p is the colour of pixel value p: each channel is p shifted by its shift, masked and
// scaled to 0..255; with 16 bits, red shift 11 and red max 31, p = 63488 gives 63488 >> 11 = 31
// and red 255.
std::vector<QRgb> ViewFrameCopier::colorTable(const RfbPixelFormat &format)
{
    if (format.bitsPerPixel != 8 && format.bitsPerPixel != 16)
        return {};
    const quint32 rm = quint32(format.redMax), gm = quint32(format.greenMax), bm = quint32(format.blueMax);
    const quint32 entries = 1u << format.bitsPerPixel;
    std::vector<QRgb> table(entries);
    for (quint32 p = 0; p < entries; ++p)
        table[p] = qRgb(scaled(p >> format.redShift, rm), scaled(p >> format.greenShift, gm),
                        scaled(p >> format.blueShift, bm));
    return table;
}

// The pool gets kMaxThreads - 1 threads because the calling thread takes bands too.
ViewFrameCopier::ViewFrameCopier()
{
    ViewBands::configure(mPool);
}

// The next refresh reallocates and copies the whole framebuffer; the format and its tables are
// kept.
void ViewFrameCopier::clear()
{
    mImages[0] = QImage();
    mImages[1] = QImage();
    mCurrent = 0;
    mOtherLacks = QRegion();
}

bool ViewFrameCopier::prepare(const RfbPixelFormat &format)
{
    // Unchanged format: the tables still hold, and the false return lets refresh keep its images.
    if (mPrepared && format == mFormat)
        return false;
    mPrepared = true;
    mFormat = format;
    mTable.clear();
    mRed.clear();
    mGreen.clear();
    mBlue.clear();
    const quint32 rm = quint32(format.redMax), gm = quint32(format.greenMax), bm = quint32(format.blueMax);
    switch (format.bitsPerPixel) {
    case 8:
    case 16:
        // Built once per format, never per tick.
        mConversion = format.bitsPerPixel == 8 ? Conversion::Table8 : Conversion::Table16;
        mTable = colorTable(format);
        break;
    case 32:
        if (format == defaultPixelFormat) {
            mConversion = Conversion::Rgb32; // 0x00RRGGBB is RGB32 but for the padding byte
            break;
        }
        // One table per channel, indexed by the masked channel value, so a pixel costs three
        // lookups instead of three divisions.
        mConversion = Conversion::Channels32;
        for (auto [table, max] : {std::pair{&mRed, rm}, std::pair{&mGreen, gm}, std::pair{&mBlue, bm}}) {
            table->resize(max + 1);
            for (quint32 v = 0; v <= max; ++v)
                (*table)[v] = scaled(v, max);
        }
        break;
    default:
        // refresh returns an empty result on every tick for such a depth.
        mConversion = Conversion::None;
        break;
    }
    return true;
}

ViewFrameCopier::Result ViewFrameCopier::refresh(RfbFrameBuffer &frameBuffer)
{
    Result result;
    mLastCopied = 0;
    // Held for the whole call, including the copying done on band threads.
    QMutexLocker locker(&frameBuffer.lock);
    // No buffer or a zero size: an empty result, nothing changed and nothing resized.
    if (!frameBuffer.allocated || !frameBuffer.pixels || frameBuffer.width <= 0 || frameBuffer.height <= 0)
        return result;
    const QVector<QRect> dirty = frameBuffer.takeDirtyRectsLocked();
    const QSize size(frameBuffer.width, frameBuffer.height);
    const QRect whole(QPoint(0, 0), size);
    const bool formatChanged = prepare(frameBuffer.pixelFormat);
    if (mConversion == Conversion::None)
        return result;

    QImage &current = mImages[mCurrent];
    // First use, new size or new format: a fresh image filled from the whole framebuffer; resized
    // is true only for a new size, so a format change alone repaints without resizing.
    if (current.isNull() || current.size() != size || formatChanged) {
        result.resized = current.size() != size;
        current = QImage(size, QImage::Format_RGB32);
        // The second image has the old size or format, so it goes together with the area it
        // lacked.
        mImages[1 - mCurrent] = QImage();
        mOtherLacks = QRegion();
        if (current.isNull()) {
            qWarning("View image of %dx%d could not be allocated", size.width(), size.height());
            return result;
        }
        copy(frameBuffer, current, whole);
        mTotalCopied += mLastCopied;
        result.changed = whole;
        return result;
    }
    if (dirty.isEmpty())
        return result;

    if (current.isDetached()) {
        // Nobody else holds the image: the rows that differ go straight into
        // it, and the second image is not needed (any more).
        mImages[1 - mCurrent] = QImage();
        mOtherLacks = QRegion();
        result.changed = differingTiles(frameBuffer, current, dirty, true);
        mTotalCopied += mLastCopied;
        return result;
    }

    // The frame handed out must stay as it is: look first, then bring the
    // other image up to date.
    const QRegion changed = differingTiles(frameBuffer, current, dirty, false);
    if (changed.isEmpty())
        return result;
    int target = mCurrent;
    QImage &other = mImages[1 - mCurrent];
    // A missing or wrongly sized other image is allocated and lacks everything; if allocation
    // fails it stays null and the current image is written instead.
    if (other.isNull() || other.size() != size) {
        other = QImage(size, QImage::Format_RGB32);
        mOtherLacks = whole;
    }
    // The other image is written only while nobody shares it.
    if (!other.isNull() && other.isDetached())
        target = 1 - mCurrent;
    // Both images shared: bits() in copy detaches the current image from the frame handed out,
    // which keeps its pixels; an existing other image now lacks this change too.
    if (target == mCurrent) {
        copy(frameBuffer, mImages[mCurrent], changed);
        if (!mImages[1 - mCurrent].isNull())
            mOtherLacks += changed;
    } else {
        // The other image catches up and becomes current; the one left behind lacks exactly this
        // tick's change. Example: with image 0 held and image 1 new, tick 1 fills image 1 wholly
        // and leaves mOtherLacks = R1; with image 1 then held and image 0 free, tick 2 writes R2 +
        // R1 into image 0.
        copy(frameBuffer, mImages[target], changed + mOtherLacks);
        mOtherLacks = changed;
        mCurrent = target;
    }
    mTotalCopied += mLastCopied;
    result.changed = changed;
    return result;
}

// Returns the tiles of the marked rectangles that have at least one differing row, merged into
// rectangles; with write, the differing rows are also stored into image, which refresh then holds
// alone.
QRegion ViewFrameCopier::differingTiles(const RfbFrameBuffer &fb, QImage &image, const QVector<QRect> &marked,
                                        bool write)
{
    constexpr int tileWidth = RfbFrameBuffer::kDirtyTileWidth;
    constexpr int tileHeight = RfbFrameBuffer::kDirtyTileHeight;
    // The per-band flags cover the tile columns of a rectangle kMaxSide pixels wide.
    constexpr int maxColumns = (RfbFrameBuffer::kMaxSide + tileWidth - 1) / tileWidth;
    const qint64 sourceStride = fb.bytesPerLine();
    const int bpp = fb.bytesPerPixel();
    const qsizetype stride = image.bytesPerLine();
    // constBits(): bits() would copy an image that someone else holds.
    uchar *bits = write ? image.bits() : nullptr;
    const uchar *shownBits = write ? bits : image.constBits();
    // One tile row, converted for comparing formats other than the default RGB32 one.
    QRgb scratch[tileWidth];
    bool differs[maxColumns];
    std::vector<std::pair<int, int>> hits; // (tile row, tile column)
    // The marked rectangles lie on the tile grid. Row by row through a band
    // of tiles: memory is read in the order it lies.
    for (const QRect &r : marked) {
        const int columns = (r.width() + tileWidth - 1) / tileWidth;
        for (int top = r.top(); top <= r.bottom(); top += tileHeight) {
            const int bottom = std::min(top + tileHeight, r.bottom() + 1);
            std::fill_n(differs, columns, false);
            int open = columns; // tiles still equal so far
            // Without write, reading stops once every tile of the band differs; with write each
            // row is visited, since each differing row must be stored.
            for (int y = top; y < bottom && (write || open > 0); ++y) {
                const uchar *sourceRow = fb.pixels + qint64(y) * sourceStride;
                const qint64 shownRow = qint64(y) * stride;
                for (int c = 0; c < columns; ++c) {
                    // A tile known to differ needs no more comparing unless rows are being stored.
                    if (differs[c] && !write)
                        continue;
                    const int left = r.left() + c * tileWidth;
                    const int w = std::min(tileWidth, r.right() + 1 - left);
                    const uchar *source = sourceRow + qint64(left) * bpp;
                    const qint64 offset = shownRow + qint64(left) * qint64(sizeof(QRgb));
                    // Default format while writing: one pass compares and stores. Otherwise the
                    // row is converted into scratch and compared, and only a differing row is
                    // converted into the image below.
                    const bool differing = write && mConversion == Conversion::Rgb32
                        ? rgb32Write(source, bits + offset, w)
                        : rowDiffers(source, reinterpret_cast<const QRgb *>(shownBits + offset), w, scratch);
                    if (!differing) {
                        mTotalUnchanged += quint64(w);
                        continue;
                    }
                    if (!differs[c]) {
                        differs[c] = true;
                        --open;
                    }
                    if (write) {
                        if (mConversion != Conversion::Rgb32)
                            convertRow(source, reinterpret_cast<QRgb *>(bits + offset), w);
                        // Only differing rows count as copied, although rgb32Write stores equal
                        // rows too.
                        mLastCopied += quint64(w);
                    }
                }
            }
            for (int c = 0; c < columns; ++c) {
                if (differs[c])
                    hits.emplace_back(top / tileHeight, r.left() / tileWidth + c);
            }
        }
    }
    if (hits.empty())
        return QRegion();
    // Runs of neighbouring tiles, band by band from the top: a region's own
    // order. A band whose runs are those of the band above it joins that band,
    // so a changed area of many rows is painted as few rectangles.
    std::sort(hits.begin(), hits.end());
    QVector<QRect> runs;
    int above = -1; // where the runs of the last band that was kept begin
    for (size_t i = 0; i < hits.size();) {
        const int band = hits[i].first;
        const int start = runs.size();
        for (; i < hits.size() && hits[i].first == band;) {
            const int first = hits[i].second;
            int last = first;
            // Neighbouring columns extend the run; a gap or a new band ends it.
            for (++i; i < hits.size() && hits[i].first == band && hits[i].second == last + 1; ++i)
                ++last;
            const int top = band * tileHeight;
            const int left = first * tileWidth;
            // Edge tiles are clipped, since the framebuffer need not be a whole number of tiles.
            runs.append(QRect(left, top, std::min((last + 1) * tileWidth, fb.width) - left,
                              std::min(top + tileHeight, fb.height) - top));
        }
        const int count = runs.size() - start;
        // Joins when the band has as many runs as the kept band, starts right below it and matches
        // each run's left and right: bands 2 and 3 with runs over columns 3-4 and 7 give two tall
        // rectangles, not four.
        bool joins = above >= 0 && start - above == count && runs[above].bottom() + 1 == runs[start].top();
        for (int k = 0; joins && k < count; ++k) {
            joins = runs[above + k].left() == runs[start + k].left()
                && runs[above + k].right() == runs[start + k].right();
        }
        // The kept band grows down over this one, whose runs are removed; above stays, so further
        // equal bands keep joining.
        if (joins) {
            for (int k = 0; k < count; ++k)
                runs[above + k].setBottom(runs[start + k].bottom());
            runs.resize(start);
        } else {
            above = start;
        }
    }
    QRegion region;
    region.setRects(runs.constData(), runs.size());
    return region;
}

bool ViewFrameCopier::rowDiffers(const uchar *source, const QRgb *shown, int w, QRgb *scratch) const
{
    if (mConversion == Conversion::Rgb32)
        return rgb32Differs(source, shown, w);
    convertRow(source, scratch, w);
    return std::memcmp(scratch, shown, size_t(w) * sizeof(QRgb)) != 0;
}

// bits() detaches target from any image sharing it before anything is written.
void ViewFrameCopier::copy(const RfbFrameBuffer &frameBuffer, QImage &target, const QRegion &region)
{
    uchar *bits = target.bits();
    const qsizetype stride = target.bytesPerLine();
    qint64 pixels = 0;
    for (const QRect &r : region)
        pixels += qint64(r.width()) * r.height();
    mLastCopied += quint64(pixels);
    const int count = ViewBands::bandCount(pixels);
    if (count <= 1) {
        for (const QRect &r : region)
            copyRect(frameBuffer, bits, stride, r);
        return;
    }
    // Bands of rows: each rectangle cut into pieces of about the same number of pixels.
    const qint64 bandPixels = (pixels + count - 1) / count;
    std::vector<QRect> bands;
    for (const QRect &r : region) {
        const int rows = int(std::max<qint64>(1, bandPixels / r.width()));
        for (int top = r.top(); top <= r.bottom(); top += rows)
            bands.emplace_back(r.left(), top, r.width(), std::min(rows, r.bottom() + 1 - top));
    }
    // The framebuffer's lock is held by the caller throughout.
    ViewBands::run(mPool, int(bands.size()),
                   [&](int i) { copyRect(frameBuffer, bits, stride, bands[size_t(i)]); });
}

void ViewFrameCopier::copyRect(const RfbFrameBuffer &fb, uchar *targetBits, qsizetype targetStride,
                               const QRect &r) const
{
    const qint64 sourceStride = fb.bytesPerLine();
    const int bpp = fb.bytesPerPixel();
    for (int y = r.top(); y <= r.bottom(); ++y)
        convertRow(fb.pixels + qint64(y) * sourceStride + qint64(r.left()) * bpp,
                   reinterpret_cast<QRgb *>(targetBits + qint64(y) * targetStride) + r.left(), r.width());
}

void ViewFrameCopier::convertRow(const uchar *source, QRgb *out, int w) const
{
    switch (mConversion) {
    case Conversion::Rgb32: {
        // The padding byte may be 0 or 0xFF; RGB32 wants 0xFF.
        const quint32 *in = reinterpret_cast<const quint32 *>(source);
        for (int x = 0; x < w; ++x)
            out[x] = in[x] | 0xFF000000u;
        break;
    }
    case Conversion::Table8: {
        const QRgb *table = mTable.data();
        for (int x = 0; x < w; ++x)
            out[x] = table[source[x]];
        break;
    }
    case Conversion::Table16: {
        const QRgb *table = mTable.data();
        const quint16 *in = reinterpret_cast<const quint16 *>(source);
        // Each 16-bit value is read in the machine's byte order and indexes the 65536-entry table.
        for (int x = 0; x < w; ++x)
            out[x] = table[in[x]];
        break;
    }
    case Conversion::Channels32: {
        const quint32 *in = reinterpret_cast<const quint32 *>(source);
        const quint32 rm = quint32(mFormat.redMax), gm = quint32(mFormat.greenMax), bm = quint32(mFormat.blueMax);
        for (int x = 0; x < w; ++x) {
            const quint32 p = in[x];
            // Masking with max keeps each index within its table of max + 1 entries.
            out[x] = qRgb(mRed[(p >> mFormat.redShift) & rm], mGreen[(p >> mFormat.greenShift) & gm],
                          mBlue[(p >> mFormat.blueShift) & bm]);
        }
        break;
    }
    case Conversion::None:
        break;
    }
}

} // namespace SkvViewer
