#include "rfb/RfbEngine.h"

#include "rfb/RfbEncoding.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"

#include <QDebug>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace SkvViewer {

RfbEngine::RfbEngine(RfbFrameBuffer *frameBuffer, QObject *parent)
    : QObject(parent)
    , mFrameBuffer(frameBuffer)
    , mSender([this](const QString &why) { fail(why); })
    , mDisplays([this](const QByteArray &message) { sendMessageToVncServer(message); }, [this] { return mState; },
                this)
    , mReader([this](const QString &why) { fail(why); })
    // Runs on a worker: posts only.
    , mUpdates(*this, frameBuffer, mInputBuffer, mSlice,
               [this] { QMetaObject::invokeMethod(this, [this] { onDecodingProgress(); }, Qt::QueuedConnection); })
{
    RfbServerSettings::registerMetaType();
    qRegisterMetaType<SkvViewer::ConnectionState>("SkvViewer::ConnectionState");
    connect(this, &RfbEngine::signalCheckState, this, &RfbEngine::slotCheckState);
    connect(this, &RfbEngine::signalDesktopSizeChanged, this, &RfbEngine::slotDesktopSizeChanged,
            Qt::QueuedConnection);
    connect(&mDisplays, &RfbDisplayDialect::viewPortStateChanged, this, &RfbEngine::signalViewPortStateChanged);
    connect(&mDisplays, &RfbDisplayDialect::displaysEnumerated, this, &RfbEngine::signalDisplaysEnumerated);
    registerServerMessages();
    qDebug("RfbState => %s (%d)", qPrintable(stateName(mState)), int(mState));
    mDisplays.reset();
}

RfbEngine::~RfbEngine()
{
    // The transport may be gone already; its handler holds a guard instead.
    // The update decoder, destroyed first, waits for its workers.
}

void RfbEngine::registerServerMessages()
{
    // The one table of the server messages: a new message is one row here.
    mReader.setHandler(RfbServerMessage::FramebufferUpdate, [this](RfbInputBuffer &) {
        mWatchdog.serverAnswered();
        return mUpdates.handle() ? RfbMessageOutcome::consumed(0) : RfbMessageOutcome::wait();
    });
    mReader.setHandler(RfbServerMessage::SetColourMapEntries,
                       [this](RfbInputBuffer &input) { return handleColourMapEntries(input); });
    mReader.setHandler(RfbServerMessage::Bell, [this](RfbInputBuffer &input) { return handleBell(input); });
    mReader.setHandler(RfbServerMessage::ServerCutText,
                       [this](RfbInputBuffer &input) { return handleServerCutText(input); });
    mReader.setHandler(RfbServerMessage::DisplaysResult,
                       [this](RfbInputBuffer &input) { return mDisplays.handleDisplaysResult(input); });
    mReader.setHandler(RfbServerMessage::SetViewModeReply,
                       [this](RfbInputBuffer &input) { return mDisplays.handleSetViewModeReply(input); });
}

void RfbEngine::setTransport(RfbTransport *transport)
{
    // The transport may outlive the engine.
    QPointer<RfbEngine> self(this);
    mSender.setTransport(transport, [self](const QString &text) {
        if (self && !self->mFailed)
            self->fail(text);
    });
}

void RfbEngine::abandonMessage()
{
    mReader.reset();
    mUpdates.abandon();
}

void RfbEngine::beginSession()
{
    // A new channel while the last one's messages were still handled: they
    // give way, and this channel is the reconnection.
    if (mChannelEnd == ChannelEnd::Draining)
        endLostChannel(false);
    mChannelEnd = ChannelEnd::Open;
    mWatchdog.beginHandshake();
}

void RfbEngine::markChannelLost()
{
    if (mChannelEnd != ChannelEnd::Open)
        return;
    mChannelEnd = ChannelEnd::Draining;
    // Otherwise a run of the handling is on its way and ends it (afterHandling).
    if (mFailed || waitingForBytes())
        endLostChannel(true);
}

