#pragma once

#include <QByteArray>

namespace SkvViewer {

// Where the engine's outgoing bytes go. The engine knows no socket: the data
// channel (through the XMPP session) or a TCP socket fills this in, and
// hands received bytes to RfbEngine::slotReceiveFromVncServer.
class RfbTransport
{
public:
    virtual ~RfbTransport() = default;

    // One message of at most RfbEngine::kMaxPieceSize bytes.
    virtual void sendRfbData(const QByteArray &bytes) = 0;

    // One piece of a longer message, in order; the data channel sends pieces
    // as separate payloads. By default a piece goes out like a message.
    virtual void sendRfbPiece(const QByteArray &piece) { sendRfbData(piece); }
};

} // namespace SkvViewer
