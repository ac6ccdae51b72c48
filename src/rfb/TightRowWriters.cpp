/*
 * Writes decoded Tight pixel data into the rows of the rectangle held by a TightDecoderContext: a
 * fill, raw copies, palette indices at one bit or one byte per pixel, and the gradient filter. The
 * public entry points pick a template instance by framebuffer pixel width, or take the three-byte
 * path. Each writer compares a row with what it overwrites and calls noteChangedRow only when some
 * pixel differs. Copy, palette and gradient take a run of rows starting at row0, so a block can be
 * written in chunks. The gradient writers carry their last decoded row from one chunk to the next
 * in ctx.gradientRows.
 */
#include "rfb/TightRowWriters.h"

#include "rfb/TightDecoderContext.h"

#include <algorithm>
#include <cstring>

namespace {

// Rows are compared as they are written: a server that sends the same
// pixels again (its answer to a full update request on a static screen)
// leaves the framebuffer, and what is marked changed in it, as it was.
template <typename T>
void fillRows(TightDecoderContext &ctx, quint32 value)
{
    // The value is cut to the pixel width that fill() chose.
    const T v = T(value);
    const size_t rowBytes = size_t(ctx.w) * sizeof(T);
    T *first = reinterpret_cast<T *>(ctx.rowPointer(0));
    if (std::any_of(first, first + ctx.w, [v](T pixel) { return pixel != v; })) {
        std::fill_n(first, ctx.w, v);
        ctx.noteChangedRow(0);
    }
    // The first row now holds the fill: the others are compared with it and
    // copied from it by the C library's wide loops.
    for (int row = 1; row < ctx.h; ++row) {
        uchar *out = ctx.rowPointer(row);
        if (std::memcmp(out, first, rowBytes) != 0) {
            std::memcpy(out, first, rowBytes);
            ctx.noteChangedRow(row);
        }
    }
}

// Two colours, one bit per pixel: each half byte picks four pixels at once
// from a table of the sixteen patterns.
template <typename T>
void paletteBitRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    // Each source row starts on a byte boundary, so a width of 10 uses one full byte and two bits
    // of the next.
    const int rowBytes = (w + 7) / 8;
    const int fullBytes = w / 8;
    const int tailBits = w % 8;
    const T c0 = T(ctx.palette[0]);
    const T c1 = T(ctx.palette[1]);
    T patterns[16][4];
    for (int n = 0; n < 16; ++n)
        for (int b = 0; b < 4; ++b)
            patterns[n][b] = (n & (8 >> b)) ? c1 : c0;
    for (int r = 0; r < rows; ++r, src += rowBytes) {
        T *out = reinterpret_cast<T *>(ctx.rowPointer(row0 + r));
        T differs = 0;
        for (int i = 0; i < fullBytes; ++i, out += 8) {
            const uchar bits = src[i];
            // The high half byte holds the first four of the eight pixels, and the low half byte
            // holds the last four.
            const T *high = patterns[bits >> 4];
            const T *low = patterns[bits & 0x0F];
            for (int b = 0; b < 4; ++b) {
                // The OR of the XORs stays zero only when every written pixel equals the one it
                // replaces.
                differs |= T(out[b] ^ high[b]) | T(out[b + 4] ^ low[b]);
                out[b] = high[b];
                out[b + 4] = low[b];
            }
        }
        if (tailBits) {
            // The remaining pixels are read from the top bit of the last byte downward.
            const uchar bits = src[fullBytes];
            for (int b = 0; b < tailBits; ++b) {
                const T v = (bits & (0x80 >> b)) ? c1 : c0;
                differs |= T(out[b] ^ v);
                out[b] = v;
            }
        }
        if (differs)
            ctx.noteChangedRow(row0 + r);
    }
}

template <typename T>
void paletteByteRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    const quint32 *palette = ctx.palette;
    for (int r = 0; r < rows; ++r, src += w) {
        T *out = reinterpret_cast<T *>(ctx.rowPointer(row0 + r));
        T differs = 0;
        for (int x = 0; x < w; ++x) {
            // Each source byte is an index into ctx.palette.
            const T v = T(palette[src[x]]);
            differs |= T(out[x] ^ v);
            out[x] = v;
        }
        if (differs)
            ctx.noteChangedRow(row0 + r);
    }
}

void copyThreeByteRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    const int rs = ctx.pixelFormat.redShift, gs = ctx.pixelFormat.greenShift, bs = ctx.pixelFormat.blueShift;
    for (int r = 0; r < rows; ++r) {
        quint32 *out = reinterpret_cast<quint32 *>(ctx.rowPointer(row0 + r));
        quint32 differs = 0;
        for (int x = 0; x < w; ++x, src += 3) {
            // Three-byte pixels arrive as red, green and blue bytes. Each is placed at its format
            // shift inside a 32-bit framebuffer pixel.
            const quint32 v = (quint32(src[0]) << rs) | (quint32(src[1]) << gs) | (quint32(src[2]) << bs);
            differs |= out[x] ^ v;
            out[x] = v;
        }
        if (differs)
            ctx.noteChangedRow(row0 + r);
    }
}

void copyByteRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    // One-byte pixels need no conversion, so whole rows are compared and copied.
    const size_t rowBytes = size_t(ctx.w);
    for (int r = 0; r < rows; ++r, src += rowBytes) {
        uchar *out = ctx.rowPointer(row0 + r);
        if (std::memcmp(out, src, rowBytes) != 0) {
            std::memcpy(out, src, rowBytes);
            ctx.noteChangedRow(row0 + r);
        }
    }
}

// Server pixels of 2 or 4 bytes to the framebuffer's byte order.
template <typename T>
void copyPixelRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    for (int r = 0; r < rows; ++r) {
        T *out = reinterpret_cast<T *>(ctx.rowPointer(row0 + r));
        T differs = 0;
        for (int x = 0; x < w; ++x, src += sizeof(T)) {
            const T v = RfbPixelFormat::readServerPixel<T>(src);
            differs |= T(out[x] ^ v);
            out[x] = v;
        }
        if (differs)
            ctx.noteChangedRow(row0 + r);
    }
}

// Gradient over three-byte pixels: each channel predicted from left, above
// and above-left (zeros outside the rectangle), received values added mod 256.
void gradientThreeByteRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    const int rs = ctx.pixelFormat.redShift, gs = ctx.pixelFormat.greenShift, bs = ctx.pixelFormat.blueShift;
    // gradientRows holds two rows of three ints per pixel: prev is the row above and cur is the
    // row being decoded. The two swap after each row.
    int *prev = ctx.gradientRows.data();
    int *cur = prev + 3 * w;
    for (int r = 0; r < rows; ++r) {
        quint32 *out = reinterpret_cast<quint32 *>(ctx.rowPointer(row0 + r));
        // Left and above-left per channel; the first pixel is predicted from above.
        int left[3], aboveLeft[3];
        for (int c = 0; c < 3; ++c) {
            aboveLeft[c] = prev[c];
            // With no left or above-left pixel, the prediction is just the pixel above.
            left[c] = (prev[c] + src[c]) & 0xFF;
            cur[c] = left[c];
        }
        const quint32 first = (quint32(left[0]) << rs) | (quint32(left[1]) << gs) | (quint32(left[2]) << bs);
        quint32 differs = out[0] ^ first;
        out[0] = first;
        src += 3;
        for (int x = 1; x < w; ++x, src += 3) {
            for (int c = 0; c < 3; ++c) {
                const int above = prev[3 * x + c];
                // For example, left 200, above 100 and above-left 50 predict 250. A received 10
                // then gives (250 + 10) & 0xFF = 4.
                const int prediction = std::clamp(left[c] + above - aboveLeft[c], 0, 255);
                const int value = (prediction + src[c]) & 0xFF;
                cur[3 * x + c] = value;
                left[c] = value;
                aboveLeft[c] = above;
            }
            const quint32 v = (quint32(left[0]) << rs) | (quint32(left[1]) << gs) | (quint32(left[2]) << bs);
            differs |= out[x] ^ v;
            out[x] = v;
        }
        if (differs)
            ctx.noteChangedRow(row0 + r);
        std::swap(prev, cur);
    }
    // The next chunk finds the last decoded row in the first half.
    if (prev != ctx.gradientRows.data())
        std::copy(prev, prev + 3 * w, ctx.gradientRows.data());
}