void RfbEngine::endLostChannel(bool askReconnection)
{
    mChannelEnd = ChannelEnd::Lost;
    // Should no new session follow, the time-out counts from the loss.
    mWatchdog.channelLost();
    // The update that was cut off is given up, rectangles being decoded included.
    mUpdates.settle();
    // A message cut off by the loss would sit in front of the new ProtocolVersion.
    mInputBuffer.clear();
    abandonMessage();
    setState(RfbState::Connecting);
    releaseReceiving();
    if (mFailed || !askReconnection)
        return; // a failure has asked for it, or a new channel is the reconnection
    qWarning("The channel to the server was lost; the session reconnects");
    emit signalReConnect();
}

void RfbEngine::endSession()
{
    // A loss reported from here on is this end, and what workers still write
    // is whole before anyone reads the picture.
    mChannelEnd = ChannelEnd::Ended;
    mUpdates.settle();
    mInputBuffer.clear();
    abandonMessage();
    releaseReceiving();
}

void RfbEngine::clearInput()
{
    mInputBuffer.clear();
    releaseReceiving();
}

void RfbEngine::resetSession()
{
    mUpdates.dropDecoders();
    // A new connection: the memory of this one's receive buffer goes too.
    mInputBuffer.release();
    releaseReceiving();
    abandonMessage();
    setState(RfbState::Start);
    mWatchdog.reset();
    mIsThereNewSize = false;
    mPixelFormatPending = false;
    mFailed = false;
    mFailureText.clear();
    mChannelEnd = ChannelEnd::Open;
    mUpdates.resetCounters();
    mDisplays.setExtended(false);
    mDisplayPaused = true;
    // A paced run left in a stopped thread's queue may never come.
    mCheckScheduled = false;
}

void RfbEngine::setState(RfbState state)
{
    qDebug("RfbState => %s (%d)", qPrintable(stateName(state)), int(state));
    const RfbState old = mState;
    mState = state;
    if (RfbStates::isActive(old) && (state == RfbState::Start || state == RfbState::Connecting))
        mDisplays.reset();
}

// ------------------------------------------------------------------ receiving

void RfbEngine::slotReceiveFromVncServer(const QByteArray &data)
{
    if (data.isEmpty())
        return;
    char *target = receiveBuffer(data.size());
    if (!target)
        return;
    std::memcpy(target, data.constData(), size_t(data.size()));
    receivedBytes(data.size());
}

int RfbEngine::receiveRoom()
{
    if (mFailed || mChannelEnd == ChannelEnd::Ended)
        return kReceiveChunk; // taken and dropped
    if (waitingForBytes())
        return kReceiveChunk;
    const int buffered = mInputBuffer.size();
    if (buffered < kReceiveHighMark)
        return std::min(kReceiveChunk, kReceiveHighMark - buffered);
    mReceiveHeld = true;
    return 0;
}

char *RfbEngine::receiveBuffer(int size)
{
    if (mFailed || size <= 0 || mChannelEnd == ChannelEnd::Ended) {
        // The stream cannot be resynchronised; the reconnection starts afresh.
        return nullptr;
    }
    // What receiveRoom() offers never gets here: only bytes handed over
    // without asking can pile up this far.
    if (qint64(mInputBuffer.size()) + size > qint64(kMaxBufferedBytes) + kReceiveChunk) {
        fail(QStringLiteral("%1 bytes of server data were handed over while %2 waited to be handled, more than %3")
                 .arg(size)
                 .arg(mInputBuffer.size())
                 .arg(qint64(kMaxBufferedBytes) + kReceiveChunk));
        return nullptr;
    }
    char *target = mInputBuffer.reserve(size);
    if (!target)
        fail(QStringLiteral("No memory for %1 bytes of server data").arg(size));
    return target;
}

void RfbEngine::receivedBytes(int count)
{
    if (mFailed || count <= 0)
        return;
    if (!mWatchdog.handshakeBegun())
        beginSession();
    mInputBuffer.commit(count);
    // A run waits in the event loop already (a slice used up), or handling
    // waits for workers: that run takes these bytes too, and the event loop
    // gets its turn first.
    if (!mCheckScheduled && !mUpdates.waitingForDecoding())
        emit signalCheckState();
}

void RfbEngine::slotCheckState()
{
    if (mFailed || mChannelEnd == ChannelEnd::Ended)
        return;
    switch (mState) {
    case RfbState::Start:
    case RfbState::Connecting:
    case RfbState::Handshake:
    case RfbState::Authenticate:
    case RfbState::ClientInit:
        // ServerInit is followed by the start of streaming at once.
        if (mHandshake.handle(mState, mInputBuffer)
            && (!mInputBuffer.isEmpty() || mState == RfbState::StreamingRequest))
            emit signalCheckState();
        break;
    case RfbState::StreamingRequest:
        startStreaming();
        break;
    case RfbState::Streaming:
        runServerMessages();
        break;
    }
    afterHandling();
}

