#include "rfb/TightJpegDecoder.h"

#include "rfb/RfbDecodeLog.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <jpeglib.h>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

// Plain data only: the decoding function that calls setjmp holds nothing with
// a destructor, so libjpeg's error exit can jump back to it safely.
struct TightJpegErrorManager
{
    jpeg_error_mgr pub;
    jmp_buf jump;
    int warnings;
};

struct TightJpegState
{
    jpeg_decompress_struct cinfo;
    TightJpegErrorManager err;
    bool created;
    char errorText[JMSG_LENGTH_MAX + 64];
};

namespace {

// Channel lookup: value 0..255 to its bits in the target pixel.
struct PixelLut
{
    quint32 r[256];
    quint32 g[256];
    quint32 b[256];
    int bytesPerPixel;
};

void buildLut(PixelLut &lut, const RfbPixelFormat &f)
{
    for (int c = 0; c < 256; ++c) {
        lut.r[c] = quint32((c * f.redMax + 127) / 255) << f.redShift;
        lut.g[c] = quint32((c * f.greenMax + 127) / 255) << f.greenShift;
        lut.b[c] = quint32((c * f.blueMax + 127) / 255) << f.blueShift;
    }
    lut.bytesPerPixel = f.bytesPerPixel();
}

void convertRow(const uchar *rgb, int width, uchar *dst, const PixelLut &lut)
{
    switch (lut.bytesPerPixel) {
    case 1:
        for (int i = 0; i < width; ++i, rgb += 3)
            dst[i] = uchar(lut.r[rgb[0]] | lut.g[rgb[1]] | lut.b[rgb[2]]);
        break;
    case 2: {
        auto *out = reinterpret_cast<quint16 *>(dst);
        for (int i = 0; i < width; ++i, rgb += 3)
            out[i] = quint16(lut.r[rgb[0]] | lut.g[rgb[1]] | lut.b[rgb[2]]);
        break;
    }
    default: {
        auto *out = reinterpret_cast<quint32 *>(dst);
        for (int i = 0; i < width; ++i, rgb += 3)
            out[i] = lut.r[rgb[0]] | lut.g[rgb[1]] | lut.b[rgb[2]];
        break;
    }
    }
}

void jpegErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<TightJpegErrorManager *>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void jpegOutputMessage(j_common_ptr cinfo)
{
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    qCWarning(lcRfbDecode, "JPEG: %s", text);
}

void jpegEmitMessage(j_common_ptr cinfo, int level)
{
    // Warnings (corrupt but decodable data) are counted, not fatal; trace
    // messages are dropped.
    if (level < 0) {
        auto *err = reinterpret_cast<TightJpegErrorManager *>(cinfo->err);
        if (err->warnings++ == 0) {
            char text[JMSG_LENGTH_MAX];
            (*cinfo->err->format_message)(cinfo, text);
            qCDebug(lcRfbDecode, "JPEG warning: %s", text);
        }
    }
}

void storeError(TightJpegState *s, const char *prefix)
{
    char text[JMSG_LENGTH_MAX];
    (*s->cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&s->cinfo), text);
    std::snprintf(s->errorText, sizeof s->errorText, "%s%s", prefix, text);
}

enum class OutputMode { Bgrx, Rgbx, Convert };

// An image whose three components all have full resolution (what Tight
// servers send at the higher qualities) is read as libjpeg's raw YCbCr
// samples, eight rows per call, and converted here. libjpeg's scan-line
// interface hands such an image out one row per call, each through its
// upsampling and colour-conversion stages: for the narrow strips a server
// sends while a picture is drawn that per-row work costs more than the
// decoding. The conversion is libjpeg's own (jdcolor.c: fixed point with 16
// fraction bits, rounded, clamped), bit for bit.
struct RawPlanes
{
    JSAMPROW y[DCTSIZE];
    JSAMPROW cb[DCTSIZE];
    JSAMPROW cr[DCTSIZE];
};

