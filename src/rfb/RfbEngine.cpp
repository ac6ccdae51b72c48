#include "rfb/RfbEngine.h"

#include "rfb/PseudoDecoder.h"
#include "rfb/RfbDecodeLog.h"
#include "rfb/RfbEncoding.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"
#include "rfb/RfbTransport.h"
#include "rfb/RfbWire.h"
#include "rfb/TightDecoder.h"
#include "rfb/TightRectLayout.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>

namespace SkvViewer {

namespace {

qint64 steadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isActive(RfbState state)
{
    return state >= RfbState::Handshake && state <= RfbState::Streaming;
}

} // namespace

RfbEngine::RfbEngine(RfbFrameBuffer *frameBuffer, QObject *parent)
    : QObject(parent)
    , mFrameBuffer(frameBuffer)
    , mClock(steadyMilliseconds)
    // Runs on a worker: posts only.
    , mDecodeManager([this] { QMetaObject::invokeMethod(this, [this] { onDecodingProgress(); }, Qt::QueuedConnection); })
{
    RfbServerSettings::registerMetaType();
    qRegisterMetaType<SkvViewer::ConnectionState>("SkvViewer::ConnectionState");
    connect(this, &RfbEngine::signalCheckState, this, &RfbEngine::slotCheckState);
    connect(this, &RfbEngine::signalDesktopSizeChanged, this, &RfbEngine::slotDesktopSizeChanged,
            Qt::QueuedConnection);
    qDebug("RfbState => %s (%d)", qPrintable(stateName(mState)), int(mState));
    resetDisplays();
    mDecodeManager.setWorkers(RfbDecodeManager::defaultWorkers());
}

RfbEngine::~RfbEngine()
{
    // The decoders release the framebuffer's pixel memory: not while a worker writes it.
    settleDecoding();
    mDecoders.clear();
    mPseudoDecoder.reset();
    // The transport may be gone already; its handler holds a guard instead.
}

void RfbEngine::setTransport(RfbTransport *transport)
{
    if (mTransport && mTransport != transport)
        mTransport->setFailureHandler(nullptr);
    mTransport = transport;
    if (mTransport) {
        // The transport may outlive the engine.
        QPointer<RfbEngine> self(this);
        mTransport->setFailureHandler([self](const QString &text) {
            if (self && !self->mFailed)
                self->fail(text);
        });
    }
}

void RfbEngine::setDecodeWorkers(int workers)
{
    mDecodeManager.setWorkers(workers);
}

void RfbEngine::holdFrameBuffer()
{
    if (!mFrameLockHeld && mFrameBuffer) {
        mFrameBuffer->lock.lock();
        mFrameLockHeld = true;
    }
}

void RfbEngine::releaseFrameBuffer()
{
    if (mFrameLockHeld) {
        mFrameLockHeld = false;
        mFrameBuffer->lock.unlock();
    }
}

void RfbEngine::settleDecoding()
{
    // Workers copy their rectangles under the lock.
    releaseFrameBuffer();
    mDecodeManager.waitForAll();
    mDecodeManager.discardFailures();
    mWaitingForDecoding = false;
}

int RfbEngine::countIndex(qint32 encoding)
{
    switch (encoding) {
    case RfbEncoding::Tight:
        return 0;
    case RfbEncoding::CopyRect:
        return 1;
    case RfbEncoding::PointerPos:
        return 2;
    case RfbEncoding::LastRect:
        return 3;
    case RfbEncoding::DesktopSize:
        return 4;
    default:
        return -1;
    }
}

quint64 RfbEngine::rectangleCount(qint32 encoding) const
{
    const int index = countIndex(encoding);
    return index < 0 ? 0 : mRectangleCounts[index];
}

void RfbEngine::setClock(Clock clock)
{
    mClock = clock ? std::move(clock) : Clock(steadyMilliseconds);
}

void RfbEngine::beginSession()
{
    mSessionBegun = true;
    mSessionStart = now();
}

void RfbEngine::markChannelLost()
{
    // Should no new session follow, the time-out counts from the loss.
    mLastUpdate = now();
    mCurrentTimeout = mFirstTimeout;
    mSessionBegun = false;
    // The update that was cut off is given up, rectangles being decoded included.
    settleDecoding();
    // A message cut off by the loss would sit in front of the new ProtocolVersion.
    mInputBuffer.clear();
    mMessageState = Idle;
    mRectNeed = 0;
    setState(RfbState::Connecting);
    releaseReceiving();
    if (mFailed)
        return; // the failure has asked for the reconnection
    qWarning("The channel to the server was lost; the session reconnects");
    emit signalReConnect();
}

void RfbEngine::clearInput()
{
    mInputBuffer.clear();
    releaseReceiving();
}

void RfbEngine::resetSession()
{
    settleDecoding();
    mDecoders.clear();
    mTightDecoder = nullptr;
    mPseudoDecoder.reset();
    // A new connection: the memory of this one's receive buffer goes too.
    mInputBuffer.release();
    releaseReceiving();
    mRectNeed = 0;
    setState(RfbState::Start);
    mCurrentTimeout = mFirstTimeout;
    mMessageState = Idle;
    mMessageType = 0;
    mIsThereNewSize = false;
    mPixelFormatPending = false;
    mSessionBegun = false;
    mFailed = false;
    mFailureText.clear();
    mCompletedUpdates = 0;
    std::fill(std::begin(mRectangleCounts), std::end(mRectangleCounts), quint64(0));
    mParallelRectangles = 0;
    mExtendedProtocol.exchange(false);
    mDisplayPaused = true;
    // A paced run left in a stopped thread's queue may never come.
    mCheckScheduled = false;
}

QString RfbEngine::stateName(RfbState state)
{
    return stateName(int(state));
}

QString RfbEngine::stateName(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Start");
    case 1:
        return QStringLiteral("Handshake");
    case 2:
        return QStringLiteral("Authenticate");
    case 3:
        return QStringLiteral("ClientInit");
    case 4:
        return QStringLiteral("StreamingRequest");
    case 5:
        return QStringLiteral("Streaming");
    case 6:
        return QStringLiteral("Connecting");
    default:
        return QString();
    }
}

