#pragma once

#include <QtGlobal>

namespace SkvViewer {

// A row of the default pixel format, whose pixels are RGB32 but for the
// padding byte (0, or libjpeg's 0xFF; RGB32 wants 0xFF), against the same
// row of the view's image. Each function is one pass without branches, which
// the vectoriser widens: compiled once for any processor and once for AVX2.
// Both are reachable here so that each can be tested whatever processor runs
// the tests.
class ViewRgb32Row
{
public:
    ViewRgb32Row() = delete;

    // Whether w pixels differ from the image's.
    using DiffersFunction = bool (*)(const quint32 *in, const quint32 *shown, int w);
    // Writes w pixels over the image's and tells whether any differed.
    using WriteFunction = bool (*)(const quint32 *in, quint32 *shown, int w);

    struct Functions
    {
        DiffersFunction differs;
        WriteFunction write;
    };

    static Functions plain();
    // Nulls where the build or the processor has no AVX2.
    static Functions avx2();
    // The AVX2 functions where the processor has it, else the plain ones.
    static Functions best();
};

} // namespace SkvViewer
