#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

namespace SkvViewer {

// Where the engine's outgoing bytes go. The engine knows no socket: the data
// channel (through the session) or a TCP socket fills this in, and hands
// received bytes to the engine (RfbEngine::receiveBuffer and receivedBytes)
// no faster than its receiveRoom() allows.
//
// A false return means the bytes did not go out; the transport has logged
// why, and the engine ends the stream in an orderly failure (the server's
// view of the stream has a gap from then on). A transport that sends later,
// on another thread, reports a refusal it learns of afterwards through the
// failure handler the engine installs, on the engine's thread; the engine
// takes it as the same orderly failure.
//
// The end of the channel is reported once (RfbEngine::markChannelLost), after
// the bytes received before it were handed over, and never from inside a
// send: a transport whose connection breaks in a send takes the message as
// lost with it (as the kernel's bytes are at a reset) and reports the loss;
// a refusal that the loss caused is part of it, not a second report.
class RfbTransport
{
public:
    using FailureHandler = std::function<void(const QString &text)>;

    virtual ~RfbTransport() = default;

    // One message of at most RfbEngine::kMaxPieceSize bytes.
    virtual bool sendRfbData(const QByteArray &bytes) = 0;

    // One piece of a longer message, in order; the data channel sends pieces
    // as separate payloads. By default a piece goes out like a message.
    virtual bool sendRfbPiece(const QByteArray &piece) { return sendRfbData(piece); }

    // A message longer than pieceSize, as consecutive pieces of pieceSize
    // bytes (the last one shorter). Returns how many pieces went out: all of
    // them, or the ones before the first refused piece (the rest never
    // follows a gap). By default piece by piece through sendRfbPiece.
    virtual int sendRfbPieces(const QByteArray &message, int pieceSize)
    {
        int sent = 0;
        for (int offset = 0; offset < message.size(); offset += pieceSize, ++sent) {
            if (!sendRfbPiece(message.mid(offset, pieceSize)))
                break;
        }
        return sent;
    }

    // The engine has room for received bytes again after its receiveRoom()
    // gave 0. Called on the engine's thread from inside its handling: a
    // transport reads on at a later turn of the event loop, not in this call.
    virtual void resumeReceiving() {}

    void setFailureHandler(FailureHandler handler) { mFailureHandler = std::move(handler); }

protected:
    // For a refusal learnt after the send call returned.
    void reportFailure(const QString &text)
    {
        if (mFailureHandler)
            mFailureHandler(text);
    }

private:
    FailureHandler mFailureHandler;
};

} // namespace SkvViewer
