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

// At least minBytes of updates for a width x height desktop (even sides).
inline FloodStream buildFlood(int width, int height, qint64 minBytes)
{
    const int w = width / 2;
    const int h = height / 2;
    // A few pictures, used again and again: encoding is slow under the sanitizers.
    QList<QByteArray> jpegs;
    QRandomGenerator random(29);
    for (int n = 0; n < 6; ++n) {
        QVector<quint32> rgb(w * h);
        for (quint32 &p : rgb)
            p = random.generate() & 0xFFFFFF;
        jpegs << TightStreamBuilder::encodeJpeg(w, h, rgb, 90);
    }
    FloodStream flood;
    QList<QByteArray> last;
    while (flood.bytes.size() < minBytes || flood.updates % 4 != 0) {
        const int i = flood.updates++;
        const QByteArray &data = jpegs.at(i % jpegs.size());
        const QByteArray update = RfbMessages::framebufferUpdateHeader(1)
            + TightStreamBuilder::header((i % 2) * w, ((i / 2) % 2) * h, w, h) + char(0x90)
            + TightStreamBuilder::compactLength(data.size()) + data;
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
    QList<QByteArray> jpegs;
    QRandomGenerator random(31);
    for (int n = 0; n < 3; ++n) {
        QVector<quint32> rgb(width * half);
        for (quint32 &p : rgb)
            p = random.generate() & 0xFFFFFF;
        jpegs << TightStreamBuilder::encodeJpeg(width, half, rgb, 90);
    }
    QByteArray out;
    for (int i = 0; i < updates; ++i) {
        out += RfbMessages::framebufferUpdateHeader(2);
        for (int part = 0; part < 2; ++part) {
            const QByteArray &data = jpegs.at((i + part) % jpegs.size());
            out += TightStreamBuilder::header(0, part * half, width, half) + char(0x90)
                + TightStreamBuilder::compactLength(int(data.size())) + data;
        }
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
