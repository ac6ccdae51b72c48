// Decodes Tight streams of a 1920x1080 desktop repeatedly and prints the
// throughput of each kind of rectangle in Mpixels/s, then the JPEG figure
// against libjpeg-turbo decoding the same JPEG blocks into a plain buffer:
//   jpeg <Mpixels/s>
//   libjpeg-plain <Mpixels/s>
//   palette <Mpixels/s>
//   fill <Mpixels/s>
//   gradient <Mpixels/s>
//   jpeg-full-chroma-vs-libjpeg <ratio>
//   jpeg-strips-vs-libjpeg <ratio>
//   jpeg-vs-libjpeg <ratio>
// The JPEG blocks of the last line have chroma at half resolution (libjpeg's
// default); the two lines before it measure blocks with full-resolution
// chroma, as Tight servers send at their higher qualities: the same tiles,
// and 3x540 strips such as a picture drawn in strips gives.
// Usage: tight_decode [SECONDS_PER_KIND] (default 1.5)
#include "RectStreamPlayer.h"
#include "TightStreamBuilder.h"

#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTileWidth = 256;
constexpr int kTileHeight = 128;

struct Tile
{
    int x, y, w, h;
};

std::vector<Tile> tiles()
{
    std::vector<Tile> out;
    for (int y = 0; y < kHeight; y += kTileHeight)
        for (int x = 0; x < kWidth; x += kTileWidth)
            out.push_back({ x, y, std::min(kTileWidth, kWidth - x), std::min(kTileHeight, kHeight - y) });
    return out;
}

quint32 lcg(quint32 &state)
{
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

// A photo: smooth colour fields with fine texture.
QVector<quint32> photoScene()
{
    QVector<quint32> px(kWidth * kHeight);
    quint32 state = 1;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int n = int(lcg(state) % 24) - 12;
            const int r = int(128 + 90 * std::sin(x * 0.011 + y * 0.004)) + n;
            const int g = int(120 + 80 * std::cos(y * 0.013 - x * 0.003)) + n;
            const int b = int(110 + 70 * std::sin((x + y) * 0.007)) + n;
            px[y * kWidth + x] = quint32(std::clamp(r, 0, 255)) << 16 | quint32(std::clamp(g, 0, 255)) << 8
                | quint32(std::clamp(b, 0, 255));
        }
    }
    return px;
}

// Smooth ramps, as a gradient-filter server would send them.
QVector<quint32> rampScene()
{
    QVector<quint32> px(kWidth * kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            px[y * kWidth + x] = quint32((x * 255) / kWidth) << 16 | quint32((y * 255) / kHeight) << 8
                | quint32(((x + y) * 255) / (kWidth + kHeight));
    return px;
}

QVector<quint32> crop(const QVector<quint32> &scene, const Tile &t)
{
    QVector<quint32> out(t.w * t.h);
    for (int y = 0; y < t.h; ++y)
        std::copy_n(scene.constData() + (t.y + y) * kWidth + t.x, t.w, out.data() + y * t.w);
    return out;
}

// Flat UI with text: two-colour tiles (1 bit per pixel) and eight-colour tiles.
QByteArray paletteStream(TightStreamBuilder &b)
{
    QByteArray s;
    quint32 state = 7;
    int n = 0;
    for (const Tile &t : tiles()) {
        const int colours = (n % 3 == 0) ? 8 : 2;
        QVector<quint32> pal;
        for (int i = 0; i < colours; ++i)
            pal << ((0x203040u * quint32(i + 1) + quint32(n) * 0x10101u) & 0xFFFFFF);
        QByteArray indices(t.w * t.h, '\0');
        for (int y = 0; y < t.h; ++y) {
            for (int x = 0; x < t.w; ++x) {
                // Glyph-like strokes on lines of text.
                const bool ink = (y % 16) < 11 && ((x % 9) < 2 || (y % 16) == 5 || (lcg(state) % 11) == 0);
                indices[y * t.w + x] = char(ink ? 1 + int(lcg(state) % quint32(colours - 1)) : 0);
            }
        }
        s += b.palette(t.x, t.y, t.w, t.h, pal, indices, 1 + n % 2, n == 0 ? 0xF : 0);
        ++n;
    }
    return s;
}

QByteArray fillStream(TightStreamBuilder &b)
{
    QByteArray s;
    int n = 0;
    for (const Tile &t : tiles())
        s += b.fill(t.x, t.y, t.w, t.h, 0x102030u * quint32(++n) & 0xFFFFFF);
    return s;
}

QByteArray gradientStream(TightStreamBuilder &b, const QVector<quint32> &scene)
{
    QByteArray s;
    int n = 0;
    for (const Tile &t : tiles()) {
        s += b.gradient(t.x, t.y, t.w, t.h, crop(scene, t), 2, n == 0 ? 0xF : 0);
        ++n;
    }
    return s;
}

struct JpegBlock
{
    Tile tile;
    QByteArray data;
};

// The desktop in w x h blocks of the photo, as JPEG blocks and as one Tight stream.
struct JpegSet
{
    std::vector<JpegBlock> blocks;
    QByteArray stream;
};

JpegSet jpegSet(const QVector<quint32> &photo, const std::vector<Tile> &layout,
                TightStreamBuilder::JpegChroma chroma, int quality)
{
    JpegSet set;
    for (const Tile &t : layout) {
        const QByteArray data = TightStreamBuilder::encodeJpeg(t.w, t.h, crop(photo, t), quality,
                                                               TightStreamBuilder::JpegScans::Baseline, chroma);
        set.blocks.push_back({ t, data });
        set.stream += TightStreamBuilder::header(t.x, t.y, t.w, t.h) + char(0x90)
            + TightStreamBuilder::compactLength(data.size()) + data;
    }
    return set;
}

std::vector<Tile> strips()
{
    std::vector<Tile> out;
    for (int y = 0; y < kHeight; y += kHeight / 2)
        for (int x = 0; x < kWidth; x += 3)
            out.push_back({ x, y, 3, kHeight / 2 });
    return out;
}

// Seconds for one pass of fn, best of the rounds run within the budget.
template <typename Fn>
double bestPass(double budgetSeconds, Fn fn)
{
    fn(); // warm-up
    double best = 1e9;
    QElapsedTimer total;
    total.start();
    int rounds = 0;
    while (rounds < 3 || total.nsecsElapsed() * 1e-9 < budgetSeconds) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() * 1e-9);
        ++rounds;
    }
    return best;
}

