#include "EncodingSamples.h"

#include "TightStreamBuilder.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbMessages.h"


#include <cmath>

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

QList<EncodingSample> tight()
{
    constexpr qint32 e = RfbEncoding::Tight;
    TightStreamBuilder b;
    // Each deflated one resets its stream, so that it decodes alone.
    return {
        {QStringLiteral("Tight fill"), e, b.fill(0, 0, 64, 64, 0x204060), {}},
        {QStringLiteral("Tight JPEG"), e, b.jpeg(0, 0, 40, 24, smooth(40, 24), 80), {}},
        {QStringLiteral("Tight copy, raw"), e, b.copy(62, 40, 2, 1, TightStreamBuilder::noise(2, 1, 1)), {}},
        {QStringLiteral("Tight copy, deflated"), e, b.copy(40, 0, 24, 20, TightStreamBuilder::noise(24, 20, 2), 0, 0x1, true),
         {}},
        {QStringLiteral("Tight palette, 2 colours, raw"), e,
         b.palette(0, 30, 13, 5, {0xFF0000, 0x00FF00}, QByteArray(65, '\1')), {}},
        {QStringLiteral("Tight palette, 5 colours, deflated"), e,
         b.palette(20, 30, 20, 4, {1, 0x808080, 3, 0xFFFFFF, 5}, QByteArray(80, '\3'), 1, 0x2), {}},
        {QStringLiteral("Tight gradient"), e, b.gradient(0, 40, 32, 16, smooth(32, 16), 2, 0x4), {}},
        {QStringLiteral("Tight control 0xA0"), e, TightStreamBuilder::header(0, 0, 8, 8) + QByteArray::fromHex("A0"),
         QStringLiteral("Invalid sub-encoding in Tight-encoded data")},
        {QStringLiteral("Tight filter id 3"), e, TightStreamBuilder::header(0, 0, 8, 8) + QByteArray::fromHex("4003"),
         QStringLiteral("Unrecognized filter ID")},
    };
}

QList<EncodingSample> copyRect()
{
    constexpr qint32 e = RfbEncoding::CopyRect;
    auto rect = [](quint16 x, quint16 y, quint16 w, quint16 h, quint16 sx, quint16 sy) {
        return RfbMessages::rectHeader(x, y, w, h, RfbEncoding::CopyRect) + RfbMessages::copyRectPayload(sx, sy);
    };
    return {
        {QStringLiteral("CopyRect"), e, rect(44, 44, 16, 12, 4, 4), {}},
        // Its row clips it to the framebuffer.
        {QStringLiteral("CopyRect past the edge"), e, rect(56, 60, 16, 8, 20, 20), {}},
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
