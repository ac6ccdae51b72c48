#pragma once

#include "rfb/RfbTransport.h"

#include <QString>

#include <memory>

class QObject;
class WebRtcHelper;
class XmppClient;

namespace SkvViewer {

// The engine's transport over the data channel of the XMPP session. Nothing
// here waits for the WebRTC helper's thread: a message, a piece of one, or a
// whole long message as all its pieces goes to the helper in one queued call
// (WebRtcHelper::queueRfbPieces), framed as the channel's protocol version
// needs, and is sent there in order as the channel has room.
//
// A refusal on the helper's thread comes back on this transport's thread
// (the engine's) through reportFailure; from then on nothing more is handed
// over and every send returns false, until the transport is attached anew.
// Received bytes reach the engine through the session.
class DataChannelTransport : public RfbTransport
{
public:
    DataChannelTransport();
    ~DataChannelTransport() override;

    // The session whose channel carries the bytes; null detaches (nothing is
    // sent). Call it on the engine's thread.
    void attach(XmppClient *session);
    // A channel without an XMPP session (benchmarks): the helper, the peer and
    // the channel's label.
    void attachChannel(WebRtcHelper *helper, const QString &peer, const QString &label);
    XmppClient *session() const { return mSession; }

    bool sendRfbData(const QByteArray &bytes) override;
    bool sendRfbPiece(const QByteArray &piece) override;
    int sendRfbPieces(const QByteArray &message, int pieceSize) override;

    // True once the channel refused data in this attachment.
    bool hasFailed() const { return mFailed; }

private:
    void listen(WebRtcHelper *helper);
    bool hand(const QByteArray &bytes, int pieceSize, const char *what);
    void onRefused(const QString &reason);

    XmppClient *mSession = nullptr;
    WebRtcHelper *mHelper = nullptr; // attachChannel only
    QString mPeer;
    QString mLabel;
    bool mFailed = false;
    // Lives on the engine's thread and takes the helper's refusal there.
    std::unique_ptr<QObject> mReceiver;
};

} // namespace SkvViewer
