#pragma once

#include "rfb/ConnectionState.h"
#include "rfb/DecoderInterface.h"
#include "rfb/RfbDecodeManager.h"
#include "rfb/RfbDisplayDialect.h"
#include "rfb/RfbDisplayInfo.h"
#include "rfb/RfbDisplayList.h"
#include "rfb/RfbEncodingOptions.h"
#include "rfb/RfbHandshake.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessageSender.h"
#include "rfb/RfbRect.h"
#include "rfb/RfbServerMessageReader.h"
#include "rfb/RfbServerSettings.h"
#include "rfb/RfbState.h"
#include "rfb/RfbTimeoutWatchdog.h"
#include "rfb/RfbUpdateDecoder.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QRecursiveMutex>
#include <QString>

class RfbFrameBuffer;

namespace SkvViewer {

class RfbTransport;

// The client side of the remote-framebuffer dialect on the protocol thread:
// it takes the received bytes (with back-pressure), runs the state machine
// over them and sends through an RfbTransport, knowing no socket, no
// signalling and no settings store (the encoding options are handed in).
// The session (RfbHandler) drives it. Its parts, each along a seam of the
// protocol:
// - RfbHandshake: version, security, ClientInit and ServerInit;
// - RfbServerMessageReader: one table from a server message's type to its handler;
// - RfbUpdateDecoder: the rectangles of an update, decoded here or on workers;
// - RfbDisplayDialect: the dialect's multi-display messages;
// - RfbTimeoutWatchdog: the handshake deadline and the two-stage server time-out.
// - RfbMessageSender: outgoing messages, split into pieces.
// The engine itself keeps the state, the input with its back-pressure, the
// re-allocations of the framebuffer and the one failure path.
class RfbEngine : public QObject, private RfbHandshake::Host, private RfbUpdateDecoder::Host
{
    Q_OBJECT
public:
    // Milliseconds of a steady clock; injectable so that tests can run the time-outs.
    using Clock = RfbTimeoutWatchdog::Clock;

    static constexpr int kMaxPieceSize = RfbMessageSender::kMaxPieceSize;
    static constexpr qint64 kFirstTimeout = RfbTimeoutWatchdog::kFirstTimeout;
    static constexpr qint64 kSecondTimeout = RfbTimeoutWatchdog::kSecondTimeout;
    static constexpr qint64 kHandshakeTimeout = RfbTimeoutWatchdog::kHandshakeTimeout;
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
    static constexpr qint64 kDecodeSliceMs = RfbUpdateDecoder::kDecodeSliceMs;
    static constexpr qint64 kMinParallelPixels = RfbUpdateDecoder::kMinParallelPixels;
    static constexpr qint64 kRequestAheadBytes = RfbUpdateDecoder::kRequestAheadBytes;

    explicit RfbEngine(RfbFrameBuffer *frameBuffer, QObject *parent = nullptr);
    ~RfbEngine() override;

    // Not owned; null sends nothing (with a warning). The engine takes the
    // transport's later reports of refused sends as orderly failures.
    void setTransport(RfbTransport *transport);
    void setClock(Clock clock) { mWatchdog.setClock(std::move(clock)); }

    // Worker threads that decode rectangles in parallel: 0 decodes everything
    // on this thread; the default is RfbDecodeManager::defaultWorkers().
    // Waits for rectangles being decoded.
    void setDecodeWorkers(int workers) { mUpdates.setWorkers(workers); }
    int decodeWorkers() const { return mUpdates.workers(); }
    // The smallest rectangle (in pixels) worth a worker, and the least work
    // the rectangle behind it must hold; tests lower it to run small images
    // on the workers.
    void setMinParallelPixels(qint64 pixels) { mUpdates.setMinParallelPixels(pixels); }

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
    // The channel is gone. What is whole in the input is still handled
    // (updates decoded into the framebuffer, on workers too), with nothing
    // sent; then the rest is dropped and the reconnection is asked for,
    // unless a failure did already: a connection's end asks for one
    // reconnection. The next bytes are taken as a new ProtocolVersion;
    // nothing is sent to the server until a new handshake has been made.
    void markChannelLost();
    // The viewer ends the session itself (its transport closes next, or its
    // thread stops): rectangles on workers are written, nothing more is
    // handled or sent, and the channel's end that follows is no loss, so it
    // asks for no reconnection. What was decoded and counted stays until
    // resetSession().
    void endSession();
    // Back to Start for a new connection: decoders dropped (which releases the
    // framebuffer), buffer cleared, time-out reset.
    void resetSession();
    // Drops received bytes that wait for the rest of a message.
    void clearInput();
    // Blocks until the rectangles being decoded on workers are written.
    void waitForDecoding() { mUpdates.waitForAll(); }

