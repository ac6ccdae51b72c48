/*
 * Compares and writes rows of the default format against the view's RGB32 image, forcing the
 * padding byte to 0xFF so that 0 and 0xFF padding count as equal; the same loops are compiled
 * plain and for AVX2, and best() picks one at run time.
 */
#include "ui/view/ViewRgb32Row.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Only GCC and Clang on x86-64 get the AVX2 copies, because the target attribute and
// __builtin_cpu_supports are their extensions.
#define OSPRAY_VIEW_AVX2 1
#endif

namespace SkvViewer {

namespace {

inline bool rgb32RowDiffers(const quint32 *__restrict in, const quint32 *__restrict shown, int w)
{
    // Differences are ORed together rather than returned early, keeping the loop branch-free; e.g.
    // in 0x00112233 against shown 0xFF112233 becomes 0xFF112233 and XORs to 0.
    quint32 difference = 0;
    for (int x = 0; x < w; ++x)
        difference |= (in[x] | 0xFF000000u) ^ shown[x];
    return difference != 0;
}

// One pass over both rows: storing an equal pixel again costs less than a second pass.
inline bool rgb32RowWrite(const quint32 *__restrict in, quint32 *__restrict shown, int w)
{
    quint32 difference = 0;
    for (int x = 0; x < w; ++x) {
        const quint32 v = in[x] | 0xFF000000u;
        difference |= v ^ shown[x];
        shown[x] = v;
    }
    return difference != 0;
}

bool rgb32DiffersPlain(const quint32 *in, const quint32 *shown, int w)
{
    return rgb32RowDiffers(in, shown, w);
}

bool rgb32WritePlain(const quint32 *in, quint32 *shown, int w)
{
    return rgb32RowWrite(in, shown, w);
}

#ifdef OSPRAY_VIEW_AVX2
__attribute__((target("avx2"))) bool rgb32DiffersAvx2(const quint32 *in, const quint32 *shown, int w)
{
    return rgb32RowDiffers(in, shown, w);
}

__attribute__((target("avx2"))) bool rgb32WriteAvx2(const quint32 *in, quint32 *shown, int w)
{
    return rgb32RowWrite(in, shown, w);
}

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

} // namespace

ViewRgb32Row::Functions ViewRgb32Row::plain()
{
    return { rgb32DiffersPlain, rgb32WritePlain };
}

ViewRgb32Row::Functions ViewRgb32Row::avx2()
{
#ifdef OSPRAY_VIEW_AVX2
    if (hasAvx2())
        return { rgb32DiffersAvx2, rgb32WriteAvx2 };
#endif
    return { nullptr, nullptr };
}

ViewRgb32Row::Functions ViewRgb32Row::best()
{
    const Functions vectorised = avx2();
    return vectorised.differs ? vectorised : plain();
}

} // namespace SkvViewer
