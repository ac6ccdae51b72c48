#pragma once

#include "rfb/RfbDecodeManager.h"
#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbRect.h"

#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class RfbFrameBuffer;

namespace SkvViewer {

class RfbInputBuffer;

// The rectangles of FramebufferUpdate messages: each goes to its encoding's
// decoder (RfbDecoderTable), here and in order, or, where its decoder plans
// it aside and it meets no rectangle still being decoded, to a worker
// (RfbDecodeManager) while this thread decodes the rectangle behind it. It
// holds the framebuffer's lock for a run of rectangles decoded here, asks
// for the next update once the rest of this one is buffered, and counts.
//
// Independent rectangles are decoded in parallel only when another rectangle
// of the update with work of its own is buffered behind: a hand-off and the
// wait for it cost more than the decoding they would move otherwise. A
// DesktopSize, a pixel-format change and the end of an update wait for all
// of them, so every update ends with the framebuffer that decoding in order
// gives, and the signals and requests come in the same order. A rectangle
// that fails on a worker fails the session at the next of those points,
// with its own text; the other rectangles of its update up to there are
// still decoded, whatever their bytes' timing.
class RfbUpdateDecoder
{
public:
    // What the engine does for the update's rectangles.
    class Host
    {
    public:
        // An orderly failure: the stream cannot go on.
        virtual void failStream(const QString &text) = 0;
        virtual bool streamFailed() const = 0;
        // betweenUpdates: every rectangle is written, so a pending pixel
        // format may re-allocate the framebuffer with this request.
        virtual void requestUpdate(bool incremental, bool betweenUpdates) = 0;
        virtual bool pixelFormatPending() const = 0;
        virtual void applyDesktopSize(int width, int height) = 0;
        // Handling goes on in a later turn of the event loop.
        virtual void scheduleRun() = 0;
        virtual void updateCompleted(quint64 count) = 0;

    protected:
        ~Host() = default;
    };

    // Longest stretch of rectangles before the event loop gets a turn.
    static constexpr qint64 kDecodeSliceMs = 4;
    // A rectangle this large may take a worker (when another rectangle as
    // large follows it): its decoding outweighs a hand-off and the wait at
    // the end of the update many times over.
    static constexpr qint64 kMinParallelPixels = 128 * 128;
    // The next update request leaves once the end of the update in progress
    // is at most this far ahead of the rectangle being decoded.
    static constexpr qint64 kRequestAheadBytes = 64 * 1024;

    // `slice` is the owner's clock of the current handling run; `wake` is
    // called on a worker (it must only post) when handling waits for one.
    RfbUpdateDecoder(Host &host, RfbFrameBuffer *frameBuffer, RfbInputBuffer &input, const QElapsedTimer &slice,
                     std::function<void()> wake);
    ~RfbUpdateDecoder();

    // The update at the front of the input, or the one in progress: true
    // once it is complete (and the next may follow).
    bool handle();
    // The update in progress is given up (a failure, a lost channel, a new stream).
    void abandon();

    // A new stream: fresh decoders on the framebuffer (refused: the encoding
    // of the decoder that refused it).
    std::optional<qint32> startStream(const RfbPixelFormat &format);
    // After a re-allocation of the framebuffer.
    std::optional<qint32> reinitDecoders(const RfbPixelFormat &format);
    // Decoders dropped, which releases the framebuffer (none may be writing it).
    void dropDecoders();
    // Waits for the workers and forgets their failures (the session ends).
    void settle();
    void resetCounters();

    void setWorkers(int workers) { mManager.setWorkers(workers); }
    int workers() const { return mManager.workers(); }
    void setMinParallelPixels(qint64 pixels) { mMinParallelPixels = pixels; }
    void waitForAll() { mManager.waitForAll(); }
    bool hasPending() const { return mManager.hasPending(); }
    // Handling waits for a rectangle being decoded on a worker.
    bool waitingForDecoding() const { return mWaitingForDecoding; }
    // A worker made progress: true when handling waited for it and may go on.
    bool decodingProgressed();

    quint64 completedUpdates() const { return mCompletedUpdates; }
    quint64 rectangleCount(qint32 encoding) const;
    quint64 parallelRectangles() const { return mParallelRectangles; }

private:
    // What became of one rectangle.
    enum class RectStep { Done, NeedBytes, NeedDecoding, Failed, UpdateEnded };

    using Entry = RfbDecoderTable::Entry;

    RectStep handleRect(qint32 encoding);
    RectStep handlePseudoRect(qint32 encoding);
    RectStep decodeRect(const Entry &entry);
    RectStep decodeAside(const Entry &entry, const DecoderInterface::AsidePlan &plan);
    RectStep decodeInOrder(const Entry &entry);
    // Whether the rectangle behind the current one (which takes rectLength
    // bytes, header included) is buffered, belongs to the same update and
    // holds work worth running beside a worker's.
    bool workFollows(qint64 rectLength) const;
    // The next update request, as soon as the rest of this update (from the
    // current rectangle on) is here and none of it is refused outright:
    // the server then prepares and sends the next update while this one is
    // decoded. Walks the rectangles ahead that end within kRequestAheadBytes
    // of the current one's start (a longer update is decoded as it comes)
    // and waits for their bytes. Done when handling goes on with the current
    // rectangle.
    RectStep requestAhead();
    bool completeUpdate();
    RectStep waitForDecodingProgress();
    // Done once every rectangle handed to a worker is written and none failed.
    RectStep allDecoded();
    bool failOnDecodingFailure();
    void failRect(qint32 encoding, const RfbRect &rect, const QString &why);
    void holdFrameBuffer();
    void releaseFrameBuffer();
    void count(qint32 encoding);

    Host &mHost;
    RfbFrameBuffer *mFrameBuffer;
    RfbInputBuffer &mInput;
    const QElapsedTimer &mSlice;
    RfbDecoderTable mDecoders;

    // The update's header is read; its rectangles are being handled.
    bool mInUpdate = false;
    quint32 mRectsDone = 0;
    quint16 mRectsTotal = 0;
    RfbRect mCurrentRect;
    // The current rectangle is not tried again before this many bytes are buffered.
    qint64 mRectNeed = 0;
    // The request for the next update went out before this one was decoded.
    bool mNextUpdateRequested = false;
    // The walk of requestAhead: the rectangles from the current one on that
    // it has measured, and their bytes from the front of the input buffer.
    enum class Ahead { Walking, End, Refused };
    Ahead mAhead = Ahead::Walking;
    qint64 mAheadBytes = 0;
    quint32 mAheadRects = 0;
    bool mWaitingForDecoding = false;
    // The framebuffer's lock is held for a run of rectangles decoded here.
    bool mFrameLockHeld = false;
    qint64 mMinParallelPixels = kMinParallelPixels;

    quint64 mCompletedUpdates = 0;
    std::vector<std::pair<qint32, quint64>> mRectangleCounts;
    quint64 mParallelRectangles = 0;

    // Last: destroyed first, so no worker outlives the members above.
    RfbDecodeManager mManager;
};

} // namespace SkvViewer
