#pragma once

#include <QtGlobal>

struct TightDecoderContext;

// The writers of a Tight rectangle's pixels into the framebuffer: fill, copy,
// palette and gradient, one specialisation per pixel size, no per-pixel
// dispatch. Each writes rows row0 .. row0 + rows - 1 of the context's current
// rectangle from src; the input has been checked by the caller.
class TightRowWriters
{
public:
    TightRowWriters() = delete;

    static void fill(TightDecoderContext &ctx, quint32 value);
    static void copy(TightDecoderContext &ctx, const uchar *src, int row0, int rows);
    // Indices of 1 bit (2 colours or fewer) or 1 byte per pixel.
    static void palette(TightDecoderContext &ctx, const uchar *src, int row0, int rows);
    // Continues from the context's gradient rows, which the first chunk of a
    // block finds zeroed.
    static void gradient(TightDecoderContext &ctx, const uchar *src, int row0, int rows);
};
