#include "EncodingSamples.h"

#include "JpegReference.h"
#include "TightStreamBuilder.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbMessages.h"

#include <QHash>

#include <cmath>
#include <initializer_list>

using namespace SkvViewer;

namespace {

// Smooth, as JPEG and the gradient filter are sent for.
QVector<quint32> smooth(int w, int h)
{
    QVector<quint32> rgb(w * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int r = int(128 + 100 * std::sin(x * 0.11) * std::cos(y * 0.07));
            rgb[y * w + x] = quint32(r) << 16 | quint32(x * 255 / w) << 8 | quint32(y * 255 / h);
        }
    }
    return rgb;
}

// Palette indices that use every colour, in a pattern that is not a stripe.
QByteArray indices(int count, int colours)
{
    QByteArray out(count, '\0');
    for (int i = 0; i < count; ++i)
        out[i] = char((i * 7 / 3) % colours);
    return out;
}

QVector<quint32> paletted(const QVector<quint32> &palette, const QByteArray &indices)
{
    QVector<quint32> out;
    for (char i : indices)
        out << palette.at(int(uchar(i)));
    return out;
}

// A picture drawn in characters, a row per string, each character standing
// for the colour the legend gives it.
QVector<quint32> art(std::initializer_list<const char *> rows, const QHash<char, quint32> &legend)
{
    QVector<quint32> out;
    for (const char *row : rows)
        for (const char *c = row; *c; ++c)
            out << legend.value(*c);
    return out;
}

// A rectangle written by hand: the header, then the payload's bytes given in
// hex (spaces and line breaks between them are ignored).
EncodingSample byHand(const QString &name, qint32 encoding, const QRect &r, const char *payloadHex,
                      const QVector<quint32> &pixels)
{
    return {name, encoding,
            RfbMessages::rectHeader(quint16(r.x()), quint16(r.y()), quint16(r.width()), quint16(r.height()), encoding)
                + QByteArray::fromHex(payloadHex),
            {}, r, pixels};
}

EncodingSample made(const QString &name, qint32 encoding, const QByteArray &rect, const QRect &area,
                    const QVector<quint32> &pixels)
{
    return {name, encoding, rect, {}, area, pixels};
}

