/*
 * Sends outgoing messages through a transport it does not own, either whole or, above
 * kMaxPieceSize bytes, in pieces of that size. A failed send is reported to the handler given at
 * construction. setTransport routes the transport's later refusals to a separate handler.
 */
#include "rfb/RfbMessageSender.h"

#include "rfb/RfbTransport.h"

namespace SkvViewer {

RfbMessageSender::RfbMessageSender(FailureHandler fail)
    : mFail(std::move(fail))
{
}

RfbMessageSender::~RfbMessageSender() = default;

void RfbMessageSender::setTransport(RfbTransport *transport, FailureHandler laterFailure)
{
    // Detaches the old transport's handler so it no longer reports into this sender once replaced.
    if (mTransport && mTransport != transport)
        mTransport->setFailureHandler(nullptr);
    mTransport = transport;
    if (mTransport)
        mTransport->setFailureHandler(std::move(laterFailure));
}

void RfbMessageSender::resumeReceiving()
{
    if (mTransport)
        mTransport->resumeReceiving();
}

void RfbMessageSender::send(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return;
    if (!mTransport) {
        qWarning("Error: unexpected call for uninitialized mTransport. Fn: sendMessageToVncServer");
        return;
    }
    // Up to 16384 bytes go in a single call. Above that, 40000 bytes make 3 pieces (16384, 16384,
    // 7232).
    if (bytes.size() <= kMaxPieceSize) {
        if (!mTransport->sendRfbData(bytes))
            mFail(QStringLiteral("A message of %1 bytes could not be sent").arg(bytes.size()));
        return;
    }
    // After a gap the server would read the rest as other messages: the
    // transport stops at a refused piece.
    const int pieces = (bytes.size() + kMaxPieceSize - 1) / kMaxPieceSize;
    // The return value counts the pieces accepted, so a return of 1 reports piece 2 as the one
    // refused.
    const int sent = mTransport->sendRfbPieces(bytes, kMaxPieceSize);
    if (sent < pieces)
        mFail(QStringLiteral("Piece %1 of a message of %2 bytes could not be sent").arg(sent + 1).arg(bytes.size()));
}

} // namespace SkvViewer