    RfbState state() const { return mState; }
    static QString stateName(RfbState state) { return RfbStates::name(state); }
    static QString stateName(int state) { return RfbStates::name(state); }
    // Client messages may go to the server now.
    bool canTalkToServer() const { return mChannelEnd == ChannelEnd::Open && RfbStates::canTalkToServer(mState); }
    RfbServerSettings serverSettings() const { return mServerSettings; }
    bool extendedProtocol() const { return mDisplays.isExtended(); }
    int serverMajor() const { return mHandshake.serverMajor(); }
    // A bound below the framebuffer's own side limit for the sizes the server
    // asks for (fuzzing keeps allocations small with it); beyond it is an orderly failure.
    void setMaxFrameBufferSide(int side) { mMaxFrameBufferSide = side; }
    // A paced run of the message handling is waiting in the event loop, or
    // rectangles are being decoded on workers.
    bool hasScheduledCheck() const
    {
        return mCheckScheduled || mUpdates.waitingForDecoding() || mUpdates.hasPending();
    }

    // Received bytes not handled yet.
    int bufferedBytes() const { return mInputBuffer.size(); }

    // True after an orderly failure until the session is reset.
    bool hasFailed() const { return mFailed; }
    QString failureText() const { return mFailureText; }

    // FramebufferUpdate messages completed in this session, and rectangles by encoding.
    quint64 completedUpdates() const { return mUpdates.completedUpdates(); }
    quint64 rectangleCount(qint32 encoding) const { return mUpdates.rectangleCount(encoding); }
    // Rectangles of this session that were decoded on a worker.
    quint64 parallelRectangles() const { return mUpdates.parallelRectangles(); }

    // The display list; the window reads it under its mutex.
    const RfbDisplayList &displayList() const { return mDisplays.list(); }
    QRecursiveMutex &displayMutex() const { return mDisplays.list().mutex(); }
    QList<RfbDisplayInfo> displays() const { return mDisplays.list().displays(); }
    quint32 viewMode() const { return mDisplays.list().viewMode(); }
    quint8 currentDisplay() const { return mDisplays.list().currentDisplay(); }
    quint8 displayCount() const { return mDisplays.list().displayCount(); }

    // The two re-initialisations of the framebuffer; a DesktopSize rectangle
    // calls applyDesktopSize.
    void applyDesktopSize(int width, int height) override;
    void applyPixelFormatChange();

signals:
    void signalCheckState();
    void signalSendRfbInitData(SkvViewer::RfbServerSettings settings);
    void signalPauseStreaming();
    void signalUpdateRfbData(SkvViewer::RfbServerSettings settings);
    void signalPauseDisplaying(bool stop);
    void signalReConnect();
    void signalSetClipboardText(const QString &text);
    // A DesktopSize changed the desktop's size (a repeat of the size in use is none).
    void signalDesktopSizeChanged(int w, int h);
    void signalDisplaysEnumerated();
    void signalViewPortStateChanged();
    // A FramebufferUpdate was decoded completely (count as completedUpdates()).
    void signalUpdateCompleted(quint64 count);

public slots:
    void slotReceiveFromVncServer(const QByteArray &data);
    void slotSendMessageToVncServer(const QByteArray &data);
    // The time-outs' tick. Any thread may call it: from another thread it
    // only posts the check here when a time-out may be due.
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
    // RfbHandshake::Host
    void sendToServer(const QByteArray &message) override { sendMessageToVncServer(message); }
    void failStream(const QString &text) override { fail(text); }
    void enterState(RfbState state) override { setState(state); }
    void handshakeRestarted() override { beginSession(); }
    void versionChosen(const RfbVersionAnswer &answer) override;
    bool acceptServerInit(const RfbServerInit &init) override;
    // RfbUpdateDecoder::Host
    bool streamFailed() const override { return mFailed; }
    void requestUpdate(bool incremental, bool betweenUpdates) override
    {
        sendFramebufferUpdateRequest(incremental, betweenUpdates);
    }
    bool pixelFormatPending() const override { return mPixelFormatPending; }
    void scheduleRun() override { scheduleCheckState(); }
    void updateCompleted(quint64 count) override { emit signalUpdateCompleted(count); }

