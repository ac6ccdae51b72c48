#pragma once

#include "rfb/ConnectionState.h"
#include "rfb/DecoderInterface.h"
#include "rfb/RfbDecodeManager.h"
#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbDisplayInfo.h"
#include "rfb/RfbDisplayList.h"
#include "rfb/RfbEncodingOptions.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbRect.h"
#include "rfb/RfbServerSettings.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class RfbFrameBuffer;

namespace SkvViewer {

class PseudoDecoder;
class RfbTransport;
class TightDecoder;
struct TightRectLayout;

// The handler's protocol state; names are logged.
enum class RfbState : int {
    Start = 0,            // waiting for the server's ProtocolVersion
    Handshake = 1,        // waiting for the security types
    Authenticate = 2,     // waiting for SecurityResult
    ClientInit = 3,       // waiting for ServerInit
    StreamingRequest = 4, // ServerInit done; streaming is set up on the next run
    Streaming = 5,        // server messages are handled
    Connecting = 6,       // the channel was lost; the next bytes start a new handshake
};

// The client side of the remote-framebuffer dialect: a state machine over the
// received bytes (version, security, initialisation, streaming), the update
// loop with its two-stage server time-out, and the list of remote displays.
// It reads and writes through an RfbTransport and knows no socket, no
// signalling and no settings store (the encoding options are handed in); it
// lives on the protocol thread. The session (RfbHandler) drives it.
//
// Independent rectangles are decoded in parallel (RfbDecodeManager): a large
// JPEG rectangle that meets no rectangle still being decoded goes to a
// worker when another rectangle of its update with work of its own is
// buffered behind it, so that this thread decodes that one meanwhile.
// Everything else (a JPEG rectangle with nothing to overlap, such as the only
// one of an update, zlib streams, CopyRect, fills, and whatever meets a
// pending rectangle) is decoded here, in order: a hand-off and the wait for it
// cost more than the decoding they would move. A DesktopSize, a pixel-format
// change and the end of an update wait for all of them, so every update ends
// with the framebuffer that decoding in order gives, and the signals and
// requests come in the same order. A rectangle that fails on a worker fails
// the session at the next of those points, with its own text; the other
// rectangles of its update up to there are still decoded, whatever their
// bytes' timing, so a failed session's framebuffer does not depend on it.
class RfbEngine : public QObject
{
    Q_OBJECT
public:
    // Milliseconds of a steady clock; injectable so that tests can run the time-outs.
    using Clock = std::function<qint64()>;

    static constexpr int kMaxPieceSize = 16384;
    static constexpr qint64 kFirstTimeout = 5000;
    static constexpr qint64 kSecondTimeout = 7500;
    // A server that has not completed ServerInit this long after the channel opened.
    static constexpr qint64 kHandshakeTimeout = 15000;
    // Received bytes of one message that may wait for its rest; a message
    // still incomplete beyond this ends the stream.
    static constexpr int kMaxBufferedBytes = 16 * 1024 * 1024;
    // Back-pressure: received bytes that wait to be handled (complete
    // messages behind a slow decoder) stop a transport's reading at the high
    // mark, and it reads again once they are down to the low mark.
    static constexpr int kReceiveHighMark = 4 * 1024 * 1024;
    static constexpr int kReceiveLowMark = kReceiveHighMark / 2;
    // The most receiveRoom() offers at once.
    static constexpr int kReceiveChunk = 1024 * 1024;
    // Longest stretch of message handling before the event loop gets a turn,
    // so that stop requests and time-outs are never held up by a long update.
    static constexpr qint64 kDecodeSliceMs = 4;
    // A JPEG rectangle this large takes a worker (when another rectangle as
    // large follows it): its decoding outweighs a hand-off and the wait at
    // the end of the update many times over.
    static constexpr qint64 kMinParallelPixels = 128 * 128;
    // The next update request leaves once the end of the update in progress
    // is at most this far ahead of the rectangle being decoded.
    static constexpr qint64 kRequestAheadBytes = 64 * 1024;

    explicit RfbEngine(RfbFrameBuffer *frameBuffer, QObject *parent = nullptr);
    ~RfbEngine() override;

