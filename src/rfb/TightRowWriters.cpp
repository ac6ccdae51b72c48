#include "rfb/TightRowWriters.h"

#include "rfb/TightDecoderContext.h"

#include <algorithm>
#include <cstring>

namespace {

template <typename T>
void fillRows(TightDecoderContext &ctx, quint32 value)
{
    for (int row = 0; row < ctx.h; ++row)
        std::fill_n(reinterpret_cast<T *>(ctx.rowPointer(row)), ctx.w, T(value));
}

// Two colours, one bit per pixel: each half byte picks four pixels at once
// from a table of the sixteen patterns.
template <typename T>
void paletteBitRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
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
        for (int i = 0; i < fullBytes; ++i, out += 8) {
            const uchar bits = src[i];
            std::memcpy(out, patterns[bits >> 4], sizeof(T) * 4);
            std::memcpy(out + 4, patterns[bits & 0x0F], sizeof(T) * 4);
        }
        if (tailBits) {
            const uchar bits = src[fullBytes];
            for (int b = 0; b < tailBits; ++b)
                out[b] = (bits & (0x80 >> b)) ? c1 : c0;
        }
    }
}

template <typename T>
void paletteByteRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    const quint32 *palette = ctx.palette;
    for (int r = 0; r < rows; ++r, src += w) {
        T *out = reinterpret_cast<T *>(ctx.rowPointer(row0 + r));
        for (int x = 0; x < w; ++x)
            out[x] = T(palette[src[x]]);
    }
}

void copyThreeByteRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    const int rs = ctx.pixelFormat.redShift, gs = ctx.pixelFormat.greenShift, bs = ctx.pixelFormat.blueShift;
    for (int r = 0; r < rows; ++r) {
        quint32 *out = reinterpret_cast<quint32 *>(ctx.rowPointer(row0 + r));
        for (int x = 0; x < w; ++x, src += 3)
            out[x] = (quint32(src[0]) << rs) | (quint32(src[1]) << gs) | (quint32(src[2]) << bs);
    }
}

void copyByteRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const size_t rowBytes = size_t(ctx.w);
    for (int r = 0; r < rows; ++r, src += rowBytes)
        std::memcpy(ctx.rowPointer(row0 + r), src, rowBytes);
}

// Server pixels of 2 or 4 bytes to the framebuffer's byte order.
template <typename T>
void copyPixelRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    for (int r = 0; r < rows; ++r) {
        T *out = reinterpret_cast<T *>(ctx.rowPointer(row0 + r));
        for (int x = 0; x < w; ++x, src += sizeof(T))
            out[x] = RfbPixelFormat::readServerPixel<T>(src);
    }
}

// Gradient over three-byte pixels: each channel predicted from left, above
// and above-left (zeros outside the rectangle), received values added mod 256.
void gradientThreeByteRows(TightDecoderContext &ctx, const uchar *src, int row0, int rows)
{
    const int w = ctx.w;
    const int rs = ctx.pixelFormat.redShift, gs = ctx.pixelFormat.greenShift, bs = ctx.pixelFormat.blueShift;
    int *prev = ctx.gradientRows.data();
    int *cur = prev + 3 * w;
    for (int r = 0; r < rows; ++r) {
        quint32 *out = reinterpret_cast<quint32 *>(ctx.rowPointer(row0 + r));
        // Left and above-left per channel; the first pixel is predicted from above.
        int left[3], aboveLeft[3];
        for (int c = 0; c < 3; ++c) {
            aboveLeft[c] = prev[c];
            left[c] = (prev[c] + src[c]) & 0xFF;
            cur[c] = left[c];
        }
        out[0] = (quint32(left[0]) << rs) | (quint32(left[1]) << gs) | (quint32(left[2]) << bs);
        src += 3;
        for (int x = 1; x < w; ++x, src += 3) {
            for (int c = 0; c < 3; ++c) {
                const int above = prev[3 * x + c];
                const int prediction = std::clamp(left[c] + above - aboveLeft[c], 0, 255);
                const int value = (prediction + src[c]) & 0xFF;
                cur[3 * x + c] = value;
                left[c] = value;
                aboveLeft[c] = above;
            }
            out[x] = (quint32(left[0]) << rs) | (quint32(left[1]) << gs) | (quint32(left[2]) << bs);
        }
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
    const int maxima[3] = { f.redMax, f.greenMax, f.blueMax };
    const int shifts[3] = { f.redShift, f.greenShift, f.blueShift };
    int *prev = ctx.gradientRows.data();
    int *cur = prev + 3 * w;
    for (int r = 0; r < rows; ++r) {
        T *out = reinterpret_cast<T *>(ctx.rowPointer(row0 + r));
        for (int x = 0; x < w; ++x, src += sizeof(T)) {
            const T received = RfbPixelFormat::readServerPixel<T>(src);
            quint32 pixel = 0;
            for (int c = 0; c < 3; ++c) {
                const int above = prev[3 * x + c];
                const int left = x > 0 ? cur[3 * (x - 1) + c] : 0;
                const int aboveLeft = x > 0 ? prev[3 * (x - 1) + c] : 0;
                const int prediction = std::clamp(left + above - aboveLeft, 0, maxima[c]);
                const int value = (prediction + int((quint32(received) >> shifts[c]) & quint32(maxima[c]))) & maxima[c];
                cur[3 * x + c] = value;
                pixel |= quint32(value) << shifts[c];
            }
            out[x] = T(pixel);
        }
        std::swap(prev, cur);
    }
    if (prev != ctx.gradientRows.data())
        std::copy(prev, prev + 3 * w, ctx.gradientRows.data());
}

} // namespace

void TightRowWriters::fill(TightDecoderContext &ctx, quint32 value)
{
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