template <typename T>
void gradientPixelRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    const RfbPixelFormat &f = ctx.pixelFormat;
    // Each channel is taken from the received pixel by its shift and max, and the masking by max
    // works it modulo max + 1. With red max 31, a prediction of 30 plus a received 5 gives 35 & 31
    // = 3.
    const int maxima[3] = { f.redMax, f.greenMax, f.blueMax };
    const int shifts[3] = { f.redShift, f.greenShift, f.blueShift };
    int *prev = ctx.gradientRows.data();
    int *cur = prev + 3 * w;
    for (int r = 0; r < rows; ++r) {
        T *out = reinterpret_cast<T *>(ctx.rowPointer(row0 + r));
        T differs = 0;
        for (int x = 0; x < w; ++x, src += sizeof(T)) {
            const T received = RfbPixelFormat::readServerPixel<T>(src);
            quint32 pixel = 0;
            for (int c = 0; c < 3; ++c) {
                const int above = prev[3 * x + c];
                // At the left edge, left and above-left count as zero, so the prediction is the
                // pixel above.
                const int left = x > 0 ? cur[3 * (x - 1) + c] : 0;
                const int aboveLeft = x > 0 ? prev[3 * (x - 1) + c] : 0;
                const int prediction = std::clamp(left + above - aboveLeft, 0, maxima[c]);
                const int value = (prediction + int((quint32(received) >> shifts[c]) & quint32(maxima[c]))) & maxima[c];
                cur[3 * x + c] = value;
                pixel |= quint32(value) << shifts[c];
            }
            differs |= T(out[x] ^ T(pixel));
            out[x] = T(pixel);
        }
        if (differs)
            ctx.noteChangedRow(row0 + r);
        std::swap(prev, cur);
    }
    // An odd number of rows leaves the last decoded row in the second half, so it is moved to the
    // first half where the next chunk reads it.
    if (prev != ctx.gradientRows.data())
        std::copy(prev, prev + 3 * w, ctx.gradientRows.data());
}

} // namespace

void TightRowWriters::fill(TightDecoderContext &ctx, quint32 value)
{
    // Every width other than 1 and 2 bytes is written as 32-bit pixels.
    switch (ctx.framebufferBytesPerPixel()) {
    case 1:
        fillRows<quint8>(ctx, value);
        break;
    case 2:
        fillRows<quint16>(ctx, value);
        break;
    default:
        fillRows<quint32>(ctx, value);
        break;
    }
}

void TightRowWriters::copy(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    // Three-byte pixels are checked first. Otherwise the choice follows ctx.bytesPerPixel, and any
    // value but 1 or 2 is taken as 4.
    if (ctx.threeBytePixels)
        copyThreeByteRows(ctx, src, row0, rows);
    else if (ctx.bytesPerPixel == 1)
        copyByteRows(ctx, src, row0, rows);
    else if (ctx.bytesPerPixel == 2)
        copyPixelRows<quint16>(ctx, src, row0, rows);
    else
        copyPixelRows<quint32>(ctx, src, row0, rows);
}

void TightRowWriters::palette(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    // Two colours or fewer means one bit per pixel, which matches the row size TightRectLayout
    // measures.
    const bool bits = ctx.colourCount <= 2;
    switch (ctx.framebufferBytesPerPixel()) {
    case 1:
        bits ? paletteBitRows<quint8>(ctx, src, row0, rows) : paletteByteRows<quint8>(ctx, src, row0, rows);
        break;
    case 2:
        bits ? paletteBitRows<quint16>(ctx, src, row0, rows) : paletteByteRows<quint16>(ctx, src, row0, rows);
        break;
    default:
        bits ? paletteBitRows<quint32>(ctx, src, row0, rows) : paletteByteRows<quint32>(ctx, src, row0, rows);
        break;
    }
}

void TightRowWriters::gradient(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    // The gradient filter is defined for 16 and 32 bits per pixel only.
    if (ctx.threeBytePixels)
        gradientThreeByteRows(ctx, src, row0, rows);
    else if (ctx.framebufferBytesPerPixel() == 2)
        gradientPixelRows<quint16>(ctx, src, row0, rows);
    else
        gradientPixelRows<quint32>(ctx, src, row0, rows);
}