inline quint32 clampChannel(int v)
{
    return quint32(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// `count` samples of each component to pixels; written so that the
// compiler can vectorise it.
template <OutputMode mode>
Q_ALWAYS_INLINE void convertYcc(const JSAMPLE *y, const JSAMPLE *cb, const JSAMPLE *cr, int count, quint32 *out)
{
    for (int i = 0; i < count; ++i) {
        const int luma = y[i];
        const int blue = int(cb[i]) - 128;
        const int red = int(cr[i]) - 128;
        const quint32 r = clampChannel(luma + ((91881 * red + 32768) >> 16));
        const quint32 g = clampChannel(luma + ((-22554 * blue - 46802 * red + 32768) >> 16));
        const quint32 b = clampChannel(luma + ((116130 * blue + 32768) >> 16));
        // The padding byte as libjpeg's BGRX and RGBX outputs leave it.
        if (mode == OutputMode::Bgrx)
            out[i] = 0xFF000000u | r << 16 | g << 8 | b;
        else
            out[i] = 0xFF000000u | b << 16 | g << 8 | r;
    }
}

using YccRunFunction = void (*)(const JSAMPLE *, const JSAMPLE *, const JSAMPLE *, int, quint32 *);

// Up to this padded width a row of blocks is converted whole, as one run of
// samples, and its rows copied out: a narrow row is too short to vectorise.
constexpr int kWholeBlockRowWidth = 32;

template <OutputMode mode, YccRunFunction convert = convertYcc<mode>>
Q_ALWAYS_INLINE void convertYccRows(const RawPlanes &planes, int padded, int rows, int width, uchar *dst,
                                    qint64 stride)
{
    if (padded <= kWholeBlockRowWidth) {
        // Each component's rows lie one after the other, `padded` apart.
        quint32 pixels[DCTSIZE * kWholeBlockRowWidth];
        convert(planes.y[0], planes.cb[0], planes.cr[0], DCTSIZE * padded, pixels);
        for (int row = 0; row < rows; ++row)
            std::memcpy(dst + row * stride, pixels + row * padded, size_t(width) * 4);
        return;
    }
    for (int row = 0; row < rows; ++row)
        convert(planes.y[row], planes.cb[row], planes.cr[row], width, reinterpret_cast<quint32 *>(dst + row * stride));
}

// Through RGB rows and the lookup table, for the formats libjpeg cannot write either.
void convertYccRowsToFormat(const RawPlanes &planes, int rows, int width, uchar *dst, qint64 stride, uchar *rgb,
                            const PixelLut &lut)
{
    for (int row = 0; row < rows; ++row) {
        for (int i = 0; i < width; ++i) {
            const int luma = planes.y[row][i];
            const int blue = int(planes.cb[row][i]) - 128;
            const int red = int(planes.cr[row][i]) - 128;
            rgb[3 * i] = uchar(clampChannel(luma + ((91881 * red + 32768) >> 16)));
            rgb[3 * i + 1] = uchar(clampChannel(luma + ((-22554 * blue - 46802 * red + 32768) >> 16)));
            rgb[3 * i + 2] = uchar(clampChannel(luma + ((116130 * blue + 32768) >> 16)));
        }
        convertRow(rgb, width, dst + row * stride, lut);
    }
}

using YccRowsFunction = void (*)(const RawPlanes &, int, int, int, uchar *, qint64);

void convertBgrx(const RawPlanes &planes, int padded, int rows, int width, uchar *dst, qint64 stride)
{
    convertYccRows<OutputMode::Bgrx>(planes, padded, rows, width, dst, stride);
}

void convertRgbx(const RawPlanes &planes, int padded, int rows, int width, uchar *dst, qint64 stride)
{
    convertYccRows<OutputMode::Rgbx>(planes, padded, rows, width, dst, stride);
}

// Images wider than this take the raw path only where the conversion runs
// on AVX2 (as fast as libjpeg's own SIMD conversion); without it, only the
// narrow ones, where the per-row work dominates.
constexpr int kNarrowWidth = 16;

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// A constant multiplier and a second one for a pair of 16-bit lanes, as
// _mm256_madd_epi16 takes them.
__attribute__((target("avx2"))) inline __m256i multiplierPair(int first, int second)
{
    return _mm256_set1_epi32(int(quint32(quint16(first)) | quint32(quint16(second)) << 16));
}

// (a x first + b x second) >> 16 for the sixteen pairs of lanes of a and b, back in 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i weighedSum(__m256i a, __m256i b, __m256i multipliers, __m256i add)
{
    const __m256i low = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), multipliers), add);
    const __m256i high = _mm256_add_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), multipliers), add);
    return _mm256_packs_epi32(_mm256_srai_epi32(low, 16), _mm256_srai_epi32(high, 16));
}

// Sixteen 16-bit lanes clamped to bytes, in order.
__attribute__((target("avx2"))) inline __m128i clampedBytes(__m256i v)
{
    return _mm256_castsi256_si128(_mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), 0x08));
}