    // Not owned; null sends nothing (with a warning). The engine takes the
    // transport's later reports of refused sends as orderly failures.
    void setTransport(RfbTransport *transport);
    void setClock(Clock clock);

    // Worker threads that decode rectangles in parallel: 0 decodes everything
    // on this thread; the default is RfbDecodeManager::defaultWorkers().
    // Waits for rectangles being decoded.
    void setDecodeWorkers(int workers);
    int decodeWorkers() const { return mDecodeManager.workers(); }
    // The smallest JPEG rectangle (in pixels) worth a worker, and the least
    // work the rectangle behind it must hold; tests lower it to run small
    // images on the workers.
    void setMinParallelPixels(qint64 pixels) { mMinParallelPixels = pixels; }

    // How many bytes a transport may hand over now: while bytes of one
    // message are missing, up to kReceiveChunk at a time (kMaxBufferedBytes
    // bounds that message); otherwise what keeps the unhandled bytes below
    // kReceiveHighMark. A transport that gets 0 stops reading; the engine
    // calls its RfbTransport::resumeReceiving once it has drained. After a
    // failure the bytes are not wanted at all (receiveBuffer gives null).
    int receiveRoom();
    // For a transport that reads into the engine's own buffer instead of
    // handing over an array: room for `size` bytes at the end of the input,
    // then the count actually written there, which is handled at once, as
    // slotReceiveFromVncServer would. Null when the bytes are not wanted (the
    // stream failed, or more was handed over than receiveRoom offered and
    // the buffer would pass its bound, which fails it): the transport drops them.
    char *receiveBuffer(int size);
    void receivedBytes(int count);

    // The encodings and pixel format to ask for. Taken at ServerInit and at
    // the start of streaming; while streaming, updateEncoderOptions and
    // updatePixelFormat apply a change.
    void setEncodingOptions(const RfbEncodingOptions &options) { mEncodingOptions = options; }

    // Starts the handshake clock: the channel to the server is open. The
    // first received bytes start it too when nobody called this.
    void beginSession();
    // The channel is gone: asks for the reconnection at once (unless a
    // failure did already). The next bytes are taken as a new ProtocolVersion;
    // nothing is sent to the server until a new handshake has been made.
    void markChannelLost();
    // Back to Start for a new connection: decoders dropped (which releases the
    // framebuffer), buffer cleared, time-out reset.
    void resetSession();
    // Drops received bytes that wait for the rest of a message.
    void clearInput();
    // Blocks until the rectangles being decoded on workers are written.
    void waitForDecoding() { mDecodeManager.waitForAll(); }

    RfbState state() const { return mState; }
    static QString stateName(RfbState state);
    static QString stateName(int state);
    RfbServerSettings serverSettings() const { return mServerSettings; }
    bool extendedProtocol() const { return mExtendedProtocol.load(); }
    int serverMajor() const { return mServerMajor; }
    // A bound below the framebuffer's own side limit for the sizes the server
    // asks for (fuzzing keeps allocations small with it); beyond it is an orderly failure.
    void setMaxFrameBufferSide(int side) { mMaxFrameBufferSide = side; }
    // A paced run of the message handling is waiting in the event loop, or
    // rectangles are being decoded on workers.
    bool hasScheduledCheck() const
    {
        return mCheckScheduled || mWaitingForDecoding || mDecodeManager.hasPending();
    }

    // Received bytes not handled yet.
    int bufferedBytes() const { return mInputBuffer.size(); }

    // Client messages may go to the server: the stream runs.
    bool canTalkToServer() const;

    // True after an orderly failure until the session is reset.
    bool hasFailed() const { return mFailed; }
    QString failureText() const { return mFailureText; }

    // FramebufferUpdate messages completed in this session, and rectangles by encoding.
    quint64 completedUpdates() const { return mCompletedUpdates; }
    quint64 rectangleCount(qint32 encoding) const;
    // Rectangles of this session that were decoded on a worker.
    quint64 parallelRectangles() const { return mParallelRectangles; }

