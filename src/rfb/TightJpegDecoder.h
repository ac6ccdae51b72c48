#pragma once

#include "rfb/RfbAsideDecoder.h"
#include "rfb/RfbPixelFormat.h"

#include <QtGlobal>

#include <memory>
#include <vector>

struct TightJpegState;

// Decodes a JPEG block straight into the rows of a framebuffer rectangle.
// A corrupt block fails (libjpeg's error exit returns here instead of ending
// the process) and the decompressor stays usable for the next block. Only
// baseline images in one scan are taken, and libjpeg's memory is capped.
// A decoding worker runs one per thread for Tight's JPEG blocks.
class TightJpegDecoder : public SkvViewer::RfbAsideDecoder
{
public:
    // What libjpeg may allocate for one image.
    static constexpr long kMaxMemory = 16L * 1024 * 1024;

    TightJpegDecoder();
    ~TightJpegDecoder() override;
    TightJpegDecoder(const TightJpegDecoder &) = delete;
    TightJpegDecoder &operator=(const TightJpegDecoder &) = delete;

    // dst points at the rectangle's top-left pixel; stride is in bytes. The
    // image must be exactly width x height. False with errorText() on failure.
    bool decode(const uchar *data, size_t size, int width, int height, uchar *dst, qint64 stride,
                const RfbPixelFormat &format);

    const char *errorText() const override;

    bool decodeBlock(const uchar *data, qint64 size, const RfbRect &rect, uchar *pixels, qint64 rowBytes,
                     const RfbPixelFormat &format) override
    {
        return decode(data, size_t(size), rect.width, rect.height, pixels, rowBytes, format);
    }
    static std::unique_ptr<SkvViewer::RfbAsideDecoder> create() { return std::make_unique<TightJpegDecoder>(); }

private:
    // libjpeg-turbo decodes with its fast Huffman path only while at least
    // this much input follows (its buffer for the largest MCU): on a small
    // image never, or for its first part only. A small image is decoded from
    // a copy followed by this many bytes of EOI markers: a whole image ends
    // at its own EOI, and a truncated one meets an EOI where libjpeg's memory
    // source would have made one up.
    static constexpr size_t kPaddingBytes = 512 * 10;
    // Larger images are decoded in place: the slow part at their end is small.
    static constexpr size_t kMaxPaddedCopy = 64 * 1024;
    // The padded copy (null when the image is larger, or without memory).
    const uchar *paddedCopy(const uchar *data, size_t size);

    std::unique_ptr<TightJpegState> mState;
    std::vector<uchar> mRow; // RGB row for formats libjpeg cannot write directly
    std::vector<uchar> mPlanes; // a row of blocks of raw samples, per component
    std::unique_ptr<uchar[]> mPadded; // kMaxPaddedCopy bytes for the copy, then the markers
};
