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

#include "ImageCompare.h"

#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QRandomGenerator>

#include <functional>

namespace enginetest {

using namespace SkvViewer;
using testsupport::differingPixels;
using testsupport::psnr;

class RecordingTransport : public RfbTransport
{
public:
    bool sendRfbData(const QByteArray &bytes) override
    {
        if (refuseAfter == 0)
            return false;
        --refuseAfter;
        sent += bytes;
        messages << bytes;
        if (onMessage)
            onMessage(bytes);
        return true;
    }
    bool sendRfbPiece(const QByteArray &piece) override
    {
        if (refuseAfter == 0)
            return false;
        --refuseAfter;
        sent += piece;
        pieces << piece;
        return true;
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
    // Sends this many more messages or pieces, then refuses (negative: never).
    int refuseAfter = -1;
    // Called as each message goes out (it sees the engine as it is then).
    std::function<void(const QByteArray &)> onMessage;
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

// Runs the event loop until the engine's paced handling (one message per
// turn, long updates in slices, rectangles on decoding workers) has nothing
// left to do.
inline void drain(RfbEngine &handler, int rounds = 20)
{
    settle(rounds);
    for (int i = 0; i < 1000000 && handler.hasScheduledCheck(); ++i) {
        handler.waitForDecoding();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    settle(2);
}

// Feeds the bytes in pieces of the given sizes (0 = whole, 1 = byte by byte,
// negative = random sizes up to -n), letting the paced handling run between pieces.
inline void feed(RfbEngine &handler, const QByteArray &bytes, int piece, quint32 seed = 1)
{
    if (piece == 0) {
        handler.slotReceiveFromVncServer(bytes);
        drain(handler);
        return;
    }
    QRandomGenerator random(seed);
    for (int offset = 0; offset < bytes.size();) {
        const int n = piece > 0 ? piece : 1 + int(random.bounded(quint32(-piece)));
        handler.slotReceiveFromVncServer(bytes.mid(offset, n));
        offset += n;
        settle(2);
    }
    drain(handler);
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

} // namespace enginetest
