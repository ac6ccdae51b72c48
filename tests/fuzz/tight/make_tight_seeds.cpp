// Writes the seed corpus of fuzz_tight: small streams of every Tight variant,
// CopyRect and the pseudo-rectangles, in both pixel formats.
#include "TightStreamBuilder.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbMessages.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

// Pixels as 0xRRGGBB, row by row: red rises from 0 to 255 across, green rises down; blue is 0x40
// for kind 0 and a (x ^ y) * 7 pattern otherwise. max(1, w - 1) keeps a one-pixel-wide scene from
// dividing by zero; with w = 16, x = 8 gives red 8 * 255 / 15 = 136.
QVector<quint32> scene(int w, int h, int kind)
{
    QVector<quint32> px(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            quint32 r = quint32(x * 255 / std::max(1, w - 1)), g = quint32(y * 255 / std::max(1, h - 1));
            quint32 b = kind ? quint32((x ^ y) * 7 & 0xFF) : 0x40;
            px[y * w + x] = (r << 16) | (g << 8) | b;
        }
    }
    return px;
}

QByteArray indices(int w, int h, int colours)
{
    QByteArray out(w * h, '\0');
    // One palette index per pixel, always below colours, with the row term shifting each row's
    // pattern; for w = 20 and 3 colours, pixel 1 gets 7 % 3 = 1 and pixel 20 gets (140 + 1) % 3 =
    // 0.
    for (int i = 0; i < w * h; ++i)
        out[i] = char((i * 7 + i / w) % colours);
    return out;
}

// Prefixes the four bytes fuzz_tight reads before the rectangles: the 256-colour flag, width and
// height less one (which its 1 + byte % 64 turns back into 32 for 32), and a fixed piece-size
// seed. A failed write is only reported; main still returns 0.
void write(const QString &dir, const QString &name, bool small, int w, int h, const QByteArray &stream)
{
    QByteArray bytes;
    bytes.append(char(small ? 1 : 0));
    bytes.append(char(w - 1));
    bytes.append(char(h - 1));
    bytes.append(char(0x5A));
    bytes.append(stream);
    QFile f(dir + QLatin1Char('/') + name);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
}

} // namespace

