#pragma once

// Floods of valid updates, as a fast server sends a busy screen. In
// buildFlood each update is one JPEG rectangle of noise (slow to decode for
// its size), a quarter of the desktop, the four quarters in turn, so the
// picture at the end is known whatever came before.
#include "EngineTestSupport.h"
#include "TightStreamBuilder.h"

#include <QFile>
#include <QRandomGenerator>

namespace enginetest {

struct FloodStream
{
    QByteArray bytes; // the server messages, one update after another
    int updates = 0;
    QImage finalImage; // what the last four updates leave on the desktop
};

// count JPEG pictures of noise, width x height, at quality 90: a few,
// used again and again, since encoding is slow under the sanitizers.
inline QList<QByteArray> noiseJpegs(int width, int height, int count, quint32 seed)
{
    QList<QByteArray> jpegs;
    QRandomGenerator random(seed);
    for (int n = 0; n < count; ++n) {
        QVector<quint32> rgb(width * height);
        for (quint32 &p : rgb)
            p = random.generate() & 0xFFFFFF;
        jpegs << TightStreamBuilder::encodeJpeg(width, height, rgb, 90);
    }
    return jpegs;
}

// A Tight rectangle that carries a JPEG picture.
inline QByteArray jpegRect(int x, int y, int width, int height, const QByteArray &jpeg)
{
    return TightStreamBuilder::header(x, y, width, height) + char(0x90)
        + TightStreamBuilder::compactLength(int(jpeg.size())) + jpeg;
}

// At least minBytes of updates for a width x height desktop (even sides).
inline FloodStream buildFlood(int width, int height, qint64 minBytes)
{
    const int w = width / 2;
    const int h = height / 2;
    const QList<QByteArray> jpegs = noiseJpegs(w, h, 6, 29);
    FloodStream flood;
    QList<QByteArray> last;
    while (flood.bytes.size() < minBytes || flood.updates % 4 != 0) {
        const int i = flood.updates++;
        const QByteArray &data = jpegs.at(i % jpegs.size());
        const QByteArray update =
            RfbMessages::framebufferUpdateHeader(1) + jpegRect((i % 2) * w, ((i / 2) % 2) * h, w, h, data);
        flood.bytes += update;
        last << update;
        if (last.size() > 4)
            last.removeFirst();
    }
    Engine reference;
    feed(reference.handler, serverHandshake(width, height), 0);
    for (const QByteArray &update : last)
        feed(reference.handler, update, 0);
    if (reference.handler.completedUpdates() == 4)
        flood.finalImage = reference.image();
    return flood;
}

// Updates of two JPEG rectangles of noise each (the desktop's halves, which
// decoding may give to two workers), slow to decode for their size.
inline QByteArray noiseUpdates(int width, int height, int updates)
{
    const int half = height / 2;
    const QList<QByteArray> jpegs = noiseJpegs(width, half, 3, 31);
    QByteArray out;
    for (int i = 0; i < updates; ++i) {
        out += RfbMessages::framebufferUpdateHeader(2);
        for (int part = 0; part < 2; ++part)
            out += jpegRect(0, part * half, width, half, jpegs.at((i + part) % jpegs.size()));
    }
    return out;
}

// Writes the stream where a test server can send it from.
inline bool writeFlood(const FloodStream &flood, const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(flood.bytes) == flood.bytes.size();
}

} // namespace enginetest