void RfbEngine::afterHandling()
{
    if (mFailed)
        return;
    if (mChannelEnd == ChannelEnd::Draining && waitingForBytes()) {
        endLostChannel(true); // what is left never completes
        return;
    }
    // Whatever is buffered now is the start of one message that needs more.
    if (waitingForBytes() && mInputBuffer.size() > kMaxBufferedBytes) {
        fail(QStringLiteral("More than %1 bytes of server data are waiting for the rest of a message")
                 .arg(kMaxBufferedBytes));
        return;
    }
    if (mReceiveHeld && (waitingForBytes() || mInputBuffer.size() <= kReceiveLowMark))
        releaseReceiving();
}

void RfbEngine::releaseReceiving()
{
    if (!mReceiveHeld)
        return;
    mReceiveHeld = false;
    mSender.resumeReceiving();
}

void RfbEngine::scheduleCheckState()
{
    if (mCheckScheduled)
        return;
    mCheckScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            mCheckScheduled = false;
            emit signalCheckState();
        },
        Qt::QueuedConnection);
}

void RfbEngine::onDecodingProgress()
{
    if (mUpdates.decodingProgressed())
        slotCheckState();
}

void RfbEngine::fail(const QString &text)
{
    // Whatever a worker still writes is written before the session ends.
    mUpdates.settle();
    qCritical("%s", qPrintable(text));
    mFailed = true;
    mFailureText = text;
    mInputBuffer.clear();
    abandonMessage();
    // A held-back transport reads on, and drops what comes.
    releaseReceiving();
    // The loss that waited for the updates is part of this failure.
    if (mChannelEnd == ChannelEnd::Draining)
        endLostChannel(false);
    emit signalReConnect();
}

// ------------------------------------------------------------------ handshake results

void RfbEngine::versionChosen(const RfbVersionAnswer &answer)
{
    mDisplays.setExtended(answer.extendedProtocol);
}

bool RfbEngine::acceptServerInit(const RfbServerInit &init)
{
    mServerSettings.width = init.width;
    mServerSettings.height = init.height;
    // The server's format is replaced by the viewer's own, which SetPixelFormat asks for.
    mServerSettings.pixelFormat = mEncodingOptions.pixelFormat();
    mServerSettings.desktopName = init.desktopName;
    emit signalSendRfbInitData(mServerSettings);

    // Decoders left from a stream before a lost channel release the framebuffer
    // when dropped: drop them before the new memory is set up, not after.
    mUpdates.dropDecoders();
    if (!mFrameBuffer || init.width > mMaxFrameBufferSide || init.height > mMaxFrameBufferSide
        || !mFrameBuffer->reinit(init.width, init.height, mServerSettings.pixelFormat)) {
        fail(QStringLiteral("Pixel buffer initialization failed"));
        return false;
    }
    return true;
}

void RfbEngine::startStreaming()
{
    // Bytes the server sent after ServerInit are server messages: they stay.
    if (const auto refused = mUpdates.startStream(mServerSettings.pixelFormat)) {
        fail(QStringLiteral("Decoder initialization failed, decoderId = %1").arg(*refused));
        return;
    }
    mReader.reset();
    slotUpdateEncoderOptions();
    sendSetPixelFormat();
    sendFramebufferUpdateRequest(true, true);
    mDisplays.requestDisplays();
    mWatchdog.serverAnswered();
    if (!mInputBuffer.isEmpty())
        scheduleCheckState();
}

// ------------------------------------------------------------------ server messages

void RfbEngine::runServerMessages()
{
    // Messages are handled one after another until the slice is used up;
    // the rest continues on a later turn of the event loop.
    mSlice.start();
    while (!mFailed && mState == RfbState::Streaming && (!mInputBuffer.isEmpty() || mReader.insideMessage())) {
        if (!mReader.handleNext(mInputBuffer))
            return; // waiting for bytes, or for rectangles being decoded
        if (mSlice.elapsed() >= kDecodeSliceMs) {
            if (!mInputBuffer.isEmpty())
                scheduleCheckState();
            return;
        }
    }
}

