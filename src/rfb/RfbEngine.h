#pragma once

#include "rfb/ConnectionState.h"
#include "rfb/DecoderInterface.h"
#include "rfb/RfbDecoderTable.h"
#include "rfb/RfbDisplayInfo.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbRect.h"
#include "rfb/RfbServerSettings.h"

#include <QHash>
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
// It reads and writes through an RfbTransport and knows no socket; it lives
// on the protocol thread and is driven by queued slot calls from the window.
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
    // Received bytes that may wait for the rest of a message.
    static constexpr int kMaxBufferedBytes = 16 * 1024 * 1024;

    explicit RfbEngine(RfbFrameBuffer *frameBuffer);
    ~RfbEngine() override;

    // Not owned; null sends nothing (with a warning).
    void setTransport(RfbTransport *transport);
    void setClock(Clock clock);

    // Starts the handshake clock: the channel to the server is open. The
    // first received bytes start it too when nobody called this.
    void beginSession();
    // The channel is gone: the next bytes are a new ProtocolVersion, and the
    // server time-out reconnects at its next ticks unless they come.
    void markChannelLost();
    // Back to Start for a new connection: decoders dropped (which releases the
    // framebuffer), buffer cleared, time-out reset.
    void resetSession();

    RfbState state() const { return mState; }
    static QString stateName(RfbState state);
    static QString stateName(int state);
    RfbServerSettings serverSettings() const { return mServerSettings; }
    bool extendedProtocol() const { return mExtendedProtocol.load(); }
    int serverMajor() const { return mServerMajor; }
    // A bound below the framebuffer's own side limit for the sizes the server
    // asks for (fuzzing keeps allocations small with it); beyond it is an orderly failure.
    void setMaxFrameBufferSide(int side) { mMaxFrameBufferSide = side; }
    // A paced run of the message handling is waiting in the event loop.
    bool hasScheduledCheck() const { return mCheckScheduled; }

    // True after an orderly failure until the session is reset.
    bool hasFailed() const { return mFailed; }
    QString failureText() const { return mFailureText; }

    // FramebufferUpdate messages completed in this session, and rectangles by encoding.
    quint64 completedUpdates() const { return mCompletedUpdates; }
    quint64 rectangleCount(qint32 encoding) const { return mRectangleCounts.value(encoding); }

    // The display list. The window may lock displayMutex() to read several
    // values consistently; each getter locks it too.
    QRecursiveMutex &displayMutex() const { return mDisplayMutex; }
    QList<RfbDisplayInfo> displays() const;
    quint32 viewMode() const;
    quint8 currentDisplay() const;
    quint8 displayCount() const;

    // The two re-initialisations of the framebuffer; the pseudo decoder calls
    // applyDesktopSize for a DesktopSize rectangle.
    void applyDesktopSize(int width, int height);
    void applyPixelFormatChange();

signals:
    void signalCheckState();
    void signalImageUpdated();
    void signalSendRfbInitData(SkvViewer::RfbServerSettings settings);
    void signalPauseStreaming();
    void signalUpdateRfbData(SkvViewer::RfbServerSettings settings);
    void signalPauseDisplaying(bool stop);
    void signalHandlerStarted();
    void signalHandlerStoped();
    void signalCloseChannelConnection();
    void signalConnectionError(const QString &message);
    void signalConnectionStateChanged(SkvViewer::ConnectionState connectionType, const QString &message = QString());
    void signalReConnect();
    void signalCloseAll();
    void signalSetClipboardText(const QString &text);
    void signalDesktopSizeChanged(int w, int h);
    void signalDisplaysEnumerated();
    void signalViewPortStateChanged();
    void signalCurtainModeActivated(bool activate, int result);

public slots:
    void slotReceiveFromVncServer(const QByteArray &data);
    void slotSendMessageToVncServer(const QByteArray &data);
    void slotCheckServerTimeout();
    void slotUpdateEncoderOptions();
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

    void setState(RfbState state);
    void handleProtocolVersion();
    void handleSecurityTypes();
    void handleSecurityResult();
    void handleServerInit();
    void startStreaming();
    void handleServerMessage();
    void handleFramebufferUpdate();
    void handleColourMapEntries();
    void handleServerCutText();
    void serverDisplaysResultMessage();
    void serverSetViewModeReplyMessage();
    void consumeMessage(int n);
    void completeUpdate();
    void scheduleCheckState();
    void sendFramebufferUpdateRequest(bool incremental);
    void sendSetPixelFormat();
    void sendClientInit();
    void sendMessageToVncServer(const QByteArray &bytes);
    // Logs the reason, drops the buffered bytes and asks the window to reconnect.
    void fail(const QString &text);
    bool waitFor(qint64 needed, const char *what);

    void sendEnumDisplaysRequest();
    void sendSetViewPortToDisplay(quint32 mode, quint32 display);
    void selectDisplay(int n);
    void resetDisplays();

    qint64 now() const { return mClock(); }

    RfbDecoderTable mDecoders; // 7 Tight, 1 CopyRect
    std::unique_ptr<PseudoDecoder> mPseudoDecoder;
    RfbServerSettings mServerSettings;
    RfbState mState = RfbState::Start;
    quint32 mRectsDone = 0;
    quint16 mRectsTotal = 0;
    RfbRect mCurrentRect;
    int mMessageState = Idle;
    quint8 mMessageType = 0;
    RfbFrameBuffer *mFrameBuffer = nullptr;
    RfbInputBuffer mInputBuffer;
    bool mIsThereNewSize = false;
    bool mPixelFormatPending = false;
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
    int mMaxFrameBufferSide = 16384;
    quint64 mCompletedUpdates = 0;
    QHash<qint32, quint64> mRectangleCounts;

    // The display list, guarded by mDisplayMutex.
    mutable QRecursiveMutex mDisplayMutex;
    QList<RfbDisplayInfo> mDisplays;
    quint32 mViewMode = 0;
    quint8 mCurrentDisplay = 0;
    quint8 mDisplayCount = 1;
};

} // namespace SkvViewer
