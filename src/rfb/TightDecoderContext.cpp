/*
 * Implements the Tight push parser as a chain of step functions. Each step reads exactly the bytes
 * the previous one asked for, stores what it learned in the context, sets nextStep and returns the
 * next count: 0 means the rectangle is written, -1 means it failed, with the error text set. The
 * path starts at the control byte and goes to a fill pixel, to a JPEG length and its data, or
 * through filter ID, palette and compact length to zlib or raw data. Zlib data is inflated into
 * scratch a few rows at a time and written through applyFilter. fail stops the parser and marks a
 * stream broken when its block was cut short.
 */
#include "rfb/TightDecoderContext.h"

#include "rfb/TightJpegDecoder.h"
#include "rfb/TightRowWriters.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Blocks shorter than this are sent without compression.
constexpr qint64 kMinToCompress = 12;
// Inflated data is filtered a few rows at a time, so memory stays small
// however large the rectangle.
constexpr qint64 kScratchBytes = 128 * 1024;

// The attribute lets the compiler check each format string against its arguments.
int fail(TightDecoderContext *ctx, const char *format, ...) __attribute__((format(printf, 2, 3)));

int fail(TightDecoderContext *ctx, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(ctx->errorText, sizeof ctx->errorText, format, args);
    va_end(args);
    // With no next step, any further tightFeed is refused until tightBeginRect starts a new
    // rectangle.
    ctx->nextStep = nullptr;
    // The server's stream has moved past data we did not inflate.
    if (ctx->blockPending && ctx->streamIndex >= 0) {
        ctx->streamBroken[ctx->streamIndex] = true;
        ctx->blockPending = false;
    }
    return -1;
}

quint32 readPixel(const TightDecoderContext *ctx, const uchar *p)
{
    // Each wire byte is shifted into its channel. With shifts 16, 8 and 0, the bytes 0x12 0x34
    // 0x56 give 0x123456.
    if (ctx->threeBytePixels) {
        const RfbPixelFormat &f = ctx->pixelFormat;
        return (quint32(p[0]) << f.redShift) | (quint32(p[1]) << f.greenShift) | (quint32(p[2]) << f.blueShift);
    }
    return RfbPixelFormat::readServerPixel(p, ctx->bytesPerPixel);
}

// Prepares the filter for a block: gradient rows start at zero.
bool beginFilter(TightDecoderContext *ctx)
{
    if (ctx->filter != 2)
        return true;
    try {
        // The buffer holds two rows of three channel values per pixel, all starting at zero for
        // each block.
        ctx->gradientRows.assign(size_t(6) * ctx->w, 0);
    } catch (const std::bad_alloc &) {
        fail(ctx, "Error allocating memory");
        return false;
    }
    return true;
}

// Checks the palette indices, then writes `rows` rows of filtered data
// starting at rectangle row row0.
bool applyFilter(TightDecoderContext *ctx, const uchar *src, int row0, int rows)
{
    switch (ctx->filter) {
    case 0:
        TightRowWriters::copy(*ctx, src, row0, rows);
        return true;
    case 1:
        // One or two colours take one bit per pixel, with each row padded to a whole byte. With
        // two colours every bit is a valid index, so only the one-colour case is checked.
        if (ctx->colourCount == 1) {
            // Only index 0 exists: any set bit inside the row is out of range.
            const int rowBytes = (ctx->w + 7) / 8;
            const int tailBits = ctx->w % 8;
            // For example, w 10 gives 2 bytes per row, 2 tail bits and a mask of 0xC0. When w is a
            // multiple of 8, the last byte is all pixels.
            const uchar tailMask = tailBits ? uchar(0xFF << (8 - tailBits)) : uchar(0xFF);
            for (int r = 0; r < rows; ++r) {
                const uchar *row = src + qint64(r) * rowBytes;
                uchar any = 0;
                for (int i = 0; i < rowBytes - 1; ++i)
                    any |= row[i];
                any |= row[rowBytes - 1] & tailMask;
                if (any)
                    return fail(ctx, "Palette index beyond the palette of %d colours", ctx->colourCount), false;
            }
        } else if (ctx->colourCount > 2) {
            // More than two colours take one byte per pixel, so the highest index in the chunk is
            // compared once. With 256 colours this can never fail.
            const qint64 count = qint64(rows) * ctx->w;
            uchar highest = 0;
            for (qint64 i = 0; i < count; ++i)
                highest = std::max(highest, src[i]);
            if (highest >= ctx->colourCount)
                return fail(ctx, "Palette index %d beyond the palette of %d colours", highest, ctx->colourCount),
                       false;
        }
        TightRowWriters::palette(*ctx, src, row0, rows);
        return true;
    default:
        TightRowWriters::gradient(*ctx, src, row0, rows);
        return true;
    }
}