int main(int argc, char **argv)
{
    // The one argument is the output directory; without it the exit status is 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_tight_seeds DIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    using SkvViewer::RfbEncoding::CopyRect;
    // Pass 0 writes the default format under "p32-", pass 1 the 256-colour format under "p8-".
    for (int small = 0; small < 2; ++small) {
        const RfbPixelFormat format = small ? pixelFormat256 : defaultPixelFormat;
        const QString p = small ? QStringLiteral("p8-") : QStringLiteral("p32-");
        {
            // A new builder for each file, as fuzz_tight starts every input with new players.
            TightStreamBuilder b(format);
            QByteArray s = b.fill(0, 0, 32, 32, 0x112233);
            s += b.fill(4, 4, 8, 8, 0xFFFFFF, 0x0F);
            write(dir, p + "fill", small, 32, 32, s);
        }
        {
            TightStreamBuilder b(format);
            // Built statement by statement: the deflate streams depend on the order.
            QByteArray s = b.copy(0, 0, 2, 1, scene(2, 1, 0));
            s += b.copy(0, 0, 16, 16, scene(16, 16, 1), 0);
            s += b.copy(16, 0, 16, 16, scene(16, 16, 0), 3, 0, true);
            s += b.copy(0, 16, 16, 16, scene(16, 16, 1), 0);
            write(dir, p + "copy", small, 32, 32, s);
        }
        // indices keeps every index below the palette size, including a one-colour palette where
        // all indices are 0.
        for (int colours : { 1, 2, 3, 16, 256 }) {
            TightStreamBuilder b(format);
            QVector<quint32> pal;
            for (int i = 0; i < colours; ++i)
                pal << quint32(i * 0x010305);
            QByteArray s = b.palette(0, 0, 20, 9, pal, indices(20, 9, colours));
            s += b.palette(3, 10, 1, 1, pal, indices(1, 1, colours), 1);
            s += b.palette(0, 20, 32, 12, pal, indices(32, 12, colours), 2, 0x1);
            write(dir, p + QStringLiteral("palette%1").arg(colours), small, 32, 32, s);
        }
        if (!small) {
            TightStreamBuilder b(format);
            QByteArray s = b.gradient(0, 0, 32, 16, scene(32, 16, 1));
            s += b.gradient(0, 16, 3, 1, scene(3, 1, 0));
            write(dir, p + "gradient", small, 32, 32, s);
        }
        {
            TightStreamBuilder b(format);
            QByteArray s = b.jpeg(0, 0, 16, 16, scene(16, 16, 1), 80);
            s += b.jpeg(16, 8, 16, 24, scene(16, 24, 0), 30);
            write(dir, p + "jpeg", small, 32, 32, s);
        }
        // Chroma at full resolution, as servers send their higher qualities,
        // halved across only, and none (grey): a narrow strip, and rows
        // shorter and longer than one row of blocks.
        using Chroma = TightStreamBuilder::JpegChroma;
        for (Chroma chroma : { Chroma::Full, Chroma::HalfAcross, Chroma::None }) {
            // The three rectangles tile the 32 x 32 frame: a 3-wide strip, then the other 29
            // columns split into 13 and 19 rows.
            const int rects[3][4] = { { 0, 0, 3, 32 }, { 3, 0, 29, 13 }, { 3, 13, 29, 19 } };
            QByteArray s;
            for (const auto &r : rects) {
                const QByteArray image = TightStreamBuilder::encodeJpeg(
                    r[2], r[3], scene(r[2], r[3], 1), 86, TightStreamBuilder::JpegScans::Baseline, chroma);
                // Assembled by hand from header, control byte, compact length and image, so that
                // the chosen chroma reaches encodeJpeg.
                s += TightStreamBuilder::header(r[0], r[1], r[2], r[3]) + char(0x90)
                    + TightStreamBuilder::compactLength(image.size()) + image;
            }
            const char *name = chroma == Chroma::Full ? "jpeg-full-chroma"
                : chroma == Chroma::HalfAcross        ? "jpeg-chroma-halved-across"
                                                      : "jpeg-grey";
            write(dir, p + name, small, 32, 32, s);
        }
        // Refused: Tight's JPEG is one baseline scan.
        using Scans = TightStreamBuilder::JpegScans;
        for (Scans scans : { Scans::Progressive, Scans::ComponentPerScan }) {
            const QByteArray image = TightStreamBuilder::encodeJpeg(16, 16, scene(16, 16, 1), 80, scans);
            const QByteArray s = TightStreamBuilder::header(0, 0, 16, 16) + char(0x90)
                + TightStreamBuilder::compactLength(image.size()) + image;
            write(dir, p + (scans == Scans::Progressive ? "jpeg-progressive" : "jpeg-scan-per-component"), small, 32, 32, s);
        }
        {
            TightStreamBuilder b(format);
            QByteArray s = b.fill(0, 0, 32, 32, 0x808080);
            s += b.copy(0, 0, 16, 16, scene(16, 16, 1), 1);
            // CopyRect from the origin, then a DesktopSize of 40 x 20, after which the copy at
            // (20, 4) of size 20 x 16 ends exactly at the new right and bottom edges; it would
            // fall outside the original 32 x 32 frame.
            s += TightStreamBuilder::header(4, 2, 10, 10, CopyRect) + SkvViewer::RfbMessages::copyRectPayload(0, 0);
            s += TightStreamBuilder::header(0, 0, 40, 20, SkvViewer::RfbEncoding::DesktopSize);
            s += TightStreamBuilder::header(0, 0, 0, 0, SkvViewer::RfbEncoding::PointerPos);
            s += b.copy(0, 0, 16, 16, scene(16, 16, 0), 1, 0x2);
            s += b.copy(20, 4, 20, 16, scene(20, 16, 1), 1);
            write(dir, p + "mixed", small, 32, 32, s);
        }
    }
    return 0;
}
