#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QVector>

// Rectangles of every pixel encoding of RfbEncodingTable, as a server sends
// them for the default pixel format (Tight's pixels as three bytes), each
// inside a kSide x kSide framebuffer and each decodable alone as well as
// after any other (Tight's deflated ones reset their stream first), with the
// picture each must leave. Some are written byte by byte with their pixels
// beside them; the rest are made by a stream builder from a known picture,
// which is then what they must show. The decoder tests measure and decode
// them one by one and hold each to its pixels, the replay test serves them
// all in one recording: a new pixel encoding adds its rectangles and their
// pixels here, and those tests fail until it has some.
struct EncodingSample
{
    QString name;
    qint32 encoding = 0;
    QByteArray rect; // the 12-byte header and the payload
    // Empty for a rectangle that decodes; else the decoder refuses it, saying this.
    QString refusal;
    // For one that decodes onto a framebuffer holding EncodingSamples::ground():
    // the part it changes (its rectangle inside the framebuffer) and the
    // pixels there, 0x00RRGGBB row by row; the rest keeps the ground.
    QRect area;
    QVector<quint32> pixels;
};

class EncodingSamples
{
public:
    static constexpr int kSide = 64;

    EncodingSamples() = delete;

    // Every sample, the refused ones included.
    static QList<EncodingSample> all();
    // The samples that decode, in an order that leaves every one visible.
    static QList<EncodingSample> decodable();

    // What each sample is decoded onto (0x00RRGGBB): every pixel of the
    // framebuffer a colour of its own, so that a copy shows where it read.
    static quint32 ground(int x, int y);
    // What a decodable sample leaves: its pixels in its area, the ground elsewhere.
    static quint32 expectedPixel(const EncodingSample &sample, int x, int y);
};