// -------------------------------------------------------------------- steps

int stepControl(TightDecoderContext *ctx, const uchar *bytes);
int stepFill(TightDecoderContext *ctx, const uchar *bytes);
int stepFilterId(TightDecoderContext *ctx, const uchar *bytes);
int stepPaletteSize(TightDecoderContext *ctx, const uchar *bytes);
int stepPalette(TightDecoderContext *ctx, const uchar *bytes);
int stepLength1(TightDecoderContext *ctx, const uchar *bytes);
int stepLength2(TightDecoderContext *ctx, const uchar *bytes);
int stepLength3(TightDecoderContext *ctx, const uchar *bytes);
int stepData(TightDecoderContext *ctx, const uchar *bytes);
int stepRawData(TightDecoderContext *ctx, const uchar *bytes);

// After the filter is known: the block's size decides whether it is compressed.
int rawLengthStep(TightDecoderContext *ctx)
{
    // For example, a two-colour palette at w 20 gives 3 bytes per row; with h 3 the raw length is
    // 9, below 12, so the block arrives uncompressed with no length bytes.
    qint64 rowBytes;
    if (ctx->filter == 1)
        rowBytes = ctx->colourCount > 2 ? ctx->w : (ctx->w + 7) / 8;
    else
        rowBytes = qint64(ctx->w) * ctx->bytesPerPixel;
    ctx->rawLength = rowBytes * ctx->h;
    if (ctx->rawLength < kMinToCompress) {
        // The stream is not involved.
        ctx->blockPending = false;
        ctx->nextStep = stepRawData;
        // The value is below kMinToCompress here, so the cast cannot overflow.
        return int(ctx->rawLength);
    }
    ctx->nextStep = stepLength1;
    return 1;
}

int stepControl(TightDecoderContext *ctx, const uchar *bytes)
{
    const int c = bytes[0];
    // The resets run again each time an incomplete rectangle is parsed from its first byte.
    ctx->resetMask = c & 0x0F;
    if (!tightResetStreams(ctx, ctx->resetMask))
        return -1;
    ctx->jpeg = false;
    ctx->compactLength = 0;
    // Fill and JPEG blocks use no stream, so fail marks none for them.
    ctx->streamIndex = -1;
    ctx->blockPending = false;

    // The high nibble is 8 for fill and 9 for JPEG. Values 0 to 7 are basic blocks, with bits 4
    // and 5 giving the stream and 0x40 meaning a filter ID follows. The check c >= 0xA0 catches
    // nibbles 10 to 15.
    const int type = c >> 4;
    if (type == 8) {
        ctx->nextStep = stepFill;
        return ctx->bytesPerPixel;
    }
    if (type == 9) {
        ctx->jpeg = true;
        ctx->nextStep = stepLength1;
        return 1;
    }
    if (c >= 0xA0)
        return fail(ctx, "Invalid sub-encoding in Tight-encoded data");

    // For example, 0x52 selects stream 1 with a filter ID to follow and resets stream 1.
    ctx->streamIndex = (c >> 4) & 3;
    // A broken stream is refused before any of its data is read, until a reset bit clears it.
    if (ctx->streamBroken[ctx->streamIndex])
        return fail(ctx, "zlib stream %d is out of step with the server", ctx->streamIndex);
    ctx->blockPending = true;
    if (c & 0x40) {
        ctx->nextStep = stepFilterId;
        return 1;
    }
    ctx->filter = 0;
    return rawLengthStep(ctx);
}

