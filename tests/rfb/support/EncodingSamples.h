#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Rectangles of every pixel encoding of RfbEncodingTable, as a server sends
// them for the default pixel format (Tight's pixels as three bytes), each
// inside a kSide x kSide framebuffer and each decodable alone as well as
// after any other (Tight's deflated ones reset their stream first). The
// decoder tests measure and decode them one by one, the replay test serves
// them all in one recording: a new pixel encoding adds its rectangles here,
// and those tests fail until it has some.
struct EncodingSample
{
    QString name;
    qint32 encoding = 0;
    QByteArray rect; // the 12-byte header and the payload
    // Empty for a rectangle that decodes; else the decoder refuses it, saying this.
    QString refusal;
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
};