RfbMessageOutcome RfbEngine::handleColourMapEntries(const RfbInputBuffer &input)
{
    RfbColourMapEntries entries;
    const RfbParseResult r = RfbMessages::parseSetColourMapEntries(input.data(), input.size(), entries);
    if (!r.isOk())
        return RfbMessageOutcome::wait();
    // The viewer asks for true colour: a colour map changes nothing.
    qDebug("Check me! RfbEngine::handleColourMapEntries");
    return RfbMessageOutcome::consumed(int(r.length));
}

RfbMessageOutcome RfbEngine::handleBell(const RfbInputBuffer &input)
{
    const RfbParseResult r = RfbMessages::parseBell(input.data(), input.size());
    qDebug("Check me! RfbEngine::handleBell");
    return RfbMessageOutcome::consumed(int(r.length));
}

RfbMessageOutcome RfbEngine::handleServerCutText(const RfbInputBuffer &input)
{
    QByteArray utf8;
    const RfbParseResult r = RfbMessages::parseServerCutText(input.data(), input.size(), utf8);
    if (r.isInvalid())
        return RfbMessageOutcome::failed(QStringLiteral("ServerCutText longer than %1 bytes: %2")
                                             .arg(RfbMessages::kMaxServerCutText)
                                             .arg(r.value));
    if (r.needsMore())
        return RfbMessageOutcome::wait();
    if (!utf8.isEmpty())
        emit signalSetClipboardText(QString::fromUtf8(utf8));
    return RfbMessageOutcome::consumed(int(r.length));
}

// ------------------------------------------------------------------ sending

void RfbEngine::sendFramebufferUpdateRequest(bool incremental, bool betweenUpdates)
{
    bool inc = incremental && !mIsThereNewSize;
    if (mIsThereNewSize) {
        mIsThereNewSize = false;
        qDebug("mIsThereNewSize == true");
    }
    // Elsewhere (the time-out's request) rectangles of an update may still
    // come in the old format, or be written by workers into the old memory.
    if (mPixelFormatPending && betweenUpdates) {
        mPixelFormatPending = false;
        mServerSettings.pixelFormat = mPendingPixelFormat;
        applyPixelFormatChange();
        if (mFailed)
            return;
        inc = false;
    }
    const QByteArray request = RfbMessages::framebufferUpdateRequest(inc, 0, 0, mServerSettings.width,
                                                                     mServerSettings.height);
    if (mState != RfbState::Streaming)
        setState(RfbState::Streaming);
    sendMessageToVncServer(request);
    if (mFailed)
        return;
    // Each resume is a blocking round trip to the GUI thread: only after a pause
    // (and for the first request of a stream, which starts the view's refresh).
    resumeDisplaying();
}

void RfbEngine::pauseDisplaying()
{
    mDisplayPaused = true;
    emit signalPauseDisplaying(true);
}

void RfbEngine::resumeDisplaying()
{
    if (!mDisplayPaused)
        return;
    mDisplayPaused = false;
    emit signalPauseDisplaying(false);
}

void RfbEngine::sendSetPixelFormat()
{
    sendMessageToVncServer(RfbMessages::setPixelFormat(mServerSettings.pixelFormat));
}

void RfbEngine::slotUpdateEncoderOptions()
{
    sendMessageToVncServer(RfbMessages::setEncodings(
        RfbMessages::encodingList(mEncodingOptions.useCopyRect, mEncodingOptions.imageCompLevel,
                                  mEncodingOptions.imageQualityLevel, mEncodingOptions.pixelEncodings)));
    qDebug("Encoding message sent");
}

void RfbEngine::slotUpdatePixelFormat()
{
    const RfbPixelFormat format = mEncodingOptions.pixelFormat();
    if (mState != RfbState::Streaming && mState != RfbState::StreamingRequest) {
        // Before streaming the framebuffer is set up with this format anyway.
        mServerSettings.pixelFormat = format;
        mPixelFormatPending = false;
        return;
    }
    // Until the change is applied, the format in use stays the one that
    // updates are read and the framebuffer re-allocated in. Re-allocating
    // blanks the view for a moment: only for a real change.
    mPendingPixelFormat = format;
    mPixelFormatPending = format != mServerSettings.pixelFormat;
}