    void setState(RfbState state);
    void registerServerMessages();
    void startStreaming();
    void runServerMessages();
    RfbMessageOutcome handleColourMapEntries(const RfbInputBuffer &input);
    RfbMessageOutcome handleBell(const RfbInputBuffer &input);
    RfbMessageOutcome handleServerCutText(const RfbInputBuffer &input);
    void onDecodingProgress();
    void scheduleCheckState();
    // Nothing is left of the current handling run but bytes to wait for.
    bool waitingForBytes() const { return !mCheckScheduled && !mUpdates.waitingForDecoding(); }
    // After a handling run: fails a message that outgrew kMaxBufferedBytes,
    // and lets a held-back transport read again.
    void afterHandling();
    void releaseReceiving();
    // betweenUpdates: no update is in progress, so a pending pixel-format
    // change may re-allocate the framebuffer now.
    void sendFramebufferUpdateRequest(bool incremental, bool betweenUpdates = false);
    void sendSetPixelFormat();
    void sendMessageToVncServer(const QByteArray &bytes);
    void pauseDisplaying();
    void resumeDisplaying();
    // After a re-allocation: tells the view, then re-initialises the
    // decoders; false after a failure (`failure` takes the decoder's id).
    bool reinitDecoders(const QString &failure);
    // The one failure path: logs the reason, drops the buffered bytes and
    // asks the session to reconnect.
    void fail(const QString &text);
    // The lost channel's end once nothing whole is left: the rest dropped,
    // Connecting, and the reconnection asked for unless a failure did.
    void endLostChannel(bool askReconnection);
    // Forgets the message in progress (its bytes are dropped by the caller).
    void abandonMessage();

    RfbServerSettings mServerSettings;
    RfbEncodingOptions mEncodingOptions;
    RfbState mState = RfbState::Start;
    RfbFrameBuffer *mFrameBuffer = nullptr;
    RfbInputBuffer mInputBuffer;
    bool mIsThereNewSize = false;
    // A changed pixel format waits here for the end of the update in progress.
    bool mPixelFormatPending = false;
    RfbPixelFormat mPendingPixelFormat;

    bool mFailed = false;
    QString mFailureText;
    // The channel of this connection: open, gone with complete messages
    // still being handled, gone and reported, or ended by the viewer (whose
    // end is no loss); one loss asks for one reconnection, and nothing is
    // sent once it is gone.
    enum class ChannelEnd { Open, Draining, Lost, Ended };
    ChannelEnd mChannelEnd = ChannelEnd::Open;
    bool mCheckScheduled = false;
    // A transport was told there is no room; it waits for resumeReceiving.
    bool mReceiveHeld = false;
    QElapsedTimer mSlice;
    // The view's refresh is stopped until the first update request of a
    // stream resumes it, and between a pause and the resume after it.
    bool mDisplayPaused = true;
    int mMaxFrameBufferSide = 16384;

    RfbMessageSender mSender;
    RfbTimeoutWatchdog mWatchdog;
    RfbHandshake mHandshake{ *this };
    RfbDisplayDialect mDisplays;
    RfbServerMessageReader mReader;
    // Last: destroyed first, so no worker outlives the members above.
    RfbUpdateDecoder mUpdates;
};

} // namespace SkvViewer