    // The display list; the window reads it under its mutex.
    const RfbDisplayList &displayList() const { return mDisplayList; }
    QRecursiveMutex &displayMutex() const { return mDisplayList.mutex(); }
    QList<RfbDisplayInfo> displays() const { return mDisplayList.displays(); }
    quint32 viewMode() const { return mDisplayList.viewMode(); }
    quint8 currentDisplay() const { return mDisplayList.currentDisplay(); }
    quint8 displayCount() const { return mDisplayList.displayCount(); }

    // The two re-initialisations of the framebuffer; the pseudo decoder calls
    // applyDesktopSize for a DesktopSize rectangle.
    void applyDesktopSize(int width, int height);
    void applyPixelFormatChange();

signals:
    void signalCheckState();
    void signalSendRfbInitData(SkvViewer::RfbServerSettings settings);
    void signalPauseStreaming();
    void signalUpdateRfbData(SkvViewer::RfbServerSettings settings);
    void signalPauseDisplaying(bool stop);
    void signalReConnect();
    void signalSetClipboardText(const QString &text);
    void signalDesktopSizeChanged(int w, int h);
    void signalDisplaysEnumerated();
    void signalViewPortStateChanged();
    // A FramebufferUpdate was decoded completely (count as completedUpdates()).
    void signalUpdateCompleted(quint64 count);

public slots:
    void slotReceiveFromVncServer(const QByteArray &data);
    void slotSendMessageToVncServer(const QByteArray &data);
    void slotCheckServerTimeout();
    // SetEncodings from the encoding options.
    void slotUpdateEncoderOptions();
    // The pixel format of the encoding options, when it differs from the one
    // in use: applied with the update request that follows the end of an
    // update (or starts streaming), never while rectangles of an update are
    // still to come or being decoded.
    void slotUpdatePixelFormat();
    void slotPauseStreaming();
    void slotSetViewPortToDisplay(int displayNumber);
    void slotDesktopSizeChanged(int width, int height);
    void slotSwitchToNextDisplay();
    void slotDisableHostInput(bool disable);
    void slotCheckState();

private:
    // A malformed stream is an orderly failure, so there is no error state.
    enum MessageState { Idle = 0, Inside = 1 };
    // What became of one rectangle.
    enum class RectStep { Done, NeedBytes, NeedDecoding, Failed, UpdateEnded };
    // Encodings whose rectangles are counted.
    static constexpr int kCountedEncodings = 5;
    static int countIndex(qint32 encoding);

    void setState(RfbState state);
    void handleProtocolVersion();
    void handleSecurityTypes();
    void handleSecurityResult();
    void handleServerInit();
    void startStreaming();
    void runServerMessages();
    void handleServerMessage();
    void handleFramebufferUpdate();
    RectStep handleRect(qint32 encoding);
    RectStep handleTightRect();
    // Whether the rectangle behind the current one (which takes rectLength
    // bytes, header included) is buffered, belongs to the same update and
    // holds work worth running beside a worker's.
    bool workFollows(qint64 rectLength) const;
    RectStep submitJpeg(const TightRectLayout &layout, const uchar *payload, qint64 length);
    RectStep handleCopyRect();
    RectStep decodeInOrder(qint32 encoding);
    RectStep waitForDecodingProgress();
    // Done once every rectangle handed to a worker is written and none failed.
    RectStep allDecoded();
    void onDecodingProgress();
    bool failOnDecodingFailure();
    void failRect(qint32 encoding, const RfbRect &rect, const QString &why);
    void settleDecoding();
    void holdFrameBuffer();
    void releaseFrameBuffer();
    void handleColourMapEntries();
    void handleServerCutText();
    void serverDisplaysResultMessage();
    void serverSetViewModeReplyMessage();
    void failUnknownMessage();
    void consumeMessage(int n);
    void completeUpdate();
    // The next update request, as soon as the rest of this update (from the
    // current rectangle on) is here and none of it is refused outright:
    // the server then prepares and sends the next update while this one is
    // decoded. Walks the rectangles ahead that end within kRequestAheadBytes
    // of the current one's start (a longer update is decoded as it comes)
    // and waits for their bytes. Done when handling goes on with the current
    // rectangle.
    RectStep requestAhead();
    void scheduleCheckState();
    // Nothing is left of the current handling run but bytes to wait for.
    bool waitingForBytes() const { return !mCheckScheduled && !mWaitingForDecoding; }
    // After a handling run: fails a message that outgrew kMaxBufferedBytes,
    // and lets a held-back transport read again.
    void afterHandling();
    void releaseReceiving();
    // betweenUpdates: no update is in progress, so a pending pixel-format
    // change may re-allocate the framebuffer now.
    void sendFramebufferUpdateRequest(bool incremental, bool betweenUpdates = false);
    void sendSetPixelFormat();
    void sendClientInit();
    void sendMessageToVncServer(const QByteArray &bytes);
    void pauseDisplaying();
    void resumeDisplaying();
    // Logs the reason, drops the buffered bytes and asks the window to reconnect.
    void fail(const QString &text);
    bool waitFor(qint64 needed, const char *what);