void RfbEngine::slotPauseStreaming()
{
    emit signalPauseStreaming();
}

void RfbEngine::slotSendMessageToVncServer(const QByteArray &data)
{
    sendMessageToVncServer(data);
}

void RfbEngine::sendMessageToVncServer(const QByteArray &bytes)
{
    // After a loss, requests that follow the last updates go nowhere.
    if (!mFailed && mChannelEnd == ChannelEnd::Open)
        mSender.send(bytes);
}

// ------------------------------------------------------------------ time-outs

void RfbEngine::slotCheckServerTimeout()
{
    // The session's one-second tick calls in from the window's thread: only
    // a time-out that may be due wakes this thread for the check.
    if (QThread::currentThread() != thread()) {
        if (mWatchdog.mayBeDue())
            QMetaObject::invokeMethod(this, &RfbEngine::slotCheckServerTimeout, Qt::QueuedConnection);
        return;
    }
    // A lost channel's last updates are not a silent server, nor is an ended session.
    if (mFailed || mChannelEnd == ChannelEnd::Draining || mChannelEnd == ChannelEnd::Ended)
        return;
    switch (mWatchdog.check(mState)) {
    case RfbTimeoutWatchdog::Verdict::Quiet:
        break;
    case RfbTimeoutWatchdog::Verdict::HandshakeExpired:
        fail(RfbTimeoutWatchdog::handshakeExpiredText(mState));
        break;
    case RfbTimeoutWatchdog::Verdict::RequestFullUpdate:
        // Without a channel the request would land where the next server
        // expects a version string: the stage only counts.
        if (mState != RfbState::Connecting)
            sendFramebufferUpdateRequest(false);
        break;
    case RfbTimeoutWatchdog::Verdict::ServerSilent:
        emit signalReConnect();
        break;
    }
}

// ------------------------------------------------------------------ re-initialisations

bool RfbEngine::reinitDecoders(const QString &failure)
{
    emit signalUpdateRfbData(mServerSettings);
    if (const auto refused = mUpdates.reinitDecoders(mServerSettings.pixelFormat)) {
        fail(failure.arg(*refused));
        return false;
    }
    return true;
}

void RfbEngine::applyDesktopSize(int width, int height)
{
    // Servers repeat the size they have (Xvnc several times for one resize):
    // a repeat changes nothing and asks for nothing.
    if (width == mServerSettings.width && height == mServerSettings.height)
        return;
    pauseDisplaying();
    mIsThereNewSize = true;
    if (!mFrameBuffer || width > mMaxFrameBufferSide || height > mMaxFrameBufferSide
        || !mFrameBuffer->reinit(width, height, mServerSettings.pixelFormat)) {
        fail(QStringLiteral("Desktop size update buffer re-allocation has failed."));
        return;
    }
    mServerSettings.width = quint16(width);
    mServerSettings.height = quint16(height);
    if (!reinitDecoders(QStringLiteral("Desktop size update decoder re-initialization is failed, decoderId = %1")))
        return;
    resumeDisplaying();
    emit signalDesktopSizeChanged(width, height);
}

void RfbEngine::applyPixelFormatChange()
{
    pauseDisplaying();
    if (!mFrameBuffer
        || !mFrameBuffer->reinit(mServerSettings.width, mServerSettings.height, mServerSettings.pixelFormat)) {
        fail(QStringLiteral("Buffer reinitialization failed after pixel format change"));
        return;
    }
    if (!reinitDecoders(QStringLiteral("Desktop size update decoder re-initialization failed, decoderId = %1")))
        return;
    sendSetPixelFormat();
    resumeDisplaying();
}

// ------------------------------------------------------------------ displays

void RfbEngine::slotSetViewPortToDisplay(int displayNumber)
{
    qDebug() << "slotSetViewPortToDisplay: " << displayNumber;
    mDisplays.selectDisplay(displayNumber);
}

void RfbEngine::slotSwitchToNextDisplay()
{
    mDisplays.switchToNextDisplay();
}

void RfbEngine::slotDesktopSizeChanged(int width, int height)
{
    qDebug() << "Desktop size updated:" << width << "x" << height;
    mDisplays.requestDisplays();
}

void RfbEngine::slotDisableHostInput(bool disable)
{
    mDisplays.disableHostInput(disable);
}

} // namespace SkvViewer
