#include "rfb/RfbEngine.h"

#include "rfb/PseudoDecoder.h"
#include "rfb/RfbEncoding.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbMessages.h"
#include "rfb/RfbTransport.h"
#include "rfb/RfbWire.h"

#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QTimer>

#include <chrono>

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

constexpr qint64 kOneDay = 24 * 60 * 60 * 1000;

} // namespace

RfbEngine::RfbEngine(RfbFrameBuffer *frameBuffer, QObject *parent)
    : QObject(parent)
    , mFrameBuffer(frameBuffer)
    , mClock(steadyMilliseconds)
{
    RfbServerSettings::registerMetaType();
    qRegisterMetaType<SkvViewer::ConnectionState>("SkvViewer::ConnectionState");
    connect(this, &RfbEngine::signalCheckState, this, &RfbEngine::slotCheckState);
    connect(this, &RfbEngine::signalDesktopSizeChanged, this, &RfbEngine::slotDesktopSizeChanged,
            Qt::QueuedConnection);
    qDebug("RfbState => %s (%d)", qPrintable(stateName(mState)), int(mState));
    resetDisplays();
}

RfbEngine::~RfbEngine()
{
    // The decoders release the framebuffer's pixel memory.
    mDecoders.clear();
    mPseudoDecoder.reset();
}

void RfbEngine::setTransport(RfbTransport *transport)
{
    mTransport = transport;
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
    // The time-out's first stage comes at the next tick, and its second the tick after.
    mLastUpdate = now() - kOneDay;
    mCurrentTimeout = mFirstTimeout;
    mSessionBegun = false;
    // A message cut off by the loss would sit in front of the new ProtocolVersion.
    mInputBuffer.clear();
    mMessageState = Idle;
    setState(RfbState::Connecting);
}

void RfbEngine::resetSession()
{
    mDecoders.clear();
    mPseudoDecoder.reset();
    mInputBuffer.clear();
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
    mRectangleCounts.clear();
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
    if (mFailed) {
        // The stream cannot be resynchronised; the reconnection starts afresh.
        return;
    }
    if (!mSessionBegun)
        beginSession();
    if (qint64(mInputBuffer.size()) + data.size() > kMaxBufferedBytes) {
        fail(QStringLiteral("More than %1 bytes of server data are waiting for the rest of a message")
                 .arg(kMaxBufferedBytes));
        return;
    }
    mInputBuffer.append(data);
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
        handleServerMessage();
        break;
    }
}

void RfbEngine::scheduleCheckState()
{
    if (mCheckScheduled)
        return;
    mCheckScheduled = true;
    QTimer::singleShot(0, this, [this] {
        mCheckScheduled = false;
        emit signalCheckState();
    });
}

bool RfbEngine::waitFor(qint64 needed, const char *what)
{
    qDebug() << "size expected:" << needed << ", received:" << mInputBuffer.size() << what;
    return mInputBuffer.size() >= needed;
}

void RfbEngine::fail(const QString &text)
{
    qCritical("%s", qPrintable(text));
    mFailed = true;
    mFailureText = text;
    mInputBuffer.clear();
    mMessageState = Idle;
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
    mDecoders.clear();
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
    mDecoders.clear();
    mDecoders.createDecoders();
    if (const auto refused = mDecoders.initAll(mServerSettings.pixelFormat, mFrameBuffer)) {
        fail(QStringLiteral("Decoder initialization failed, decoderId = %1").arg(*refused));
        return;
    }
    mPseudoDecoder = std::make_unique<PseudoDecoder>(mFrameBuffer);
    slotUpdateEncoderOptions();
    sendSetPixelFormat();
    sendFramebufferUpdateRequest(true);
    sendEnumDisplaysRequest();
    mLastUpdate = now();
    mCurrentTimeout = mFirstTimeout;
    mMessageState = Idle;
    if (!mInputBuffer.isEmpty())
        scheduleCheckState();
}

// ------------------------------------------------------------------ streaming

void RfbEngine::handleServerMessage()
{
    if (mInputBuffer.isEmpty())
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
    scheduleCheckState();
}