int stepFill(TightDecoderContext *ctx, const uchar *bytes)
{
    // The fill covers the whole rectangle, so 0 ends the parse.
    TightRowWriters::fill(*ctx, readPixel(ctx, bytes));
    return 0;
}

int stepFilterId(TightDecoderContext *ctx, const uchar *bytes)
{
    switch (bytes[0]) {
    case 0:
        ctx->filter = 0;
        return rawLengthStep(ctx);
    case 1:
        ctx->filter = 1;
        ctx->nextStep = stepPaletteSize;
        return 1;
    case 2:
        // The gradient filter is defined for 16 and 32 bits per pixel only.
        if (ctx->pixelFormat.bitsPerPixel == 8)
            return fail(ctx, "Gradient filter at 8 bits per pixel");
        ctx->filter = 2;
        return rawLengthStep(ctx);
    default:
        return fail(ctx, "Unrecognized filter ID");
    }
}

int stepPaletteSize(TightDecoderContext *ctx, const uchar *bytes)
{
    // A byte 0 to 255 gives 1 to 256 colours, which always fits the 256-entry palette.
    ctx->colourCount = bytes[0] + 1;
    ctx->nextStep = stepPalette;
    // For example, 16 colours at 3-byte pixels ask for 48 bytes.
    return ctx->colourCount * ctx->bytesPerPixel;
}

int stepPalette(TightDecoderContext *ctx, const uchar *bytes)
{
    for (int i = 0; i < ctx->colourCount; ++i)
        ctx->palette[i] = readPixel(ctx, bytes + i * ctx->bytesPerPixel);
    return rawLengthStep(ctx);
}

int lengthDone(TightDecoderContext *ctx)
{
    if (ctx->compactLength == 0)
        return fail(ctx, "Compact length 0 for a %s block", ctx->jpeg ? "JPEG" : "zlib");
    if (!ctx->jpeg) {
        // More than deflate's worst case (stored or fixed-code blocks) cannot
        // inflate to exactly the raw length without input left over.
        const qint64 bound = ctx->rawLength + ctx->rawLength / 8 + 1024;
        if (ctx->compactLength > bound)
            return fail(ctx, "Compact length %d beyond the bound %lld of a %lld-byte block", ctx->compactLength,
                        static_cast<long long>(bound), static_cast<long long>(ctx->rawLength));
    }
    ctx->nextStep = stepData;
    return ctx->compactLength;
}

int stepLength1(TightDecoderContext *ctx, const uchar *bytes)
{
    // Each byte holds 7 bits, low bits first, and 0x80 means another byte follows. For example,
    // 0x90 0x4E gives 16 + (78 << 7) = 10000.
    ctx->compactLength = bytes[0] & 0x7F;
    if (bytes[0] & 0x80) {
        ctx->nextStep = stepLength2;
        return 1;
    }
    return lengthDone(ctx);
}

int stepLength2(TightDecoderContext *ctx, const uchar *bytes)
{
    ctx->compactLength |= (bytes[0] & 0x7F) << 7;
    if (bytes[0] & 0x80) {
        ctx->nextStep = stepLength3;
        return 1;
    }
    return lengthDone(ctx);
}

int stepLength3(TightDecoderContext *ctx, const uchar *bytes)
{
    // The third byte contributes all 8 bits, so the length reaches at most 22 bits.
    ctx->compactLength |= int(bytes[0]) << 14;
    return lengthDone(ctx);
}

int inflateFailure(TightDecoderContext *ctx, z_stream &zs, int result)
{
    // zlib leaves msg null for some failures, so the result code is reported instead.
    if (zs.msg)
        return fail(ctx, "inflate() failed: %s", zs.msg);
    return fail(ctx, "inflate() failed: %d", result);
}