    void sendEnumDisplaysRequest();
    void sendSetViewPortToDisplay(quint32 mode, quint32 display);
    void selectDisplay(int n);
    void resetDisplays();

    qint64 now() const { return mClock(); }

    RfbDecoderTable mDecoders; // 7 Tight, 1 CopyRect
    TightDecoder *mTightDecoder = nullptr; // in mDecoders
    std::unique_ptr<PseudoDecoder> mPseudoDecoder;
    RfbServerSettings mServerSettings;
    RfbEncodingOptions mEncodingOptions;
    RfbState mState = RfbState::Start;
    quint32 mRectsDone = 0;
    quint16 mRectsTotal = 0;
    RfbRect mCurrentRect;
    // The current rectangle is not tried again before this many bytes are buffered.
    qint64 mRectNeed = 0;
    int mMessageState = Idle;
    quint8 mMessageType = 0;
    RfbFrameBuffer *mFrameBuffer = nullptr;
    RfbInputBuffer mInputBuffer;
    bool mIsThereNewSize = false;
    // The request for the next update went out before this one was decoded.
    bool mNextUpdateRequested = false;
    // The walk of requestAhead: the rectangles from the current one on that
    // it has measured, and their bytes from the front of the input buffer.
    enum class Ahead { Walking, End, Refused };
    Ahead mAhead = Ahead::Walking;
    qint64 mAheadBytes = 0;
    quint32 mAheadRects = 0;
    // A changed pixel format waits here for the end of the update in progress.
    bool mPixelFormatPending = false;
    RfbPixelFormat mPendingPixelFormat;
    const qint64 mFirstTimeout = kFirstTimeout;
    const qint64 mSecondTimeout = kSecondTimeout;
    qint64 mLastUpdate = 0; // steady milliseconds
    qint64 mCurrentTimeout = kFirstTimeout;
    int mServerMajor = 0;
    int mAnswerMinor = 8;
    std::atomic<bool> mExtendedProtocol{false};

    RfbTransport *mTransport = nullptr;
    Clock mClock;
    bool mSessionBegun = false;
    qint64 mSessionStart = 0;
    bool mFailed = false;
    QString mFailureText;
    bool mCheckScheduled = false;
    // A transport was told there is no room; it waits for resumeReceiving.
    bool mReceiveHeld = false;
    // Handling waits for a rectangle being decoded on a worker.
    bool mWaitingForDecoding = false;
    // Set by each handled message, so that the next one is tried in the same turn.
    bool mProgress = false;
    // The framebuffer's lock is held for a run of rectangles decoded here.
    bool mFrameLockHeld = false;
    QElapsedTimer mSlice;
    // The view's refresh is stopped until the first update request of a
    // stream resumes it, and between a pause and the resume after it.
    bool mDisplayPaused = true;
    int mMaxFrameBufferSide = 16384;
    qint64 mMinParallelPixels = kMinParallelPixels;
    quint64 mCompletedUpdates = 0;
    quint64 mRectangleCounts[kCountedEncodings] = {};
    quint64 mParallelRectangles = 0;

    RfbDisplayList mDisplayList;
    // Last: destroyed first, so no worker outlives the members above.
    RfbDecodeManager mDecodeManager;
};

} // namespace SkvViewer