// convertYcc sixteen pixels at a time in 16-bit lanes, with the same sums:
// a constant of more than 15 bits is split into a multiple of 65536, which
// adds a whole sample after the shift, and a part that fits a lane
// (1.40200: 65536 + 26345; 0.71414: 65536 - 18734; 1.77200: 131072 - 14942),
// so each channel is libjpeg's, bit for bit.
template <OutputMode mode>
__attribute__((target("avx2"))) void convertYccAvx2(const JSAMPLE *y, const JSAMPLE *cb, const JSAMPLE *cr, int count,
                                                    quint32 *out)
{
    const __m256i centre = _mm256_set1_epi16(128);
    const __m256i two = _mm256_set1_epi16(2);
    const __m256i none = _mm256_setzero_si256();
    const __m256i half = _mm256_set1_epi32(32768);
    // Applied to (sample, 2), the second multiplier makes the rounding half.
    const __m256i redPart = multiplierPair(26345, 16384);
    const __m256i greenPart = multiplierPair(-22554, 18734);
    const __m256i bluePart = multiplierPair(-14942, 16384);
    const __m128i opaque = _mm_set1_epi8(char(0xFF));
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256i luma = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(y + i)));
        const __m256i blue = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cb + i))), centre);
        const __m256i red = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(cr + i))), centre);
        const __m256i r = _mm256_add_epi16(_mm256_add_epi16(luma, red), weighedSum(red, two, redPart, none));
        const __m256i g = _mm256_sub_epi16(_mm256_add_epi16(luma, weighedSum(blue, red, greenPart, half)), red);
        const __m256i b = _mm256_add_epi16(_mm256_add_epi16(luma, _mm256_add_epi16(blue, blue)),
                                           weighedSum(blue, two, bluePart, none));
        // Each pixel's bytes in memory: B, G, R, 0xFF (Bgrx) or R, G, B, 0xFF (Rgbx).
        const __m128i first = clampedBytes(mode == OutputMode::Bgrx ? b : r);
        const __m128i second = clampedBytes(g);
        const __m128i third = clampedBytes(mode == OutputMode::Bgrx ? r : b);
        const __m128i lowPairs = _mm_unpacklo_epi8(first, second), highPairs = _mm_unpackhi_epi8(first, second);
        const __m128i lowRest = _mm_unpacklo_epi8(third, opaque), highRest = _mm_unpackhi_epi8(third, opaque);
        auto *o = reinterpret_cast<__m128i *>(out + i);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(lowPairs, lowRest));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(lowPairs, lowRest));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(highPairs, highRest));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(highPairs, highRest));
    }
    convertYcc<mode>(y + i, cb + i, cr + i, count - i, out + i);
}

__attribute__((target("avx2"))) void convertBgrxAvx2(const RawPlanes &planes, int padded, int rows, int width,
                                                      uchar *dst, qint64 stride)
{
    convertYccRows<OutputMode::Bgrx, convertYccAvx2<OutputMode::Bgrx>>(planes, padded, rows, width, dst, stride);
}

__attribute__((target("avx2"))) void convertRgbxAvx2(const RawPlanes &planes, int padded, int rows, int width,
                                                      uchar *dst, qint64 stride)
{
    convertYccRows<OutputMode::Rgbx, convertYccAvx2<OutputMode::Rgbx>>(planes, padded, rows, width, dst, stride);
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#else
bool hasAvx2()
{
    return false;
}
#endif

YccRowsFunction yccRowsFunction(OutputMode mode)
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (hasAvx2())
        return mode == OutputMode::Bgrx ? convertBgrxAvx2 : convertRgbxAvx2;
#endif
    return mode == OutputMode::Bgrx ? convertBgrx : convertRgbx;
}

// Three full-resolution components in YCbCr.
bool fullResolutionYcc(j_decompress_ptr cinfo)
{
    if (cinfo->num_components != 3 || cinfo->jpeg_color_space != JCS_YCbCr)
        return false;
    for (int c = 0; c < 3; ++c) {
        if (cinfo->comp_info[c].h_samp_factor != 1 || cinfo->comp_info[c].v_samp_factor != 1)
            return false;
    }
    return true;
}