QList<EncodingSample> tight()
{
    constexpr qint32 e = RfbEncoding::Tight;
    TightStreamBuilder b;
    // Under everything that follows, in the replay of them all.
    QList<EncodingSample> out {made(QStringLiteral("Tight fill"), e, b.fill(0, 0, 64, 64, 0x204060), {0, 0, 64, 64},
                                    QVector<quint32>(64 * 64, 0x204060))};
    // Each where no later one writes.
    out << QList<EncodingSample> {
        byHand(QStringLiteral("Tight fill, by hand"), e, {0, 24, 4, 2},
               "80"        // fill, no stream reset
               "ff 80 00", // the colour: R, G, B
               QVector<quint32>(8, 0xFF8000)),
        byHand(QStringLiteral("Tight copy filter, by hand"), e, {8, 24, 3, 1},
               "00"                            // basic, stream 0, no filter byte: copy
               "ff 00 00  00 ff 00  01 02 03", // 9 bytes, under 12: sent as they are
               {0xFF0000, 0x00FF00, 0x010203}),
        byHand(QStringLiteral("Tight palette of 2, by hand"), e, {14, 26, 10, 2},
               "40"       // basic, stream 0, a filter byte follows
               "01"       // palette
               "01"       // two colours
               "10 20 30" // colour 0
               "e0 d0 c0" // colour 1
               "a0 c0"    // row 0, a bit each from the left, rows padded to bytes: 1010000011
               "5f 00",   // row 1: 0101111100
               art({"#.#.....##", //
                    ".#.#####.."},
                   {{'.', 0x102030}, {'#', 0xE0D0C0}})),
        byHand(QStringLiteral("Tight palette of 3, by hand"), e, {40, 21, 3, 3},
               "40 01"      // basic, stream 0, palette
               "02"         // three colours
               "ff 00 00  00 00 ff  fe fd fc"
               "00 01 02"   // a byte per index
               "02 01 00"
               "01 01 01",
               art({"rbw", //
                    "wbr",
                    "bbb"},
                   {{'r', 0xFF0000}, {'b', 0x0000FF}, {'w', 0xFEFDFC}})),
        byHand(QStringLiteral("Tight gradient, by hand"), e, {48, 22, 3, 1},
               "40 02"     // basic, stream 0, gradient
               "10 20 30"  // nothing left or above: the pixel itself
               "08 08 08"  // predicted from the left one: 10 20 30
               "f7 f7 f7", // predicted 18 28 38, minus 9 each (wrapping)
               {0x102030, 0x182838, 0x0F1F2F}),
    };

    // Made from a known picture. Each deflated one resets its stream, so
    // that it decodes alone.
    const QVector<quint32> noise1 = TightStreamBuilder::noise(2, 1, 1);
    const QVector<quint32> noise2 = TightStreamBuilder::noise(24, 20, 2);
    const QVector<quint32> two = {0xFF0000, 0x00FF00};
    const QVector<quint32> five = {1, 0x808080, 3, 0xFFFFFF, 5};
    out << made(QStringLiteral("Tight copy, raw"), e, b.copy(62, 40, 2, 1, noise1), {62, 40, 2, 1}, noise1)
        << made(QStringLiteral("Tight copy, deflated"), e, b.copy(40, 0, 24, 20, noise2, 0, 0x1, true),
                {40, 0, 24, 20}, noise2)
        << made(QStringLiteral("Tight palette, 2 colours, raw"), e, b.palette(0, 30, 13, 5, two, indices(65, 2)),
                {0, 30, 13, 5}, paletted(two, indices(65, 2)))
        << made(QStringLiteral("Tight palette, 5 colours, deflated"), e,
                b.palette(20, 30, 20, 4, five, indices(80, 5), 1, 0x2), {20, 30, 20, 4},
                paletted(five, indices(80, 5)))
        << made(QStringLiteral("Tight gradient"), e, b.gradient(0, 40, 32, 16, smooth(32, 16), 2, 0x4),
                {0, 40, 32, 16}, smooth(32, 16));

    // Lossy: it must show what libjpeg-turbo itself makes of the same image,
    // to the bit (the decoder hands the block to the same library; a
    // tolerance would let a swapped channel of a dark picture pass).
    const QByteArray jpeg = TightStreamBuilder::encodeJpeg(40, 24, smooth(40, 24), 80);
    const QByteArray rgb = JpegReference::decode(jpeg, JCS_RGB, 3);
    QVector<quint32> decoded;
    for (int i = 0; i + 2 < rgb.size(); i += 3)
        decoded << (quint32(uchar(rgb[i])) << 16 | quint32(uchar(rgb[i + 1])) << 8 | uchar(rgb[i + 2]));
    out << made(QStringLiteral("Tight JPEG"), e,
                TightStreamBuilder::header(0, 0, 40, 24) + char(0x90) + TightStreamBuilder::compactLength(jpeg.size())
                    + jpeg,
                {0, 0, 40, 24}, decoded);

    out << EncodingSample {QStringLiteral("Tight control 0xA0"), e,
                           TightStreamBuilder::header(0, 0, 8, 8) + QByteArray::fromHex("A0"),
                           QStringLiteral("Invalid sub-encoding in Tight-encoded data"), {}, {}}
        << EncodingSample {QStringLiteral("Tight filter id 3"), e,
                           TightStreamBuilder::header(0, 0, 8, 8) + QByteArray::fromHex("4003"),
                           QStringLiteral("Unrecognized filter ID"), {}, {}};
    return out;
}

QVector<quint32> groundAt(int sx, int sy, int w, int h)
{
    QVector<quint32> out;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out << EncodingSamples::ground(sx + x, sy + y);
    return out;
}

QList<EncodingSample> copyRect()
{
    constexpr qint32 e = RfbEncoding::CopyRect;
    return {
        byHand(QStringLiteral("CopyRect"), e, {44, 44, 16, 12},
               "0004 0004", // source x, y
               groundAt(4, 4, 16, 12)),
        // 16x8 at (56, 60): its row clips it to the framebuffer.
        {QStringLiteral("CopyRect past the edge"), e,
         RfbMessages::rectHeader(56, 60, 16, 8, e) + QByteArray::fromHex("0014 0014"), {}, {56, 60, 8, 4},
         groundAt(20, 20, 8, 4)},
    };
}

} // namespace

QList<EncodingSample> EncodingSamples::all()
{
    return tight() + copyRect();
}

QList<EncodingSample> EncodingSamples::decodable()
{
    QList<EncodingSample> out;
    for (const EncodingSample &sample : all()) {
        if (sample.refusal.isEmpty())
            out << sample;
    }
    return out;
}

quint32 EncodingSamples::ground(int x, int y)
{
    return quint32(x * 4) << 16 | quint32(y * 4) << 8 | quint32(0x80 ^ (x + y));
}

quint32 EncodingSamples::expectedPixel(const EncodingSample &sample, int x, int y)
{
    if (!sample.area.contains(x, y))
        return ground(x, y);
    return sample.pixels.value((y - sample.area.y()) * sample.area.width() + (x - sample.area.x()));
}