void RfbEngine::setState(RfbState state)
{
    qDebug("RfbState => %s (%d)", qPrintable(stateName(state)), int(state));
    const RfbState old = mState;
    mState = state;
    if (isActive(old) && (state == RfbState::Start || state == RfbState::Connecting))
        resetDisplays();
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
    if (mFailed)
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
    if (mFailed || size <= 0) {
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
    if (!mSessionBegun)
        beginSession();
    mInputBuffer.commit(count);
    // A run waits in the event loop already (a slice used up), or handling
    // waits for workers: that run takes these bytes too, and the event loop
    // gets its turn first.
    if (!mCheckScheduled && !mWaitingForDecoding)
        emit signalCheckState();
}

void RfbEngine::slotCheckState()
{
    if (mFailed)
        return;
    switch (mState) {
    case RfbState::Start:
    case RfbState::Connecting:
        handleProtocolVersion();
        break;
    case RfbState::Handshake:
        handleSecurityTypes();
        break;
    case RfbState::Authenticate:
        handleSecurityResult();
        break;
    case RfbState::ClientInit:
        handleServerInit();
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
    if (mTransport)
        mTransport->resumeReceiving();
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

bool RfbEngine::waitFor(qint64 needed, const char *what)
{
    qDebug() << "size expected:" << needed << ", received:" << mInputBuffer.size() << what;
    return mInputBuffer.size() >= needed;
}

void RfbEngine::fail(const QString &text)
{
    // Whatever a worker still writes is written before the session ends.
    settleDecoding();
    qCritical("%s", qPrintable(text));
    mFailed = true;
    mFailureText = text;
    mInputBuffer.clear();
    mMessageState = Idle;
    mRectNeed = 0;
    // A held-back transport reads on, and drops what comes.
    releaseReceiving();
    emit signalReConnect();
}

// ------------------------------------------------------------------ handshake

void RfbEngine::handleProtocolVersion()
{
    if (!waitFor(RfbMessages::kProtocolVersionLength, "(ProtocolVersion)"))
        return;
    RfbVersion server;
    if (!RfbMessages::parseProtocolVersion(mInputBuffer.data(), RfbMessages::kProtocolVersionLength, server).isOk()) {
        // The bytes stay; the handshake time-out ends the wait.
        qWarning("Parse error.");
        return;
    }
    qDebug() << "all data received: "
             << QByteArray(reinterpret_cast<const char *>(mInputBuffer.data()), RfbMessages::kProtocolVersionLength);
    if (mState == RfbState::Connecting)
        beginSession(); // a new handshake on the same channel gets a fresh clock

    mServerMajor = server.major;
    const RfbVersionAnswer answer = RfbMessages::chooseVersion(server);
    mExtendedProtocol.exchange(answer.extendedProtocol);
    mAnswerMinor = answer.version.minor;
    qDebug() << "Major protocol: " << mServerMajor;

    sendMessageToVncServer(RfbMessages::clientProtocolVersion(answer.version));
    mInputBuffer.consume(RfbMessages::kProtocolVersionLength);
    setState(RfbState::Handshake);
    qDebug("data cleared");
    if (!mInputBuffer.isEmpty())
        emit signalCheckState();
}

void RfbEngine::sendClientInit()
{
    sendMessageToVncServer(RfbMessages::clientInit(true));
    setState(RfbState::ClientInit);
}

void RfbEngine::handleSecurityTypes()
{
    if (mAnswerMinor <= 3) {
        // RFB 3.3: the server decides and sends the type as a U32.
        if (!waitFor(4, "(security type)"))
            return;
        const quint32 type = readU32BE(mInputBuffer.data());
        if (type == 0) {
            if (!waitFor(8, "(failure reason length)"))
                return;
            const quint32 length = readU32BE(mInputBuffer.data() + 4);
            if (length > RfbMessages::kMaxFailureReasonLength) {
                fail(QStringLiteral("Server refused the connection"));
                return;
            }
            if (!waitFor(8 + qint64(length), "(failure reason)"))
                return;
            fail(QStringLiteral("Server refused the connection: %1")
                     .arg(QString::fromUtf8(reinterpret_cast<const char *>(mInputBuffer.data()) + 8, int(length))));
            return;
        }
        if (type != 1) {
            fail(QStringLiteral("Unsupported security type: %1").arg(type));
            return;
        }
        mInputBuffer.consume(4);
        // No SecurityResult follows the type None in 3.3.
        sendClientInit();
        if (!mInputBuffer.isEmpty())
            emit signalCheckState();
        return;
    }

    RfbSecurityTypes offered;
    const RfbParseResult r = RfbMessages::parseSecurityTypes(mInputBuffer.data(), mInputBuffer.size(), offered);
    qDebug() << "size expected:" << (r.isOk() ? r.length : qMax<qint64>(r.length, 1))
             << ", received:" << mInputBuffer.size();
    if (r.needsMore())
        return;
    if (r.isInvalid()) {
        fail(offered.failureReason.isEmpty()
                 ? QStringLiteral("Security handshake failed: %1").arg(QLatin1String(r.error))
                 : QStringLiteral("Server refused the connection: %1").arg(QString::fromUtf8(offered.failureReason)));
        return;
    }
    qDebug() << "all data received:" << QByteArray(reinterpret_cast<const char *>(mInputBuffer.data()), int(r.length)).toHex();
    if (!offered.types.contains(char(1)))
        qWarning() << "Server does not offer the security type None; offered:" << offered.types.toHex();
    // The viewer always asks for no authentication.
    sendMessageToVncServer(RfbMessages::securityChoice(1));
    mInputBuffer.consume(int(r.length));
    if (mAnswerMinor == 7) {
        // RFB 3.7 sends no SecurityResult for the type None.
        sendClientInit();
    } else {
        setState(RfbState::Authenticate);
    }
    qDebug("data cleared");
    if (!mInputBuffer.isEmpty())
        emit signalCheckState();
}

void RfbEngine::handleSecurityResult()
{
    if (!waitFor(4, "(SecurityResult)"))
        return;
    const quint32 result = readU32BE(mInputBuffer.data());
    if (result != 0) {
        // RFB 3.8 follows a failure with its reason.
        if (!waitFor(8, "(failure reason length)"))
            return;
        const quint32 length = readU32BE(mInputBuffer.data() + 4);
        if (length > RfbMessages::kMaxFailureReasonLength) {
            fail(QStringLiteral("Security handshake failed"));
            return;
        }
        if (!waitFor(8 + qint64(length), "(failure reason)"))
            return;
        fail(QStringLiteral("Security handshake failed: %1")
                 .arg(QString::fromUtf8(reinterpret_cast<const char *>(mInputBuffer.data()) + 8, int(length))));
        return;
    }
    mInputBuffer.consume(4);
    sendClientInit();
    qDebug("data cleared");
    if (!mInputBuffer.isEmpty())
        emit signalCheckState();
}

void RfbEngine::handleServerInit()
{
    if (!waitFor(RfbMessages::kServerInitFixedLength, "(ServerInit)"))
        return;
    const uchar *data = mInputBuffer.data();
    if (data[7] == 0) {
        fail(QStringLiteral("Unsupported pixel format (not true color)"));
        return;
    }
    const quint32 nameLength = readU32BE(data + 20);
    if (nameLength > RfbMessages::kMaxDesktopNameLength) {
        fail(QStringLiteral("Desktop name too long: %1 bytes").arg(nameLength));
        return;
    }
    const qint64 total = RfbMessages::kServerInitFixedLength + qint64(nameLength);
    qDebug() << "expected size including name len:" << total;
    if (!waitFor(total, "(ServerInit with name)"))
        return;
    qDebug("all data received: %s",
           QByteArray(reinterpret_cast<const char *>(data), int(total)).toHex().constData());

    RfbServerInit init;
    if (!RfbMessages::parseServerInit(data, int(total), init).isOk()) {
        fail(QStringLiteral("Malformed ServerInit"));
        return;
    }
    mServerSettings.width = init.width;
    mServerSettings.height = init.height;
    // The server's format is replaced by the viewer's own, which SetPixelFormat asks for.
    mServerSettings.pixelFormat = mEncodingOptions.pixelFormat();
    mServerSettings.desktopName = init.desktopName;
    emit signalSendRfbInitData(mServerSettings);

    // Decoders left from a stream before a lost channel release the framebuffer
    // when dropped: drop them before the new memory is set up, not after.
    settleDecoding();
    mDecoders.clear();
    mTightDecoder = nullptr;
    mPseudoDecoder.reset();
    if (!mFrameBuffer || init.width > mMaxFrameBufferSide || init.height > mMaxFrameBufferSide
        || !mFrameBuffer->reinit(init.width, init.height, mServerSettings.pixelFormat)) {
        fail(QStringLiteral("Pixel buffer initialization failed"));
        return;
    }
    setState(RfbState::StreamingRequest);
    mInputBuffer.consume(int(total));
    if (!mInputBuffer.isEmpty())
        qDebug("Message data cleared, buffer has more data.");
    else
        qDebug("data cleared");
    emit signalCheckState();
}

void RfbEngine::startStreaming()
{
    // Bytes the server sent after ServerInit are server messages: they stay.
    settleDecoding();
    mDecoders.clear();
    mDecoders.createDecoders();
    mTightDecoder = qobject_cast<TightDecoder *>(mDecoders.decoder(RfbEncoding::Tight));
    if (const auto refused = mDecoders.initAll(mServerSettings.pixelFormat, mFrameBuffer)) {
        fail(QStringLiteral("Decoder initialization failed, decoderId = %1").arg(*refused));
        return;
    }
    mPseudoDecoder = std::make_unique<PseudoDecoder>(mFrameBuffer);
    mMessageState = Idle;
    mRectNeed = 0;
    slotUpdateEncoderOptions();
    sendSetPixelFormat();
    sendFramebufferUpdateRequest(true, true);
    sendEnumDisplaysRequest();
    mLastUpdate = now();
    mCurrentTimeout = mFirstTimeout;
    if (!mInputBuffer.isEmpty())
        scheduleCheckState();
}

// ------------------------------------------------------------------ streaming

void RfbEngine::runServerMessages()
{
    // Messages are handled one after another until the slice is used up;
    // the rest continues on a later turn of the event loop.
    mSlice.start();
    while (!mFailed && mState == RfbState::Streaming && (!mInputBuffer.isEmpty() || mMessageState == Inside)) {
        mProgress = false;
        handleServerMessage();
        if (!mProgress)
            return; // waiting for bytes, or for rectangles being decoded
        if (mSlice.elapsed() >= kDecodeSliceMs) {
            if (!mInputBuffer.isEmpty())
                scheduleCheckState();
            return;
        }
    }
}

void RfbEngine::handleServerMessage()
{
    if (mInputBuffer.isEmpty() && mMessageState == Idle)
        return;
    if (mMessageState == Idle) {
        mMessageType = mInputBuffer.data()[0];
        if (mMessageType != RfbServerMessage::FramebufferUpdate)
            qDebug("Message type: %s (%d)", RfbMessages::serverMessageName(mMessageType), int(mMessageType));
    }
    switch (mMessageType) {
    case RfbServerMessage::FramebufferUpdate:
        mCurrentTimeout = mFirstTimeout;
        mLastUpdate = now();
        handleFramebufferUpdate();
        break;
    case RfbServerMessage::SetColourMapEntries:
        handleColourMapEntries();
        break;
    case RfbServerMessage::Bell:
        qDebug("Check me! RfbHandler::serverBellMessage");
        consumeMessage(1);
        break;
    case RfbServerMessage::ServerCutText:
        handleServerCutText();
        break;
    case RfbServerMessage::DisplaysResult:
        serverDisplaysResultMessage();
        break;
    case RfbServerMessage::SetViewModeReply:
        serverSetViewModeReplyMessage();
        break;
    default:
        failUnknownMessage();
        break;
    }
}

void RfbEngine::failUnknownMessage()
{
    // Its length is unknown, so nothing after it can be read.
    fail(QStringLiteral("Invalid message type: %1 (%2)")
             .arg(QLatin1String(RfbMessages::serverMessageName(mMessageType)))
             .arg(mMessageType));
}

void RfbEngine::consumeMessage(int n)
{
    mMessageState = Idle;
    mInputBuffer.consume(n);
    mProgress = true;
}

void RfbEngine::completeUpdate()
{
    // The request may re-allocate the framebuffer and the signals may wait for its reader.
    releaseFrameBuffer();
    mMessageState = Idle;
    mRectNeed = 0;
    ++mCompletedUpdates;
    const bool requested = mNextUpdateRequested;
    mNextUpdateRequested = false;
    // Every rectangle is written and the next update is not asked for yet:
    // the one point where a pixel-format change may re-allocate.
    if (!requested)
        sendFramebufferUpdateRequest(true, true);
    if (mFailed)
        return;
    emit signalUpdateCompleted(mCompletedUpdates);
    mProgress = true;
}

RfbEngine::RectStep RfbEngine::requestAhead()
{
    // A pixel-format change re-allocates the framebuffer with the request:
    // only once the whole update is written.
    if (mNextUpdateRequested || mPixelFormatPending || mAhead == Ahead::Refused)
        return RectStep::Done;
    // Whether the request goes out before a rectangle must not depend on how
    // the bytes came in pieces (a rectangle may still fail to decode, and
    // the session then ends with or without the request): the walk decides
    // on whole rectangles, and waits for their bytes.
    while (mAhead == Ahead::Walking) {
        if (mRectsDone + mAheadRects >= mRectsTotal) {
            mAhead = Ahead::End;
            break;
        }
        // A long update is decoded as it comes; the request leaves once its
        // end is this close.
        const qint64 at = mAheadBytes;
        if (at + RfbMessages::kRectHeaderLength > kRequestAheadBytes)
            return RectStep::Done;
        if (mInputBuffer.size() < at + RfbMessages::kRectHeaderLength) {
            mRectNeed = at + RfbMessages::kRectHeaderLength;
            return RectStep::NeedBytes;
        }
        RfbRectHeader header;
        RfbMessages::parseRectHeader(mInputBuffer.data() + at, int(mInputBuffer.size() - at), header);
        qint64 length = RfbMessages::kRectHeaderLength;
        switch (header.encoding) {
        case RfbEncoding::LastRect:
            mAhead = Ahead::End;
            continue;
        case RfbEncoding::PointerPos:
            break;
        case RfbEncoding::DesktopSize:
            // The framebuffer is re-allocated there, and the request after
            // it asks for the whole screen: the walk goes on once it is handled.
            return RectStep::Done;
        case RfbEncoding::CopyRect:
            length += RfbMessages::kCopyRectPayloadLength;
            break;
        case RfbEncoding::Tight: {
            if (!mTightDecoder || !mFrameBuffer || !mTightDecoder->isUsable(header.rect)) {
                mAhead = Ahead::Refused;
                return RectStep::Done;
            }
            TightRectLayout layout;
            const qint64 payload = at + RfbMessages::kRectHeaderLength;
            const RfbParseResult r =
                TightRectLayout::measure(mInputBuffer.data() + payload, mInputBuffer.size() - payload,
                                         header.rect.width, header.rect.height,
                                         mFrameBuffer->pixelFormat.tightPixelBytes(), &layout);
            if (r.isInvalid()) {
                mAhead = Ahead::Refused;
                return RectStep::Done;
            }
            // Short of its bytes, the length so far is the least it takes.
            length += r.length;
            break;
        }
        default:
            mAhead = Ahead::Refused;
            return RectStep::Done;
        }
        // A rectangle that reaches past the walk's reach is not waited for.
        if (at + length > kRequestAheadBytes)
            return RectStep::Done;
        if (mInputBuffer.size() < at + length) {
            mRectNeed = at + length;
            return RectStep::NeedBytes;
        }
        mAheadBytes += length;
        ++mAheadRects;
    }
    // Rectangles on workers came before: none may have failed (the session
    // ends before the request then, as it does when decoding in order).
    if (const RectStep step = allDecoded(); step != RectStep::Done)
        return step;
    releaseFrameBuffer();
    mNextUpdateRequested = true;
    sendFramebufferUpdateRequest(true);
    return mFailed ? RectStep::Failed : RectStep::Done;
}

void RfbEngine::handleFramebufferUpdate()
{
    if (mMessageState == Idle) {
        if (mInputBuffer.size() < RfbMessages::kUpdateHeaderLength)
            return;
        mRectsDone = 0;
        mRectsTotal = readU16BE(mInputBuffer.data() + 2);
        mInputBuffer.consume(RfbMessages::kUpdateHeaderLength);
        mMessageState = Inside;
        mRectNeed = 0;
        mNextUpdateRequested = false;
        mAhead = Ahead::Walking;
        mAheadBytes = 0;
        mAheadRects = 0;
    }
    // Rectangles decoded here are written under one hold of the framebuffer's
    // lock per run of them; whatever may wait, emit or re-allocate lets go first.
    struct LetGo
    {
        RfbEngine *engine;
        ~LetGo() { engine->releaseFrameBuffer(); }
    } letGo{this};
    while (mRectsDone < mRectsTotal) {
        // Bytes of the current rectangle are still on their way.
        if (mInputBuffer.size() < mRectNeed)
            return;
        RfbRectHeader header;
        if (!RfbMessages::parseRectHeader(mInputBuffer.data(), mInputBuffer.size(), header).isOk()) {
            mRectNeed = RfbMessages::kRectHeaderLength;
            return;
        }
        mCurrentRect = header.rect;
        const qint32 encoding = header.encoding;
        // The server prepares and sends the next update while this one is decoded.
        RectStep step = requestAhead();
        const int bufferedBefore = mInputBuffer.size();
        if (step == RectStep::Done)
            step = handleRect(encoding);
        switch (step) {
        case RectStep::Done:
            break;
        case RectStep::NeedBytes:
        case RectStep::NeedDecoding:
        case RectStep::Failed:
            return;
        case RectStep::UpdateEnded:
            completeUpdate();
            return;
        }
        mRectNeed = 0;
        if (mAheadRects > 0) {
            // The walk ahead starts at the next rectangle now.
            --mAheadRects;
            mAheadBytes -= bufferedBefore - mInputBuffer.size();
        }
        // Pseudo-rectangles count towards the update's rectangles, as RFB defines it.
        ++mRectsDone;
        ++mRectangleCounts[countIndex(encoding)];
        // Each turn handles at least one rectangle, so a loaded machine still
        // makes progress; the rest continues on a later turn of the event loop.
        if (mRectsDone < mRectsTotal && mSlice.elapsed() >= kDecodeSliceMs) {
            scheduleCheckState();
            return;
        }
    }
    // Every rectangle of the update is written before it counts as complete.
    if (allDecoded() == RectStep::Done)
        completeUpdate();
}

RfbEngine::RectStep RfbEngine::allDecoded()
{
    if (mDecodeManager.hasPending())
        return waitForDecodingProgress();
    return failOnDecodingFailure() ? RectStep::Failed : RectStep::Done;
}

RfbEngine::RectStep RfbEngine::handleRect(qint32 encoding)
{
    if (encoding != RfbEncoding::Tight && encoding != RfbEncoding::CopyRect)
        releaseFrameBuffer();
    switch (encoding) {
    case RfbEncoding::Tight:
        return handleTightRect();
    case RfbEncoding::CopyRect:
        return handleCopyRect();
    case RfbEncoding::LastRect:
        if (const RectStep step = allDecoded(); step != RectStep::Done)
            return step;
        mInputBuffer.consume(RfbMessages::kRectHeaderLength);
        ++mRectangleCounts[countIndex(encoding)];
        return RectStep::UpdateEnded;
    case RfbEncoding::DesktopSize:
        // The framebuffer may be re-allocated: nothing may be writing it, and
        // a failure before it comes first.
        if (const RectStep step = allDecoded(); step != RectStep::Done)
            return step;
        Q_FALLTHROUGH();
    case RfbEncoding::PointerPos: {
        if (!mPseudoDecoder) {
            fail(QStringLiteral("No pseudo decoder"));
            return RectStep::Failed;
        }
        const int result = mPseudoDecoder->handle(mInputBuffer, mCurrentRect, encoding,
                                                  [this](int w, int h) { applyDesktopSize(w, h); });
        if (mFailed)
            return RectStep::Failed;
        if (result == DecoderInterface::NeedMore)
            return RectStep::NeedBytes;
        if (result != DecoderInterface::Done) {
            fail(QStringLiteral("Pseudo-rectangle refused, encoding %1").arg(encoding));
            return RectStep::Failed;
        }
        return RectStep::Done;
    }
    default:
        qWarning() << "Unsupported encoding type:" << encoding;
        qWarning() << "encoding != 7 && encoding != 1";
        failRect(encoding, mCurrentRect, QString());
        return RectStep::Failed;
    }
}

RfbEngine::RectStep RfbEngine::handleTightRect()
{
    if (mDecodeManager.workers() > 0 && mTightDecoder && mFrameBuffer
        && qint64(mCurrentRect.width) * mCurrentRect.height >= mMinParallelPixels) {
        const int pixelBytes = mFrameBuffer->pixelFormat.tightPixelBytes();
        const uchar *payload = mInputBuffer.data() + RfbMessages::kRectHeaderLength;
        const qint64 available = mInputBuffer.size() - RfbMessages::kRectHeaderLength;
        TightRectLayout layout;
        const RfbParseResult r = TightRectLayout::measure(payload, available, mCurrentRect.width,
                                                          mCurrentRect.height, pixelBytes, &layout);
        // Everything but a JPEG block that can be written (refused bytes
        // included) is the decoder's, here and in order.
        if (!r.isInvalid() && layout.kind == TightRectLayout::Kind::Jpeg && mTightDecoder->isUsable(mCurrentRect)) {
            if (r.needsMore()) {
                mRectNeed = RfbMessages::kRectHeaderLength + r.length;
                return RectStep::NeedBytes;
            }
            if (layout.dataLength > 0 && workFollows(RfbMessages::kRectHeaderLength + r.length))
                return submitJpeg(layout, payload, r.length);
        }
    }
    return decodeInOrder(RfbEncoding::Tight);
}

bool RfbEngine::workFollows(qint64 rectLength) const
{
    // The update's last rectangle: the end of the update would wait for it.
    if (mRectsDone + 1 >= mRectsTotal)
        return false;
    RfbRectHeader next;
    if (mInputBuffer.size() < rectLength + RfbMessages::kRectHeaderLength + 1
        || !RfbMessages::parseRectHeader(mInputBuffer.data() + rectLength, int(mInputBuffer.size() - rectLength), next)
                .isOk())
        return false;
    if (next.encoding != RfbEncoding::Tight || qint64(next.rect.width) * next.rect.height < mMinParallelPixels)
        return false;
    // A fill is done in no time.
    const int control = mInputBuffer.data()[rectLength + RfbMessages::kRectHeaderLength];
    return (control >> 4) != 0x8;
}

RfbEngine::RectStep RfbEngine::submitJpeg(const TightRectLayout &layout, const uchar *payload, qint64 length)
{
    if (mDecodeManager.overlapsPending(mCurrentRect) || !mDecodeManager.canTake())
        return waitForDecodingProgress();
    // The workers copy their rectangles under the lock.
    releaseFrameBuffer();
    // The control byte's stream resets keep their place among the zlib rectangles.
    if (!mTightDecoder->resetStreams(layout.resetMask())) {
        failRect(RfbEncoding::Tight, mCurrentRect, mTightDecoder->errorString());
        return RectStep::Failed;
    }
    const RfbFrameBuffer &fb = *mFrameBuffer;
    const int bpp = fb.bytesPerPixel();
    uchar *dst = fb.pixels + (qint64(mCurrentRect.y) * fb.width + mCurrentRect.x) * bpp;
    if (!mDecodeManager.submitJpeg(mCurrentRect, payload + layout.dataOffset, layout.dataLength, dst,
                                   qint64(fb.width) * bpp, fb.pixelFormat, mFrameBuffer)) {
        // No memory for the job's copy of the block: decoded here instead,
        // where the repeated resets change nothing.
        return decodeInOrder(RfbEncoding::Tight);
    }
    mInputBuffer.consume(int(RfbMessages::kRectHeaderLength + length));
    ++mParallelRectangles;
    return RectStep::Done;
}

RfbEngine::RectStep RfbEngine::handleCopyRect()
{
    constexpr int kLength = RfbMessages::kRectHeaderLength + RfbMessages::kCopyRectPayloadLength;
    if (mDecodeManager.hasPending()) {
        if (mInputBuffer.size() < kLength) {
            mRectNeed = kLength;
            return RectStep::NeedBytes;
        }
        // Its source and its target wait for whatever is written there.
        quint16 sx = 0;
        quint16 sy = 0;
        RfbMessages::parseCopyRectPayload(mInputBuffer.data() + RfbMessages::kRectHeaderLength,
                                          RfbMessages::kCopyRectPayloadLength, sx, sy);
        const RfbRect source = RfbRect::fromGeometry(sx, sy, mCurrentRect.width, mCurrentRect.height);
        if (mDecodeManager.overlapsPending(source))
            return waitForDecodingProgress();
    }
    return decodeInOrder(RfbEncoding::CopyRect);
}

RfbEngine::RectStep RfbEngine::decodeInOrder(qint32 encoding)
{
    DecoderInterface *decoder = mDecoders.decoder(encoding);
    if (!decoder) {
        fail(QStringLiteral("No decoder for encoding %1").arg(encoding));
        return RectStep::Failed;
    }
    // What is written here must not meet a rectangle a worker writes.
    if (mDecodeManager.overlapsPending(mCurrentRect))
        return waitForDecodingProgress();
    holdFrameBuffer();
    const int result = decoder->decode(mInputBuffer, mCurrentRect);
    if (result == DecoderInterface::NeedMore) {
        mRectNeed = decoder->neededBytes();
        return RectStep::NeedBytes;
    }
    if (result != DecoderInterface::Done) {
        // The inflate streams and the stream position are lost with it.
        failRect(encoding, mCurrentRect, decoder->errorString());
        return RectStep::Failed;
    }
    // Still under the lock: a refresh takes the rectangle whole.
    if (mFrameBuffer)
        mFrameBuffer->markDirtyLocked(mCurrentRect.x, mCurrentRect.y, mCurrentRect.width, mCurrentRect.height);
    return RectStep::Done;
}

RfbEngine::RectStep RfbEngine::waitForDecodingProgress()
{
    releaseFrameBuffer();
    mWaitingForDecoding = true;
    mDecodeManager.wakeOnProgress();
    return RectStep::NeedDecoding;
}

void RfbEngine::onDecodingProgress()
{
    if (!mWaitingForDecoding)
        return;
    mWaitingForDecoding = false;
    slotCheckState();
}

bool RfbEngine::failOnDecodingFailure()
{
    RfbRect rect;
    QString why;
    if (!mDecodeManager.takeFailure(&rect, &why))
        return false;
    failRect(RfbEncoding::Tight, rect, why);
    return true;
}

void RfbEngine::failRect(qint32 encoding, const RfbRect &rect, const QString &why)
{
    releaseFrameBuffer();
    // A rectangle that failed on a worker came before this one in the stream:
    // its failure is the one the session ends with, logged as it would be
    // without workers.
    mDecodeManager.waitForAll();
    RfbRect earlier;
    QString earlierWhy;
    if (mDecodeManager.takeFailure(&earlier, &earlierWhy)) {
        failRect(RfbEncoding::Tight, earlier, earlierWhy);
        return;
    }
    if (encoding != RfbEncoding::Tight && encoding != RfbEncoding::CopyRect) {
        fail(QStringLiteral("Unsupported encoding type: %1").arg(encoding));
        return;
    }
    if (encoding == RfbEncoding::Tight)
        qCWarning(lcRfbDecode, "Tight rectangle %d,%d %dx%d refused: %s", rect.x, rect.y, rect.width, rect.height,
                  qPrintable(why));
    fail(QStringLiteral("Rectangle decoding failed, encoding %1, %2x%3 at %4,%5: %6")
             .arg(encoding)
             .arg(rect.width)
             .arg(rect.height)
             .arg(rect.x)
             .arg(rect.y)
             .arg(why));
}

void RfbEngine::handleColourMapEntries()
{
    mMessageState = Inside;
    RfbColourMapEntries entries;
    const RfbParseResult r =
        RfbMessages::parseSetColourMapEntries(mInputBuffer.data(), mInputBuffer.size(), entries);
    if (!r.isOk())
        return;
    qDebug("Check me! RfbHandler::serverSetColourMapEntriesMessage");
    consumeMessage(int(r.length));
}

void RfbEngine::handleServerCutText()
{
    mMessageState = Inside;
    QByteArray utf8;
    const RfbParseResult r = RfbMessages::parseServerCutText(mInputBuffer.data(), mInputBuffer.size(), utf8);
    if (r.isInvalid()) {
        fail(QStringLiteral("ServerCutText longer than %1 bytes: %2")
                 .arg(RfbMessages::kMaxServerCutText)
                 .arg(readU32BE(mInputBuffer.data() + 4)));
        return;
    }
    if (r.needsMore())
        return;
    if (!utf8.isEmpty())
        emit signalSetClipboardText(QString::fromUtf8(utf8));
    consumeMessage(int(r.length));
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
    sendMessageToVncServer(RfbMessages::setEncodings(RfbMessages::encodingList(
        mEncodingOptions.useCopyRect, mEncodingOptions.imageCompLevel, mEncodingOptions.imageQualityLevel)));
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
    if (bytes.isEmpty() || mFailed)
        return;
    if (!mTransport) {
        qWarning("Error: unexpected call for uninitialized mXmppClient. Fn: sendMessageToVncServer");
        return;
    }
    if (bytes.size() <= kMaxPieceSize) {
        if (!mTransport->sendRfbData(bytes))
            fail(QStringLiteral("A message of %1 bytes could not be sent").arg(bytes.size()));
        return;
    }
    // After a gap the server would read the rest as other messages: the
    // transport stops at a refused piece.
    const int pieces = (bytes.size() + kMaxPieceSize - 1) / kMaxPieceSize;
    const int sent = mTransport->sendRfbPieces(bytes, kMaxPieceSize);
    if (sent < pieces)
        fail(QStringLiteral("Piece %1 of a message of %2 bytes could not be sent").arg(sent + 1).arg(bytes.size()));
}

// ------------------------------------------------------------------ time-outs

void RfbEngine::slotCheckServerTimeout()
{
    if (mFailed)
        return;
    const qint64 current = now();
    switch (mState) {
    case RfbState::Start:
    case RfbState::Handshake:
    case RfbState::Authenticate:
    case RfbState::ClientInit:
        if (mSessionBegun && current - mSessionStart > kHandshakeTimeout)
            fail(QStringLiteral("Server did not complete the handshake within %1 ms (state %2)")
                     .arg(kHandshakeTimeout)
                     .arg(stateName(mState)));
        return;
    case RfbState::StreamingRequest:
    case RfbState::Streaming:
    case RfbState::Connecting:
        break;
    }
    const qint64 elapsed = current - mLastUpdate;
    if (elapsed <= mCurrentTimeout)
        return;
    if (mCurrentTimeout < mSecondTimeout) {
        mCurrentTimeout = mSecondTimeout;
        // Without a channel the request would land where the next server
        // expects a version string: the stage only counts.
        if (mState != RfbState::Connecting)
            sendFramebufferUpdateRequest(false);
        return;
    }
    const QDateTime lastUpdate = QDateTime::currentDateTimeUtc().addMSecs(mLastUpdate - current);
    qWarning("VNC server timeout: last updated at: %s, timeout: %d ms",
             qPrintable(lastUpdate.toString(Qt::ISODateWithMs)), int(mCurrentTimeout));
    mLastUpdate = current;
    mCurrentTimeout = mFirstTimeout;
    emit signalReConnect();
}

// ------------------------------------------------------------------ re-initialisations

void RfbEngine::applyDesktopSize(int width, int height)
{
    if (width != mServerSettings.width || height != mServerSettings.height) {
        pauseDisplaying();
        mIsThereNewSize = true;
        if (!mFrameBuffer || width > mMaxFrameBufferSide || height > mMaxFrameBufferSide
            || !mFrameBuffer->reinit(width, height, mServerSettings.pixelFormat)) {
            fail(QStringLiteral("Desktop size update buffer re-allocation has failed."));
            return;
        }
        mServerSettings.width = quint16(width);
        mServerSettings.height = quint16(height);
        emit signalUpdateRfbData(mServerSettings);
        if (const auto refused = mDecoders.initAll(mServerSettings.pixelFormat, mFrameBuffer)) {
            fail(QStringLiteral("Desktop size update decoder re-initialization is failed, decoderId = %1")
                     .arg(*refused));
            return;
        }
        resumeDisplaying();
    }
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
    emit signalUpdateRfbData(mServerSettings);
    if (const auto refused = mDecoders.initAll(mServerSettings.pixelFormat, mFrameBuffer)) {
        fail(QStringLiteral("Desktop size update decoder re-initialization failed, decoderId = %1").arg(*refused));
        return;
    }
    sendSetPixelFormat();
    resumeDisplaying();
}

// ------------------------------------------------------------------ displays

void RfbEngine::resetDisplays()
{
    QMutexLocker locker(&mDisplayList.mutex());
    mDisplayList.reset();
    emit signalViewPortStateChanged();
}

bool RfbEngine::canTalkToServer() const
{
    // Not in Connecting: the channel that carried the stream is gone, and the
    // next one starts with a handshake.
    return mState == RfbState::StreamingRequest || mState == RfbState::Streaming;
}

void RfbEngine::sendEnumDisplaysRequest()
{
    if (!mExtendedProtocol.load())
        return;
    if (canTalkToServer())
        sendMessageToVncServer(RfbMessages::enumDisplaysRequest());
    else
        qDebug() << "Invalid state for send EnumDisplaysRequest command. state :" << int(mState);
}

void RfbEngine::sendSetViewPortToDisplay(quint32 mode, quint32 display)
{
    if (!mExtendedProtocol.load())
        return;
    if (canTalkToServer())
        sendMessageToVncServer(RfbMessages::setViewPortToDisplay(mode, display));
    else
        qDebug("Invalid state for sent setViewPortToDisplay command: %s (%d)", qPrintable(stateName(mState)),
               int(mState));
}

void RfbEngine::selectDisplay(int n)
{
    {
        QMutexLocker locker(&mDisplayList.mutex());
        const int size = mDisplayList.size();
        if (n >= 0 && n <= size) {
            qDebug() << "SetViewPortToDisplay: " << n << " from: " << size;
            if (n == 0) {
                sendSetViewPortToDisplay(RfbViewMode::WholeDesktop, 0);
                mDisplayList.setViewPort(RfbViewMode::WholeDesktop, 0);
            } else {
                sendSetViewPortToDisplay(RfbViewMode::OneDisplay, quint32(n));
                mDisplayList.setViewPort(RfbViewMode::OneDisplay, quint8(n));
            }
        }
    }
    emit signalViewPortStateChanged();
}

void RfbEngine::slotSetViewPortToDisplay(int displayNumber)
{
    qDebug() << "slotSetViewPortToDisplay: " << displayNumber;
    selectDisplay(displayNumber);
}

void RfbEngine::slotSwitchToNextDisplay()
{
    const RfbViewPortState viewPort = mDisplayList.viewPortState();
    const quint8 current = viewPort.currentDisplay;
    const quint8 count = viewPort.displayCount;
    if (count < 2)
        return;
    selectDisplay(current < count ? current + 1 : 0);
}

void RfbEngine::slotDesktopSizeChanged(int width, int height)
{
    qDebug() << "Desktop size updated:" << width << "x" << height;
    sendEnumDisplaysRequest();
}

void RfbEngine::slotDisableHostInput(bool disable)
{
    if (canTalkToServer())
        sendMessageToVncServer(RfbMessages::disableHostInput(disable));
    else
        qDebug() << "Invalid state for send DisableHostInputMessage command. state :" << int(mState);
}

void RfbEngine::serverDisplaysResultMessage()
{
    if (!mExtendedProtocol.load()) {
        // Not a message of the standard dialect: its length is unknown.
        qWarning("Unexpected message for current protocol");
        failUnknownMessage();
        return;
    }
    mMessageState = Inside;
    if (mInputBuffer.size() < 8)
        return;
    const quint32 count = readU32BE(mInputBuffer.data() + 4);
    if (count > RfbMessages::kMaxDisplays) {
        qWarning() << "Invalid display number:" << count;
        fail(QStringLiteral("DisplaysResult lists %1 displays, more than %2")
                 .arg(count)
                 .arg(RfbMessages::kMaxDisplays));
        return;
    }
    const int total = 8 + 8 * int(count);
    if (mInputBuffer.size() < total)
        return;
    QVector<RfbDisplayInfo> list;
    if (!RfbMessages::parseDisplaysResult(mInputBuffer.data(), total, list).isOk()) {
        fail(QStringLiteral("Malformed DisplaysResult"));
        return;
    }
    for (const RfbDisplayInfo &d : list) {
        if (d.width == 0 || d.height == 0) {
            qWarning() << "DisplaysResult ignored: display" << d.index << "has the size" << d.width << "x" << d.height;
            consumeMessage(total);
            return;
        }
    }
    {
        QMutexLocker locker(&mDisplayList.mutex());
        mDisplayList.setDisplays(QList<RfbDisplayInfo>(list.begin(), list.end()));
        for (const RfbDisplayInfo &d : list) {
            if (d.width > 24999 || d.height > 24999)
                qWarning() << "Invalid display size:" << d.width << "x" << d.height;
            else
                qDebug() << "Display found:" << d.width << "x" << d.height << " pos:" << d.x << ", " << d.y;
        }
        if (count > 0)
            qDebug() << "Displays found:" << count;
        else
            qWarning() << "Invalid display number:" << 0;
        if (count < mDisplayList.currentDisplay())
            selectDisplay(1);
    }
    emit signalViewPortStateChanged();
    emit signalDisplaysEnumerated();
    consumeMessage(total);
}

void RfbEngine::serverSetViewModeReplyMessage()
{
    if (!mExtendedProtocol.load()) {
        qWarning("Unexpected message for current protocol");
        failUnknownMessage();
        return;
    }
    mMessageState = Inside;
    qDebug("RfbHandler::serverSetViewModeReplyMessage");
    RfbViewModeReply reply;
    if (!RfbMessages::parseSetViewModeReply(mInputBuffer.data(), mInputBuffer.size(), reply).isOk())
        return;
    {
        QMutexLocker locker(&mDisplayList.mutex());
        switch (reply.viewMode) {
        case RfbViewMode::WholeDesktop:
            mDisplayList.setViewPort(RfbViewMode::WholeDesktop, 0);
            break;
        case RfbViewMode::FirstDisplay:
        case RfbViewMode::OneDisplay: {
            const quint32 display = reply.viewMode == RfbViewMode::FirstDisplay ? 1 : reply.display;
            const quint8 count = mDisplayList.displayCount();
            if (display == 0 || display > count) {
                qWarning() << "SetViewModeReply ignored: display" << display << "is not in the list of" << count;
                break;
            }
            mDisplayList.setViewPort(reply.viewMode, quint8(display));
            break;
        }
        default:
            qWarning() << "Not implemented ViewMode: " << reply.viewMode;
            break;
        }
    }
    qDebug() << "RfbHandler::serverSetViewModeReplyMessage Finished: " << reply.display << " | " << reply.value;
    emit signalViewPortStateChanged();
    consumeMessage(16);
}

} // namespace SkvViewer