int decodeJpeg(TightDecoderContext *ctx, const uchar *bytes)
{
    if (!ctx->jpegDecoder)
        return fail(ctx, "JPEG decompressor unavailable");
    // Written straight into the framebuffer, compared with nothing.
    ctx->changedTop = 0;
    ctx->changedBottom = ctx->h - 1;
    // rowStride counts pixels; the JPEG decoder takes the stride in bytes.
    const qint64 stride = qint64(ctx->rowStride) * ctx->framebufferBytesPerPixel();
    if (!ctx->jpegDecoder->decode(bytes, size_t(ctx->compactLength), ctx->w, ctx->h, ctx->rowPointer(0), stride,
                                  ctx->pixelFormat))
        return fail(ctx, "%s", ctx->jpegDecoder->errorText());
    return 0;
}

int stepData(TightDecoderContext *ctx, const uchar *bytes)
{
    if (ctx->jpeg)
        return decodeJpeg(ctx, bytes);

    TightInflateStream &stream = ctx->streams[ctx->streamIndex];
    // The stream starts on first use and keeps running across rectangles, so its history carries
    // over until a reset bit ends it.
    if (stream.start() != Z_OK) {
        if (stream.message())
            return fail(ctx, "inflateInit() failed: %s", stream.message());
        return fail(ctx, "inflateInit() failed");
    }
    z_stream &zs = stream.stream();

    // This division is exact, because rawLengthStep built rawLength as row bytes times h.
    const qint64 rowBytes = ctx->rawLength / ctx->h;
    // For example, 4000-byte rows give 131072 / 4000 = 32 rows per chunk. A row longer than
    // kScratchBytes still gets one row.
    const int rowsPerChunk = int(std::clamp<qint64>(kScratchBytes / rowBytes, 1, ctx->h));
    try {
        const size_t needed = size_t(rowsPerChunk * rowBytes);
        if (ctx->scratch.size() < needed)
            ctx->scratch.resize(needed);
    } catch (const std::bad_alloc &) {
        return fail(ctx, "Error allocating memory");
    }
    if (!beginFilter(ctx))
        return -1;

    zs.next_in = const_cast<Bytef *>(bytes);
    zs.avail_in = uInt(ctx->compactLength);
    int result = Z_OK;
    for (int row = 0; row < ctx->h; row += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, ctx->h - row);
        zs.next_out = ctx->scratch.data();
        zs.avail_out = uInt(rows * rowBytes);
        while (zs.avail_out > 0) {
            // The stream ended earlier while this chunk still lacked output, so the data is short.
            if (result == Z_STREAM_END)
                return fail(ctx, "Decompressed data size is less than expected");
            result = inflate(&zs, Z_SYNC_FLUSH);
            // No progress could be made, because the input ran out before the chunk was full.
            if (result == Z_BUF_ERROR)
                return fail(ctx, "Decompressed data size is less than expected");
            if (result != Z_OK && result != Z_STREAM_END)
                return inflateFailure(ctx, zs, result);
        }
        if (!applyFilter(ctx, ctx->scratch.data(), row, rows))
            return -1;
    }
    // Whatever input is left may only end the block (an empty flush block);
    // anything that inflates to more data does not belong to this rectangle.
    while (zs.avail_in > 0) {
        Bytef extra;
        // A one-byte output probe: any byte produced means the block holds more data than the
        // rectangle.
        zs.next_out = &extra;
        zs.avail_out = 1;
        const uInt before = zs.avail_in;
        result = inflate(&zs, Z_SYNC_FLUSH);
        if (zs.avail_out == 0)
            return fail(ctx, "Decompressed data size is more than expected");
        // If inflate made no progress on the input, the bytes left over can never be used up.
        if ((result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) || zs.avail_in == before)
            return fail(ctx, "Compressed data left over after decompression");
    }
    // The persistent stream should keep no pointer into the caller's bytes or into scratch, which
    // a later rectangle may reallocate.
    zs.next_in = Z_NULL;
    zs.next_out = Z_NULL;
    // Cleared only after full success; every failure above leaves it set, so the stream is marked
    // broken.
    ctx->blockPending = false;
    return 0;
}

