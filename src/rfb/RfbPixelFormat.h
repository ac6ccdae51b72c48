#pragma once

#include <QtEndian>
#include <QtGlobal>

// The framebuffer's pixel format. The viewer always asks for true-colour
// pixels, so there is no true-colour flag.
//
// Byte order. SetPixelFormat asks the server for big-endian pixels (its
// big-endian flag is 1), so a pixel of 2 or 4 bytes in the server's data is
// big-endian; readServerPixel() is the one reader of such pixels. The
// framebuffer holds each pixel as an integer of 1, 2 or 4 bytes in the
// machine's byte order (in the default format 0x00RRGGBB, which the view
// takes as RGB32). One-byte pixels, and Tight's three-byte pixels (R, G, B),
// have no byte order.
struct RfbPixelFormat
{
    qint32 bitsPerPixel = 0;
    qint32 depth = 0;
    qint32 redMax = 0;
    qint32 greenMax = 0;
    qint32 blueMax = 0;
    qint32 redShift = 0;
    qint32 greenShift = 0;
    qint32 blueShift = 0;

    // 0, 1, 2 or 4; 0 for a bits-per-pixel value the viewer cannot hold.
    int bytesPerPixel() const
    {
        return (bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 32) ? bitsPerPixel / 8 : 0;
    }

    // 32 bits, depth 24, 8 bits per channel: Tight sends such pixels as 3 bytes R, G, B.
    bool isThreeBytePixel() const
    {
        return bitsPerPixel == 32 && depth == 24 && redMax == 255 && greenMax == 255 && blueMax == 255;
    }
    // The bytes of one pixel in Tight data (fills, palettes, raw blocks).
    int tightPixelBytes() const { return isThreeBytePixel() ? 3 : bytesPerPixel(); }

    // A format the decoders can write: 8/16/32 bits, a depth that fits, and
    // channel maxima of the form 2^n - 1 whose shifted bits stay inside the pixel.
    bool isValid() const
    {
        if (bytesPerPixel() == 0 || depth <= 0 || depth > bitsPerPixel)
            return false;
        const qint32 maxima[3] = { redMax, greenMax, blueMax };
        const qint32 shifts[3] = { redShift, greenShift, blueShift };
        for (int i = 0; i < 3; ++i) {
            const qint64 max = maxima[i];
            if (max <= 0 || max > 0xFFFF || (max & (max + 1)) != 0)
                return false;
            if (shifts[i] < 0 || shifts[i] >= bitsPerPixel || (max << shifts[i]) > ((qint64(1) << bitsPerPixel) - 1))
                return false;
        }
        return true;
    }

    // One pixel of T (quint8, quint16 or quint32) as the server sends it.
    template <typename T>
    static T readServerPixel(const uchar *p)
    {
        return qFromBigEndian<T>(p);
    }
    // The same for a size known at run time: 1, 2 or 4 bytes.
    static quint32 readServerPixel(const uchar *p, int bytesPerPixel)
    {
        switch (bytesPerPixel) {
        case 1:
            return p[0];
        case 2:
            return readServerPixel<quint16>(p);
        default:
            return readServerPixel<quint32>(p);
        }
    }

    bool operator==(const RfbPixelFormat &o) const
    {
        return bitsPerPixel == o.bitsPerPixel && depth == o.depth && redMax == o.redMax && greenMax == o.greenMax
            && blueMax == o.blueMax && redShift == o.redShift && greenShift == o.greenShift && blueShift == o.blueShift;
    }
    bool operator!=(const RfbPixelFormat &o) const { return !(*this == o); }
};

// 0x00RRGGBB in a 32-bit pixel (the setting Use256Colors off).
inline constexpr RfbPixelFormat defaultPixelFormat { 32, 24, 255, 255, 255, 16, 8, 0 };
// One byte: red in bits 0-2, green in bits 3-5, blue in bits 6-7 (Use256Colors on).
inline constexpr RfbPixelFormat pixelFormat256 { 8, 8, 7, 7, 3, 0, 3, 6 };