// The planes of one row of blocks, `padded` samples wide; null without memory.
uchar *planeMemory(std::vector<uchar> *planes, size_t padded) noexcept
{
    try {
        if (planes->size() < 3 * DCTSIZE * padded)
            planes->resize(3 * DCTSIZE * padded);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
    return planes->data();
}

// What decodePlain works with besides the image; plain data only.
struct DecodeTarget
{
    uchar *dst;
    qint64 stride;
    OutputMode mode;
    uchar *rowBuffer; // one RGB row (Convert)
    const PixelLut *lut; // Convert
    std::vector<uchar> *planes; // the raw path's samples
};

// The rest of decodePlain on the raw path.
bool readRaw(TightJpegState *s, int width, int height, const DecodeTarget &t)
{
    j_decompress_ptr cinfo = &s->cinfo;
    const size_t padded = size_t(cinfo->comp_info[0].width_in_blocks) * DCTSIZE;
    uchar *memory = planeMemory(t.planes, padded);
    if (!memory) {
        std::snprintf(s->errorText, sizeof s->errorText, "Error allocating memory");
        jpeg_abort_decompress(cinfo);
        return false;
    }
    RawPlanes planes;
    for (int row = 0; row < DCTSIZE; ++row) {
        planes.y[row] = memory + size_t(row) * padded;
        planes.cb[row] = memory + size_t(DCTSIZE + row) * padded;
        planes.cr[row] = memory + size_t(2 * DCTSIZE + row) * padded;
    }
    JSAMPARRAY components[3] = { planes.y, planes.cb, planes.cr };
    const YccRowsFunction convert = t.mode == OutputMode::Convert ? nullptr : yccRowsFunction(t.mode);
    while (int(cinfo->output_scanline) < height) {
        const int line = int(cinfo->output_scanline);
        if (jpeg_read_raw_data(cinfo, components, DCTSIZE) == 0) {
            std::snprintf(s->errorText, sizeof s->errorText, "JPEG data ended early");
            jpeg_abort_decompress(cinfo);
            return false;
        }
        const int rows = height - line < DCTSIZE ? height - line : DCTSIZE;
        uchar *dst = t.dst + line * t.stride;
        if (convert)
            convert(planes, int(padded), rows, width, dst, t.stride);
        else
            convertYccRowsToFormat(planes, rows, width, dst, t.stride, t.rowBuffer, *t.lut);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// Holds only plain data between setjmp and the last libjpeg call.
bool decodePlain(TightJpegState *s, const uchar *data, unsigned long size, int width, int height,
                 const DecodeTarget &t)
{
    uchar *const dst = t.dst;
    const qint64 stride = t.stride;
    const OutputMode mode = t.mode;
    j_decompress_ptr cinfo = &s->cinfo;
    s->err.warnings = 0;
    if (setjmp(s->err.jump)) {
        storeError(s, "JPEG decoding failed: ");
        jpeg_abort_decompress(cinfo);
        return false;
    }
    jpeg_mem_src(cinfo, data, size);
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG header incomplete");
        jpeg_abort_decompress(cinfo);
        return false;
    }
    // Tight sends baseline JPEG: one scan that holds every component. A
    // progressive or multi-scan image makes libjpeg keep the whole image and
    // run a pass per scan, so it is refused before decompression starts.
    if (cinfo->progressive_mode || jpeg_has_multiple_scans(cinfo)) {
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG image in more than one scan (%s) refused",
                      cinfo->progressive_mode ? "progressive" : "components in separate scans");
        jpeg_abort_decompress(cinfo);
        return false;
    }
    if (int(cinfo->image_width) != width || int(cinfo->image_height) != height) {
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG image %ux%u does not match the rectangle %dx%d",
                      cinfo->image_width, cinfo->image_height, width, height);
        jpeg_abort_decompress(cinfo);
        return false;
    }
    const bool raw = fullResolutionYcc(cinfo) && (width <= kNarrowWidth || hasAvx2());
    cinfo->raw_data_out = raw ? TRUE : FALSE;
    switch (mode) {
    case OutputMode::Bgrx:
        cinfo->out_color_space = JCS_EXT_BGRX;
        break;
    case OutputMode::Rgbx:
        cinfo->out_color_space = JCS_EXT_RGBX;
        break;
    case OutputMode::Convert:
        cinfo->out_color_space = JCS_RGB;
        break;
    }
    jpeg_start_decompress(cinfo);
    if (int(cinfo->output_width) != width || int(cinfo->output_height) != height) {
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG output %ux%u does not match the rectangle %dx%d",
                      cinfo->output_width, cinfo->output_height, width, height);
        jpeg_abort_decompress(cinfo);
        return false;
    }
    if (raw)
        return readRaw(s, width, height, t);
    // A call may hand out fewer rows than asked for (one, without
    // upsampling): the row pointers are set once per window of them.
    JSAMPROW rows[16];
    int windowStart = 0;
    int windowRows = 0;
    while (int(cinfo->output_scanline) < height) {
        const int line = int(cinfo->output_scanline);
        JDIMENSION got;
        if (mode == OutputMode::Convert) {
            rows[0] = t.rowBuffer;
            got = jpeg_read_scanlines(cinfo, rows, 1);
            if (got == 1)
                convertRow(t.rowBuffer, width, dst + line * stride, *t.lut);
        } else {
            if (line >= windowStart + windowRows) {
                windowStart = line;
                windowRows = height - line < 16 ? height - line : 16;
                for (int i = 0; i < windowRows; ++i)
                    rows[i] = dst + (line + i) * stride;
            }
            // libjpeg leaves 0xFF in the X byte. Clearing it afterwards would
            // read back rows that libjpeg wrote past the cache (a quarter of
            // the decoding time), so the padding byte is left as it is.
            got = jpeg_read_scanlines(cinfo, rows + (line - windowStart),
                                      JDIMENSION(windowStart + windowRows - line));
        }
        if (got == 0) {
            std::snprintf(s->errorText, sizeof s->errorText, "JPEG data ended early");
            jpeg_abort_decompress(cinfo);
            return false;
        }
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

// jpeg_create_decompress can itself fail (out of memory) through error_exit.
void createPlain(TightJpegState *s)
{
    s->cinfo.err = jpeg_std_error(&s->err.pub);
    s->err.pub.error_exit = jpegErrorExit;
    s->err.pub.output_message = jpegOutputMessage;
    s->err.pub.emit_message = jpegEmitMessage;
    if (setjmp(s->err.jump)) {
        s->created = false;
        std::snprintf(s->errorText, sizeof s->errorText, "JPEG decompressor could not be created");
        return;
    }
    jpeg_create_decompress(&s->cinfo);
    // A baseline image of the widest framebuffer needs a few MiB; whatever
    // asks libjpeg for more fails its rectangle instead of taking the memory.
    s->cinfo.mem->max_memory_to_use = TightJpegDecoder::kMaxMemory;
    s->created = true;
    std::snprintf(s->errorText, sizeof s->errorText, "No error");
}

} // namespace

