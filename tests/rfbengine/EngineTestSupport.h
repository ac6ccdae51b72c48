#pragma once

// Shared pieces of the engine tests: a transport that keeps what the engine
// sends, server-side byte builders, and an engine with a clock of its own.
#include "rfb/RfbEncoding.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbFrameBufferImage.h"
#include "rfb/RfbEngine.h"
#include "rfb/RfbMessages.h"
#include "rfb/RfbTransport.h"
#include "rfb/RfbWire.h"

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QRandomGenerator>

#include <cmath>
#include <functional>

namespace enginetest {

using namespace SkvViewer;

class RecordingTransport : public RfbTransport
{
public:
    void sendRfbData(const QByteArray &bytes) override
    {
        sent += bytes;
        messages << bytes;
    }
    void sendRfbPiece(const QByteArray &piece) override
    {
        sent += piece;
        pieces << piece;
    }
    void clear()
    {
        sent.clear();
        messages.clear();
        pieces.clear();
    }
    QByteArray sent;
    QList<QByteArray> messages;
    QList<QByteArray> pieces;
};

// The server's side of a 3.8 handshake up to and including ServerInit.
inline QByteArray serverHandshake(int width, int height, const RfbVersion &version = {3, 8},
                                  const QByteArray &name = "test-desktop")
{
    RfbServerInit init;
    init.width = quint16(width);
    init.height = quint16(height);
    init.pixelFormat = {32, 24, 255, 255, 255, 0, 8, 16};
    init.trueColour = true;
    return RfbMessages::serverProtocolVersion(version) + RfbMessages::securityTypes(QByteArray(1, char(1)))
        + RfbMessages::securityResult(0) + RfbMessages::serverInit(init, name);
}

// A Tight fill rectangle in the 32/24 format (3-byte pixel).
inline QByteArray tightFill(quint16 x, quint16 y, quint16 w, quint16 h, quint8 r, quint8 g, quint8 b)
{
    QByteArray out = RfbMessages::rectHeader(x, y, w, h, RfbEncoding::Tight);
    out.append(char(0x80));
    out.append(char(r));
    out.append(char(g));
    out.append(char(b));
    return out;
}

inline QByteArray copyRect(quint16 x, quint16 y, quint16 w, quint16 h, quint16 sx, quint16 sy)
{
    return RfbMessages::rectHeader(x, y, w, h, RfbEncoding::CopyRect) + RfbMessages::copyRectPayload(sx, sy);
}

inline QByteArray pseudoRect(quint16 w, quint16 h, qint32 encoding)
{
    return RfbMessages::rectHeader(0, 0, w, h, encoding);
}

inline void settle(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Feeds the bytes in pieces of the given sizes (0 = whole, 1 = byte by byte,
// negative = random sizes up to -n), letting the paced handling run between pieces.
inline void feed(RfbEngine &handler, const QByteArray &bytes, int piece, quint32 seed = 1)
{
    if (piece == 0) {
        handler.slotReceiveFromVncServer(bytes);
        settle();
        return;
    }
    QRandomGenerator random(seed);
    for (int offset = 0; offset < bytes.size();) {
        const int n = piece > 0 ? piece : 1 + int(random.bounded(quint32(-piece)));
        handler.slotReceiveFromVncServer(bytes.mid(offset, n));
        offset += n;
        settle(2);
    }
    settle();
}

struct Engine
{
    Engine()
    {
        handler.setTransport(&transport);
        handler.setClock([this] { return clock; });
        handler.beginSession();
    }
    RfbFrameBuffer frameBuffer;
    RfbEngine handler{&frameBuffer};
    RecordingTransport transport;
    qint64 clock = 1000000;

    QImage image() const { return RfbFrameBufferImage::toImage(frameBuffer); }
};

// Peak signal-to-noise ratio of b against a over their common RGB channels; inf when equal.
inline double psnr(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 0.0;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = qRed(p[col]) - qRed(q[col]);
            const int dg = qGreen(p[col]) - qGreen(q[col]);
            const int db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    if (sum == 0)
        return INFINITY;
    const double mse = sum / (3.0 * x.width() * x.height());
    return 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Number of pixels whose RGB differs.
inline qint64 differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 n = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const QRgb *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            n += (p[col] & 0xFFFFFF) != (q[col] & 0xFFFFFF);
    }
    return n;
}

} // namespace enginetest