void RfbEngine::completeUpdate()
{
    mMessageState = Idle;
    ++mCompletedUpdates;
    sendFramebufferUpdateRequest(true);
    if (mFailed)
        return;
    emit signalUpdateCompleted(mCompletedUpdates);
    if (!mInputBuffer.isEmpty())
        scheduleCheckState();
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
    }
    QElapsedTimer slice;
    slice.start();
    while (mRectsDone < mRectsTotal) {
        if (slice.elapsed() >= kDecodeSliceMs) {
            // The rest of the update continues on a later turn of the event loop.
            scheduleCheckState();
            return;
        }
        RfbRectHeader header;
        if (!RfbMessages::parseRectHeader(mInputBuffer.data(), mInputBuffer.size(), header).isOk())
            return; // the rest of the header is on its way
        mCurrentRect = header.rect;
        const qint32 encoding = header.encoding;
        switch (encoding) {
        case RfbEncoding::Tight:
        case RfbEncoding::CopyRect: {
            DecoderInterface *decoder = mDecoders.decoder(encoding);
            if (!decoder) {
                fail(QStringLiteral("No decoder for encoding %1").arg(encoding));
                return;
            }
            const int result = decoder->decode(mInputBuffer, mCurrentRect);
            if (result == DecoderInterface::NeedMore)
                return;
            if (result != DecoderInterface::Done) {
                // The inflate streams and the stream position are lost with it.
                fail(QStringLiteral("Rectangle decoding failed, encoding %1, %2x%3 at %4,%5: %6")
                         .arg(encoding)
                         .arg(mCurrentRect.width)
                         .arg(mCurrentRect.height)
                         .arg(mCurrentRect.x)
                         .arg(mCurrentRect.y)
                         .arg(decoder->errorString()));
                return;
            }
            // After the decoder has written and let go of the lock: a refresh
            // in between takes the rectangle on its next tick.
            mFrameBuffer->markDirty(mCurrentRect.x, mCurrentRect.y, mCurrentRect.width, mCurrentRect.height);
            break;
        }
        case RfbEncoding::LastRect:
            mInputBuffer.consume(RfbMessages::kRectHeaderLength);
            ++mRectangleCounts[encoding];
            completeUpdate();
            return;
        case RfbEncoding::PointerPos:
        case RfbEncoding::DesktopSize: {
            if (!mPseudoDecoder) {
                fail(QStringLiteral("No pseudo decoder"));
                return;
            }
            const int result = mPseudoDecoder->handle(mInputBuffer, mCurrentRect, encoding,
                                                      [this](int w, int h) { applyDesktopSize(w, h); });
            if (mFailed)
                return;
            if (result == DecoderInterface::NeedMore)
                return;
            if (result != DecoderInterface::Done) {
                fail(QStringLiteral("Pseudo-rectangle refused, encoding %1").arg(encoding));
                return;
            }
            break;
        }
        default:
            qWarning() << "Unsupported encoding type:" << encoding;
            qWarning() << "encoding != 7 && encoding != 1";
            fail(QStringLiteral("Unsupported encoding type: %1").arg(encoding));
            return;
        }
        // Pseudo-rectangles count towards the update's rectangles, as RFB defines it.
        ++mRectsDone;
        ++mRectangleCounts[encoding];
    }
    completeUpdate();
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

void RfbEngine::sendFramebufferUpdateRequest(bool incremental)
{
    bool inc = incremental && !mIsThereNewSize;
    if (mIsThereNewSize) {
        mIsThereNewSize = false;
        qDebug("mIsThereNewSize == true");
    }
    if (mPixelFormatPending) {
        mPixelFormatPending = false;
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
    // Re-allocating the framebuffer blanks the view for a moment: only for a real change.
    if (format == mServerSettings.pixelFormat)
        return;
    mServerSettings.pixelFormat = format;
    // Before streaming the framebuffer is set up with this format anyway.
    if (mState == RfbState::Streaming || mState == RfbState::StreamingRequest)
        mPixelFormatPending = true;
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
    for (int offset = 0; offset < bytes.size(); offset += kMaxPieceSize) {
        // After a gap the server would read the rest as other messages.
        if (!mTransport->sendRfbPiece(bytes.mid(offset, kMaxPieceSize))) {
            fail(QStringLiteral("Piece %1 of a message of %2 bytes could not be sent")
                     .arg(offset / kMaxPieceSize + 1)
                     .arg(bytes.size()));
            return;
        }
    }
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
