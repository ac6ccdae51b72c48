#include "rfb/TightYccConverter.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define OSPRAY_YCC_AVX2 1
#include <immintrin.h>
#endif

namespace {

using Order = TightYccConverter::Order;
using Planes = TightYccConverter::Planes;

inline quint32 clampChannel(int v)
{
    return quint32(v < 0 ? 0 : (v > 255 ? 255 : v));
}

struct Rgb
{
    quint32 r, g, b;
};

// One triple of samples as libjpeg converts it.
Q_ALWAYS_INLINE Rgb rgbOf(int luma, int cb, int cr)
{
    const int blue = cb - 128;
    const int red = cr - 128;
    return { clampChannel(luma + ((91881 * red + 32768) >> 16)),
             clampChannel(luma + ((-22554 * blue - 46802 * red + 32768) >> 16)),
             clampChannel(luma + ((116130 * blue + 32768) >> 16)) };
}

// `count` samples of each component to pixels; written so that the
// compiler can vectorise it.
template <Order order>
Q_ALWAYS_INLINE void convertYcc(const uchar *y, const uchar *cb, const uchar *cr, int count, quint32 *out)
{
    for (int i = 0; i < count; ++i) {
        const Rgb c = rgbOf(y[i], cb[i], cr[i]);
        // The padding byte as libjpeg's BGRX and RGBX outputs leave it.
        if (order == Order::Bgrx)
            out[i] = 0xFF000000u | c.r << 16 | c.g << 8 | c.b;
        else
            out[i] = 0xFF000000u | c.b << 16 | c.g << 8 | c.r;
    }
}

using YccRunFunction = void (*)(const uchar *, const uchar *, const uchar *, int, quint32 *);

template <Order order, YccRunFunction convert = convertYcc<order>>
Q_ALWAYS_INLINE void convertYccRows(const Planes &planes, int padded, int rows, int width, uchar *dst, qint64 stride)
{
    constexpr int blockRows = TightYccConverter::kBlockRows;
    constexpr int wholeWidth = TightYccConverter::kWholeBlockRowWidth;
    if (padded <= wholeWidth) {
        // Each component's rows lie one after the other, `padded` apart.
        quint32 pixels[blockRows * wholeWidth];
        convert(planes.y[0], planes.cb[0], planes.cr[0], blockRows * padded, pixels);
        for (int row = 0; row < rows; ++row)
            std::memcpy(dst + row * stride, pixels + row * padded, size_t(width) * 4);
        return;
    }
    for (int row = 0; row < rows; ++row)
        convert(planes.y[row], planes.cb[row], planes.cr[row], width, reinterpret_cast<quint32 *>(dst + row * stride));
}

void convertBgrx(const Planes &planes, int padded, int rows, int width, uchar *dst, qint64 stride)
{
    convertYccRows<Order::Bgrx>(planes, padded, rows, width, dst, stride);
}

void convertRgbx(const Planes &planes, int padded, int rows, int width, uchar *dst, qint64 stride)
{
    convertYccRows<Order::Rgbx>(planes, padded, rows, width, dst, stride);
}

#ifdef OSPRAY_YCC_AVX2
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
template <Order order>
__attribute__((target("avx2"))) void convertYccAvx2(const uchar *y, const uchar *cb, const uchar *cr, int count,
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
        const __m128i first = clampedBytes(order == Order::Bgrx ? b : r);
        const __m128i second = clampedBytes(g);
        const __m128i third = clampedBytes(order == Order::Bgrx ? r : b);
        const __m128i lowPairs = _mm_unpacklo_epi8(first, second), highPairs = _mm_unpackhi_epi8(first, second);
        const __m128i lowRest = _mm_unpacklo_epi8(third, opaque), highRest = _mm_unpackhi_epi8(third, opaque);
        auto *o = reinterpret_cast<__m128i *>(out + i);
        _mm_storeu_si128(o, _mm_unpacklo_epi16(lowPairs, lowRest));
        _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(lowPairs, lowRest));
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(highPairs, highRest));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(highPairs, highRest));
    }
    convertYcc<order>(y + i, cb + i, cr + i, count - i, out + i);
}

__attribute__((target("avx2"))) void convertBgrxAvx2(const Planes &planes, int padded, int rows, int width,
                                                      uchar *dst, qint64 stride)
{
    convertYccRows<Order::Bgrx, convertYccAvx2<Order::Bgrx>>(planes, padded, rows, width, dst, stride);
}

__attribute__((target("avx2"))) void convertRgbxAvx2(const Planes &planes, int padded, int rows, int width,
                                                      uchar *dst, qint64 stride)
{
    convertYccRows<Order::Rgbx, convertYccAvx2<Order::Rgbx>>(planes, padded, rows, width, dst, stride);
}
#endif

} // namespace

TightYccConverter::RowsFunction TightYccConverter::plain(Order order)
{
    return order == Order::Bgrx ? convertBgrx : convertRgbx;
}

TightYccConverter::RowsFunction TightYccConverter::avx2(Order order)
{
#ifdef OSPRAY_YCC_AVX2
    if (hasAvx2())
        return order == Order::Bgrx ? convertBgrxAvx2 : convertRgbxAvx2;
#else
    Q_UNUSED(order);
#endif
    return nullptr;
}

TightYccConverter::RowsFunction TightYccConverter::best(Order order)
{
    if (const RowsFunction function = avx2(order))
        return function;
    return plain(order);
}

bool TightYccConverter::hasAvx2()
{
#ifdef OSPRAY_YCC_AVX2
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
#else
    return false;
#endif
}

void TightYccConverter::toRgb(const Planes &planes, int row, int width, uchar *rgb)
{
    const uchar *y = planes.y[row], *cb = planes.cb[row], *cr = planes.cr[row];
    for (int i = 0; i < width; ++i) {
        const Rgb c = rgbOf(y[i], cb[i], cr[i]);
        rgb[3 * i] = uchar(c.r);
        rgb[3 * i + 1] = uchar(c.g);
        rgb[3 * i + 2] = uchar(c.b);
    }
}
