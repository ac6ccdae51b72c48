#pragma once

#include "rfb/RfbPixelFormat.h"
#include "rfb/TightInflateStream.h"

#include <QtGlobal>

#include <algorithm>

#include <memory>
#include <vector>

class TightJpegDecoder;
struct TightDecoderContext;

// One step of the Tight push parser: takes exactly the bytes the previous
// step asked for and answers how many the next one needs (0 done, -1 failed).
using TightStep = int (*)(TightDecoderContext *ctx, const uchar *bytes);

// Decoding state of one Tight stream: the four persistent inflate streams,
// the palette, the framebuffer target and the rectangle being parsed. A
// fresh context has no framebuffer, the error text "No error" and its JPEG
// decompressor; its streams and decompressor end with it.
struct TightDecoderContext
{
    TightDecoderContext();
    ~TightDecoderContext();
    TightDecoderContext(const TightDecoderContext &) = delete;
    TightDecoderContext &operator=(const TightDecoderContext &) = delete;

    int framebufferBytesPerPixel() const { return pixelFormat.bitsPerPixel / 8; }
    // The first pixel of the current rectangle's row (0 is its top row).
    uchar *rowPointer(int row) const
    {
        const qint64 pixel = qint64(y + row) * rowStride + x;
        return fbPixels + pixel * framebufferBytesPerPixel();
    }
    // The writers note the rows (of the current rectangle) whose pixels they changed.
    void noteChangedRow(int row)
    {
        changedTop = std::min(changedTop, row);
        changedBottom = std::max(changedBottom, row);
    }

    TightStep nextStep = nullptr;
    TightInflateStream streams[4];
    // A stream whose last block failed part-way no longer matches the
    // server's; it is refused until the server resets it.
    bool streamBroken[4] = {};
    int resetMask = 0;
    int streamIndex = -1;
    // A basic rectangle's block has been announced but not yet fully inflated.
    bool blockPending = false;
    bool jpeg = false;
    std::unique_ptr<TightJpegDecoder> jpegDecoder;

    uchar *fbPixels = nullptr;
    int rowStride = 0; // in pixels
    RfbPixelFormat pixelFormat;
    bool threeBytePixels = false;
    int bytesPerPixel = 0;

    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    // The first and last row of the current rectangle whose pixels changed
    // (none while changedBottom < changedTop). Rows are written only in a
    // rectangle's last step, so an incomplete one that is parsed again from
    // its first byte has changed nothing yet.
    int changedTop = 0;
    int changedBottom = -1;
    int filter = 0; // 0 copy, 1 palette, 2 gradient
    int colourCount = 0;
    quint32 palette[256] = {};
    int compactLength = 0;
    qint64 rawLength = 0;

    // Reused between rectangles: a few rows of inflated data, and the
    // gradient filter's previous and current row of channel values.
    std::vector<uchar> scratch;
    std::vector<int> gradientRows;

    char errorText[256] = "No error";
};

// Validates and stores the target. Null pixels are accepted here: the caller
// gives no rectangle to a framebuffer without memory.
bool tightSetFramebuffer(TightDecoderContext *ctx, uchar *pixels, int width, int height, int rowStride,
                         const RfbPixelFormat &format);
// Starts a rectangle that lies inside the framebuffer (the caller checked it):
// -1 refused (an empty one), otherwise the bytes the first step needs (1, the
// control byte).
int tightBeginRect(TightDecoderContext *ctx, int x, int y, int w, int h);
// Ends the streams whose bits are set in mask (the low four bits of a control
// byte); false (with the error text) when zlib refuses.
bool tightResetStreams(TightDecoderContext *ctx, int mask);
// Runs the next step on exactly the bytes it asked for.
int tightFeed(TightDecoderContext *ctx, const uchar *bytes);
const char *tightErrorText(const TightDecoderContext *ctx);
