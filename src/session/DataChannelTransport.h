#pragma once

#include "rfb/RfbTransport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class QObject;
class WebRtcHelper;
class XmppClient;

namespace SkvViewer {

class RfbEngine;

// The engine's transport over the data channel of the XMPP session. Nothing
// here waits for the WebRTC helper's thread: a message, a piece of one, or a
// whole long message as all its pieces goes to the helper in one queued call
// (WebRtcHelper::queueRfbPieces), framed as the channel's protocol version
// needs, and is sent there in order as the channel has room.
//
// A refusal on the helper's thread comes back on this transport's thread
// (the engine's) through reportFailure; from then on nothing more is handed
// over and every send returns false, until the transport is attached anew.
// A refusal the helper gives at once is reported the same way, on a later
// turn of the event loop and never from inside the send (the message and
// those after it until then are taken and dropped): the bytes received
// before it, and the channel's loss behind them when that is the cause,
// reach the engine first. Once the channel is gone, what is sent is dropped
// and refusals belong to the loss: the loss is the one report.
//
// Received bytes (the session hands over each data-channel message) go to
// the engine as it has room for them. The channel cannot hold the peer back,
// so what the engine cannot take yet waits here; a peer that gets further
// ahead of the engine than the bound ends the stream in an orderly failure.
// When the channel goes, what waits here still goes to the engine first, and
// the engine handles what is whole of it before it reports the loss.
class DataChannelTransport : public RfbTransport
{
public:
    // A server that outruns decoding by this much is not going to catch up.
    static constexpr qint64 kMaxWaitingBytes = 64 * 1024 * 1024;

    DataChannelTransport();
    ~DataChannelTransport() override;

    // The engine that received bytes go to (not owned; it must use this
    // transport). Call it on the engine's thread.
    void setEngine(RfbEngine *engine) { mEngine = engine; }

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
    void resumeReceiving() override;

    // One received data-channel message of framebuffer bytes.
    void receive(const QByteArray &bytes);
    // The channel is gone: the engine hears of it (RfbEngine::markChannelLost)
    // once the bytes that wait here are handed over.
    void channelLost();
    // Drops the received bytes that wait for the engine (a new channel); a
    // loss that waited for them reaches the engine now.
    void clearReceived();
    // How far received bytes may get ahead of the engine (kMaxWaitingBytes unless set).
    void setMaxWaitingBytes(qint64 bytes) { mMaxWaitingBytes = bytes; }

    // True once the channel refused data in this attachment.
    bool hasFailed() const { return mFailed; }

private:
    void listen(WebRtcHelper *helper);
    bool hand(const QByteArray &bytes, int pieceSize, const char *what);
    void onRefused(const QString &reason);
    // A refusal learnt inside a send, reported on a later turn.
    void refuseLater(const QString &reason);
    // A refusal to the engine, unless the channel's loss is the report.
    void report(const QString &reason);
    void handOver();
    void reportLoss();

    XmppClient *mSession = nullptr;
    WebRtcHelper *mHelper = nullptr; // attachChannel only
    QString mPeer;
    QString mLabel;
    bool mFailed = false;
    // A refusal learnt inside a send waits to be reported.
    bool mRefusalPosted = false;
    // Lives on the engine's thread and takes the helper's refusal there.
    std::unique_ptr<QObject> mReceiver;

    RfbEngine *mEngine = nullptr;
    // Received bytes the engine had no room for, oldest first; the first
    // mFrontOffset bytes of the first array are handed over already.
    QList<QByteArray> mWaiting;
    int mFrontOffset = 0;
    qint64 mWaitingBytes = 0;
    qint64 mMaxWaitingBytes = kMaxWaitingBytes;
    // The session said the channel went: what is sent is dropped, and the
    // engine hears of it (once) when the bytes waiting here are handed over.
    bool mChannelGone = false;
    bool mLossPending = false;
    // Made on the engine's thread; carries the queued hand-over.
    std::unique_ptr<QObject> mHandOverContext;
    bool mHandOverPosted = false;
};

} // namespace SkvViewer