double mpixels(double seconds)
{
    return double(kWidth) * kHeight / seconds / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("rfb.decode.warning=false"));
    const double budget = argc > 1 ? std::atof(argv[1]) : 1.5;

    const QVector<quint32> photo = photoScene();
    const JpegSet halfChroma = jpegSet(photo, tiles(), TightStreamBuilder::JpegChroma::Half, 80);
    // TigerVNC's quality level 7 is JPEG quality 86 with full chroma.
    const JpegSet fullChroma = jpegSet(photo, tiles(), TightStreamBuilder::JpegChroma::Full, 86);
    const JpegSet fullChromaStrips = jpegSet(photo, strips(), TightStreamBuilder::JpegChroma::Full, 86);
    TightStreamBuilder builder;
    const QByteArray palette = paletteStream(builder);
    const QByteArray fill = fillStream(builder);
    const QByteArray gradient = gradientStream(builder, rampScene());

    RfbFrameBuffer fb;
    if (!fb.reinit(kWidth, kHeight, defaultPixelFormat))
        return 1;
    RectStreamPlayer player(&fb);
    auto decodePass = [&](const QByteArray &stream) {
        if (!player.feed(stream) || player.pending() != 0) {
            std::fprintf(stderr, "decoding failed: %s\n", qPrintable(player.error()));
            std::exit(1);
        }
    };

    // Plain libjpeg-turbo: the same blocks, each into its own packed area of a
    // frame-sized buffer, so both sides write the same amount of memory.
    std::vector<uchar> plain(size_t(kWidth) * kHeight * 4);
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_decompress(&cinfo);
    auto plainPass = [&](const std::vector<JpegBlock> &blocks) {
        uchar *area = plain.data();
        for (const JpegBlock &block : blocks) {
            jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(block.data.constData()),
                         static_cast<unsigned long>(block.data.size()));
            jpeg_read_header(&cinfo, TRUE);
            cinfo.out_color_space = JCS_EXT_BGRX;
            jpeg_start_decompress(&cinfo);
            JSAMPROW rows[16];
            while (cinfo.output_scanline < cinfo.output_height) {
                const int line = int(cinfo.output_scanline);
                const int n = std::min(16, int(cinfo.output_height) - line);
                for (int i = 0; i < n; ++i)
                    rows[i] = area + size_t(line + i) * block.tile.w * 4;
                jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
            }
            jpeg_finish_decompress(&cinfo);
            area += size_t(block.tile.w) * block.tile.h * 4;
        }
    };

    // JPEG and plain libjpeg alternate, so both see the same machine state.
    auto jpegAgainstPlain = [&](const JpegSet &set, double *jpegBest, double *plainBest) {
        *jpegBest = *plainBest = 1e9;
        for (int round = 0; round < 3; ++round) {
            *jpegBest = std::min(*jpegBest, bestPass(budget / 3, [&] { decodePass(set.stream); }));
            *plainBest = std::min(*plainBest, bestPass(budget / 3, [&] { plainPass(set.blocks); }));
        }
    };
    double jpegBest, plainBest, fullBest, fullPlainBest, stripsBest, stripsPlainBest;
    jpegAgainstPlain(halfChroma, &jpegBest, &plainBest);
    jpegAgainstPlain(fullChroma, &fullBest, &fullPlainBest);
    jpegAgainstPlain(fullChromaStrips, &stripsBest, &stripsPlainBest);
    jpeg_destroy_decompress(&cinfo);
    const double paletteBest = bestPass(budget, [&] { decodePass(palette); });
    const double fillBest = bestPass(budget, [&] { decodePass(fill); });
    const double gradientBest = bestPass(budget, [&] { decodePass(gradient); });

    std::printf("jpeg %.1f\n", mpixels(jpegBest));
    std::printf("libjpeg-plain %.1f\n", mpixels(plainBest));
    std::printf("palette %.1f\n", mpixels(paletteBest));
    std::printf("fill %.1f\n", mpixels(fillBest));
    std::printf("gradient %.1f\n", mpixels(gradientBest));
    std::printf("jpeg-full-chroma-vs-libjpeg %.3f\n", fullPlainBest / fullBest);
    std::printf("jpeg-strips-vs-libjpeg %.3f\n", stripsPlainBest / stripsBest);
    std::printf("jpeg-vs-libjpeg %.3f\n", plainBest / jpegBest);
    return 0;
}
