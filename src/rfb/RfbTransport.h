#pragma once

#include <QByteArray>

namespace SkvViewer {

// Where the engine's outgoing bytes go. The engine knows no socket: the data
// channel (through the session) or a TCP socket fills this in, and hands
// received bytes to RfbEngine::slotReceiveFromVncServer.
//
// A false return means the bytes did not go out; the transport has logged
// why, and the engine ends the stream in an orderly failure (the server's
// view of the stream has a gap from then on).
class RfbTransport
{
public:
    virtual ~RfbTransport() = default;

    // One message of at most RfbEngine::kMaxPieceSize bytes.
    virtual bool sendRfbData(const QByteArray &bytes) = 0;

    // One piece of a longer message, in order; the data channel sends pieces
    // as separate payloads. By default a piece goes out like a message.
    virtual bool sendRfbPiece(const QByteArray &piece) { return sendRfbData(piece); }
};

} // namespace SkvViewer