TightJpegDecoder::TightJpegDecoder()
    : mState(new TightJpegState)
{
    std::memset(mState.get(), 0, sizeof(TightJpegState));
    createPlain(mState.get());
}

TightJpegDecoder::~TightJpegDecoder()
{
    if (mState->created)
        jpeg_destroy_decompress(&mState->cinfo);
}

const uchar *TightJpegDecoder::paddedCopy(const uchar *data, size_t size)
{
    if (size > kMaxPaddedCopy)
        return nullptr;
    if (!mPadded) {
        // The markers are written once: every copy ends where they begin.
        mPadded.reset(new (std::nothrow) uchar[kMaxPaddedCopy + kPaddingBytes]);
        if (!mPadded)
            return nullptr;
        for (size_t i = kMaxPaddedCopy; i < kMaxPaddedCopy + kPaddingBytes; i += 2) {
            mPadded[i] = 0xFF;
            mPadded[i + 1] = JPEG_EOI;
        }
    }
    uchar *copy = mPadded.get() + (kMaxPaddedCopy - size);
    std::memcpy(copy, data, size);
    return copy;
}

const char *TightJpegDecoder::errorText() const
{
    return mState->errorText;
}

bool TightJpegDecoder::decode(const uchar *data, size_t size, int width, int height, uchar *dst, qint64 stride,
                              const RfbPixelFormat &format)
{
    TightJpegState *s = mState.get();
    if (!s->created)
        return false;
    if (size == 0 || width <= 0 || height <= 0 || !dst) {
        std::snprintf(s->errorText, sizeof s->errorText, "Empty JPEG block");
        return false;
    }
    OutputMode mode = OutputMode::Convert;
    const bool eightBitChannels
        = format.bitsPerPixel == 32 && format.redMax == 255 && format.greenMax == 255 && format.blueMax == 255;
    if (eightBitChannels && Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        if (format.redShift == 16 && format.greenShift == 8 && format.blueShift == 0)
            mode = OutputMode::Bgrx;
        else if (format.redShift == 0 && format.greenShift == 8 && format.blueShift == 16)
            mode = OutputMode::Rgbx;
    }
    PixelLut lut;
    uchar *rowBuffer = nullptr;
    if (mode == OutputMode::Convert) {
        buildLut(lut, format);
        // One RGB row; the size was checked against the framebuffer by the caller.
        try {
            mRow.resize(size_t(width) * 3);
        } catch (const std::bad_alloc &) {
            std::snprintf(s->errorText, sizeof s->errorText, "Error allocating memory");
            return false;
        }
        rowBuffer = mRow.data();
    }
    const DecodeTarget target{ dst, stride, mode, rowBuffer, &lut, &mPlanes };
    if (const uchar *padded = paddedCopy(data, size))
        return decodePlain(s, padded, static_cast<unsigned long>(size + kPaddingBytes), width, height, target);
    return decodePlain(s, data, static_cast<unsigned long>(size), width, height, target);
}