int stepRawData(TightDecoderContext *ctx, const uchar *bytes)
{
    // Raw data is at most 11 bytes, so it is filtered in a single pass over all rows.
    if (!beginFilter(ctx))
        return -1;
    if (!applyFilter(ctx, bytes, 0, ctx->h))
        return -1;
    return 0;
}

} // namespace

TightDecoderContext::TightDecoderContext()
    : jpegDecoder(new (std::nothrow) TightJpegDecoder)
{
}

TightDecoderContext::~TightDecoderContext() = default;

bool tightSetFramebuffer(TightDecoderContext *ctx, uchar *pixels, int width, int height, int rowStride,
                         const RfbPixelFormat &format)
{
    auto refuse = [ctx](const char *text) {
        std::snprintf(ctx->errorText, sizeof ctx->errorText, "%s", text);
        return false;
    };
    // Null pixels skip the geometry checks; only the pixel format is checked then.
    if (pixels && (width <= 0 || height <= 0 || rowStride < width))
        return refuse("Incorrect framebuffer attributes");
    if (format.bitsPerPixel != 8 && format.bitsPerPixel != 16 && format.bitsPerPixel != 32)
        return refuse("Invalid bits-per-pixel value in pixel format");
    if (format.depth == 0 || format.depth > format.bitsPerPixel)
        return refuse("Invalid color depth in pixel format");
    // Shifts and maxima are used to build pixels; keep them inside the pixel.
    if (!format.isValid())
        return refuse("Invalid channel layout in pixel format");
    ctx->fbPixels = pixels;
    ctx->rowStride = pixels ? rowStride : 0;
    ctx->pixelFormat = format;
    ctx->threeBytePixels = format.isThreeBytePixel();
    // The wire pixel size can differ from framebufferBytesPerPixel, for example 3 bytes on the
    // wire against 4 in memory.
    ctx->bytesPerPixel = format.tightPixelBytes();
    return true;
}

int tightBeginRect(TightDecoderContext *ctx, int x, int y, int w, int h)
{
    // Cleared first, so that a refused rectangle leaves the parser stopped.
    ctx->nextStep = nullptr;
    ctx->x = x;
    ctx->y = y;
    ctx->w = w;
    ctx->h = h;
    // Top h above bottom -1 is the empty range that changedArea turns into an empty rectangle.
    ctx->changedTop = h;
    ctx->changedBottom = -1;
    ctx->jpeg = false;
    ctx->streamIndex = -1;
    ctx->blockPending = false;
    // An empty Tight rectangle has no defined payload: the stream cannot be followed.
    if (w <= 0 || h <= 0)
        return fail(ctx, "Empty rectangle (%d,%d %dx%d)", x, y, w, h);
    ctx->nextStep = stepControl;
    return 1;
}

bool tightResetStreams(TightDecoderContext *ctx, int mask)
{
    // Bit i selects stream i; a mask of 0x5 resets streams 0 and 2.
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1 << i)))
            continue;
        ctx->streamBroken[i] = false;
        if (ctx->streams[i].end() != Z_OK) {
            if (ctx->streams[i].message())
                return fail(ctx, "inflateEnd() failed: %s", ctx->streams[i].message()), false;
            return fail(ctx, "inflateEnd() failed"), false;
        }
    }
    return true;
}

int tightFeed(TightDecoderContext *ctx, const uchar *bytes)
{
    // Cleared before the step runs: a step that returns 0 sets no successor, so feeding after
    // completion is refused.
    const TightStep step = ctx->nextStep;
    if (!step)
        return fail(ctx, "Invalid decoder state");
    ctx->nextStep = nullptr;
    return step(ctx, bytes);
}

const char *tightErrorText(const TightDecoderContext *ctx)
{
    // The text stays until the next failure or refused framebuffer overwrites it.
    return ctx->errorText;
}
