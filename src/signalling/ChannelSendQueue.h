#pragma once

#include "signalling/ProtocolVersion.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <deque>
#include <functional>

class WebRtcPluginInterface;

// The outgoing data-channel messages of the driver's thread, in order: they
// go to the plug-in while the channel's buffered amount is below the high
// mark and wait above it until the plug-in reports the buffer drained
// (bufferedAmountChange). The amount is tracked rather than asked for with
// every message: each message sent adds its size, each plug-in event reads
// the real amount once. So the plug-in holds at most the high mark and one
// message, and what the caller hands over beyond that waits here.
//
// A long message waits whole and is cut as it goes: each piece is framed
// just before the plug-in gets it, into a buffer of a small ring that is
// written again once the plug-in has let go of it (a plug-in may hold a
// message until its socket takes it), so the pieces in flight stay in the
// same few warm buffers instead of one fresh allocation each.
//
// A message the plug-in refuses ends the stream: the messages behind it are
// dropped (they would follow a gap), the refusal is reported once, and
// everything handed over later is dropped too.
//
// Lives on the driver's thread, except reserve/release/queuedBytes/isRefused,
// which any thread may call.
class ChannelSendQueue
{
public:
    static constexpr quint64 kHighMark = 1024 * 1024;
    // Bytes handed over and not yet given to the plug-in; beyond this a
    // caller is refused instead of growing the queue without bound.
    static constexpr qint64 kMaxQueuedBytes = 64 * 1024 * 1024;

    using RefusalHandler = std::function<void(const QString &peer, const QString &label, const QString &text)>;

    void setPlugin(WebRtcPluginInterface *plugin) { mPlugin = plugin; }
    void setRefusalHandler(RefusalHandler handler) { mOnRefused = std::move(handler); }

    // Any thread: books bytes that are about to be handed over; false (nothing
    // booked) after a refusal or when the queue would pass kMaxQueuedBytes.
    bool reserve(qint64 bytes);
    // Any thread: gives back a booking whose messages never arrive.
    void release(qint64 bytes) { mQueuedBytes -= bytes; }
    qint64 queuedBytes() const { return mQueuedBytes.load(); }
    bool isRefused() const { return mRefused.load(); }

    // Messages for one channel, booked with reserve(); sent as far as there is room.
    void append(const QString &peer, const QString &label, QVector<QByteArray> messages);
    // One long message for one channel, booked with reserve() for all its
    // pieces: cut into pieces of pieceSize bytes (the last one shorter), each
    // framed for the protocol when its turn comes.
    void appendPieces(const QString &peer, const QString &label, const QByteArray &message, int pieceSize,
                      ProtocolVersion protocol);
    // One message that was not booked (a caller that waits for the plug-in's
    // answer): when nothing waits, it goes to the plug-in at once and its
    // result is returned; otherwise it waits behind the others (true).
    bool sendOrAppend(const QString &peer, const QString &label, const QByteArray &message);
    bool isEmpty() const { return mBatches.empty(); }

    // The plug-in's buffered-amount event: the amount is read again and
    // sending goes on while there is room.
    void bufferedAmountChanged();
    // Reads the amount again without an event (the driver's safety net for an
    // event that never comes) and goes on sending.
    void recheck() { bufferedAmountChanged(); }
    // The peer's channel is gone: what waits for it is dropped.
    void channelLost(const QString &peer);
    // The plug-in goes away: everything waiting is dropped.
    void clear();

    quint64 trackedAmount() const { return mTracked; }
    // Highest tracked amount so far (never below the plug-in's real amount).
    quint64 peakTrackedAmount() const { return mPeak.load(); }
    // True while messages wait for the buffer to drain.
    bool isWaiting() const { return !mBatches.empty() && mTracked >= kHighMark; }

private:
    struct Batch
    {
        QString peer;
        QString label;
        QVector<QByteArray> messages;
        int next = 0;
        bool booked = true;
        // A message cut as it goes (pieceSize > 0): the bytes from offset on wait.
        QByteArray whole;
        int pieceSize = 0;
        int offset = 0;
        ProtocolVersion protocol = kProtocolRaw;

        bool done() const { return pieceSize > 0 ? offset >= whole.size() : next >= messages.size(); }
        int waitingMessages() const;
        qint64 waitingBytes() const;
    };

    // At most this many piece buffers are kept (the plug-in holds about the
    // high mark in pieces); beyond it a piece gets a buffer of its own.
    static constexpr size_t kMaxPieceBuffers = 128;

    void drain();
    // The next message of the front batch (a cut piece is framed into the ring).
    QByteArray takeMessage(Batch &batch);
    QByteArray &pieceBuffer();
    bool sendOne(const QString &peer, const QString &label, const QByteArray &message);
    void refuse(const QString &peer, const QString &label, const QByteArray &message);
    void readAmount();
    void useChannel(const QString &peer, const QString &label);
    void track(int bytes);
    void dropBatch(const Batch &batch);

    WebRtcPluginInterface *mPlugin = nullptr;
    RefusalHandler mOnRefused;
    std::deque<Batch> mBatches;
    // The channel the tracked amount belongs to: the last one sent to.
    QString mPeer;
    QString mLabel;
    bool mHaveChannel = false;
    quint64 mTracked = 0;
    std::atomic<quint64> mPeak{0};
    std::atomic<qint64> mQueuedBytes{0};
    std::atomic<bool> mRefused{false};
    bool mDraining = false;
    // Piece buffers in the order they were handed out; the front one is free
    // again once nobody else holds it.
    std::deque<QByteArray> mPieceBuffers;
    QByteArray mLoosePiece;
};
