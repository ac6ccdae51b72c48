#pragma once

#include <QtGlobal>

// libjpeg's YCbCr to RGB conversion (jdcolor.c: fixed point with 16 fraction
// bits, rounded, clamped), bit for bit, for the raw samples of an image whose
// three components all have full resolution, one row of blocks at a time:
// to 32-bit pixels in the byte orders of libjpeg's BGRX and RGBX outputs
// (padding byte 0xFF), or to R, G, B bytes. The plain functions run on any
// processor; the AVX2 ones convert sixteen pixels at a time where the
// processor has it. Both are reachable here so that each can be held to
// libjpeg's output whatever processor runs the tests.
class TightYccConverter
{
public:
    TightYccConverter() = delete;

    // Rows of samples in a row of blocks (libjpeg's DCTSIZE).
    static constexpr int kBlockRows = 8;
    // Up to this padded width a row of blocks is converted whole, as one run
    // of samples, and its rows copied out: a narrow row is too short to vectorise.
    static constexpr int kWholeBlockRowWidth = 32;

    enum class Order { Bgrx, Rgbx };

    // One row of blocks as jpeg_read_raw_data fills it: each component's rows
    // lie one after the other, `padded` samples apart.
    struct Planes
    {
        uchar *y[kBlockRows];
        uchar *cb[kBlockRows];
        uchar *cr[kBlockRows];
    };

    // Converts `rows` (1 to kBlockRows) rows of `width` (up to `padded`)
    // pixels to dst, rows `stride` bytes apart; writes nothing else.
    using RowsFunction = void (*)(const Planes &planes, int padded, int rows, int width, uchar *dst, qint64 stride);

    static RowsFunction plain(Order order);
    // Null where the build or the processor has no AVX2.
    static RowsFunction avx2(Order order);
    // The AVX2 function where the processor has it, else the plain one.
    static RowsFunction best(Order order);
    static bool hasAvx2();

    // One row of the planes to R, G, B bytes (3 x width), for the pixel
    // formats converted through RGB.
    static void toRgb(const Planes &planes, int row, int width, uchar *rgb);
};
