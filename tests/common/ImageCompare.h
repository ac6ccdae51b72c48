#pragma once

// Comparing a framebuffer with what the server shows.
#include <QImage>

#include <cmath>

namespace testsupport {

// Calls visit(pixelOfA, pixelOfB) for every pixel of two images of equal
// size, both as RGB32.
template<class Visit>
inline void forEachPixelPair(const QImage &a, const QImage &b, Visit visit)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            visit(p[col], q[col]);
    }
}

// Peak signal-to-noise ratio of b against a over their common RGB channels; inf when equal.
inline double psnr(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    double sum = 0;
    forEachPixelPair(a, b, [&sum](QRgb p, QRgb q) {
        const int dr = qRed(p) - qRed(q);
        const int dg = qGreen(p) - qGreen(q);
        const int db = qBlue(p) - qBlue(q);
        sum += dr * dr + dg * dg + db * db;
    });
    if (sum == 0)
        return INFINITY;
    const double mse = sum / (3.0 * a.width() * a.height());
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Number of pixels whose RGB differs.
inline qint64 differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    qint64 n = 0;
    forEachPixelPair(a, b, [&n](QRgb p, QRgb q) { n += (p & 0xFFFFFF) != (q & 0xFFFFFF); });
    return n;
}

} // namespace testsupport
