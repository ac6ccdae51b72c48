#include "rfb/RfbUpdateDecoder.h"

#include "rfb/PseudoDecoder.h"
#include "rfb/RfbDecodeLog.h"
#include "rfb/RfbEncodingTable.h"
#include "rfb/RfbFrameBuffer.h"
#include "rfb/RfbInputBuffer.h"
#include "rfb/RfbMessages.h"

#include <QDebug>

#include <algorithm>

namespace SkvViewer {

namespace {
constexpr int kHeader = RfbMessages::kRectHeaderLength;

using Pseudo = RfbEncodingTable::Pseudo;

qint64 area(const RfbRect &rect)
{
    return qint64(rect.width) * rect.height;
}

// The second warning on an unsupported encoding: the encodings that have a decoder.
const QByteArray &decodedEncodings()
{
    static const QByteArray text = [] {
        QByteArray out;
        for (const RfbEncodingTable::Row &row : RfbEncodingTable::rows()) {
            if (row.kind != RfbEncodingTable::Kind::Pixel)
                continue;
            if (!out.isEmpty())
                out += " && ";
            out += "encoding != " + QByteArray::number(row.encoding);
        }
        return out;
    }();
    return text;
}
} // namespace

RfbUpdateDecoder::RfbUpdateDecoder(Host &host, RfbFrameBuffer *frameBuffer, RfbInputBuffer &input,
                                   const QElapsedTimer &slice, std::function<void()> wake)
    : mHost(host)
    , mFrameBuffer(frameBuffer)
    , mInput(input)
    , mSlice(slice)
    , mDecoders(frameBuffer)
    , mManager(std::move(wake))
{
    mManager.setWorkers(RfbDecodeManager::defaultWorkers());
}

RfbUpdateDecoder::~RfbUpdateDecoder()
{
    // Dropping the decoders releases the framebuffer's pixel memory: not while a worker writes it.
    settle();
    mDecoders.clear();
}

// ------------------------------------------------------------------ life

std::optional<qint32> RfbUpdateDecoder::startStream(const RfbPixelFormat &format)
{
    settle();
    mDecoders.clear();
    mDecoders.createDecoders();
    if (const auto refused = mDecoders.initAll(format))
        return refused;
    abandon();
    return std::nullopt;
}

std::optional<qint32> RfbUpdateDecoder::reinitDecoders(const RfbPixelFormat &format)
{
    return mDecoders.initAll(format);
}

void RfbUpdateDecoder::dropDecoders()
{
    settle();
    mDecoders.clear();
}

void RfbUpdateDecoder::settle()
{
    // Workers copy their rectangles under the lock.
    releaseFrameBuffer();
    mManager.waitForAll();
    mManager.discardFailures();
    mWaitingForDecoding = false;
}

void RfbUpdateDecoder::abandon()
{
    mInUpdate = false;
    mRectNeed = 0;
}

void RfbUpdateDecoder::resetCounters()
{
    mCompletedUpdates = 0;
    mRectangleCounts.clear();
    mParallelRectangles = 0;
}

void RfbUpdateDecoder::count(qint32 encoding)
{
    for (auto &entry : mRectangleCounts) {
        if (entry.first == encoding) {
            ++entry.second;
            return;
        }
    }
    mRectangleCounts.emplace_back(encoding, 1);
}

quint64 RfbUpdateDecoder::rectangleCount(qint32 encoding) const
{
    for (const auto &entry : mRectangleCounts) {
        if (entry.first == encoding)
            return entry.second;
    }
    return 0;
}

void RfbUpdateDecoder::holdFrameBuffer()
{
    if (!mFrameLockHeld && mFrameBuffer) {
        mFrameBuffer->lock.lock();
        mFrameLockHeld = true;
    }
}

void RfbUpdateDecoder::releaseFrameBuffer()
{
    if (mFrameLockHeld) {
        mFrameLockHeld = false;
        mFrameBuffer->lock.unlock();
    }
}

// ------------------------------------------------------------------ the update

bool RfbUpdateDecoder::handle()
{
    if (!mInUpdate) {
        quint16 rects = 0;
        const RfbParseResult r = RfbMessages::parseFramebufferUpdateHeader(mInput.data(), mInput.size(), rects);
        if (!r.isOk())
            return false;
        mRectsDone = 0;
        mRectsTotal = rects;
        mInput.consume(int(r.length));
        mInUpdate = true;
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
        RfbUpdateDecoder *updates;
        ~LetGo() { updates->releaseFrameBuffer(); }
    } letGo{ this };
    while (mRectsDone < mRectsTotal) {
        // Bytes of the current rectangle are still on their way.
        if (mInput.size() < mRectNeed)
            return false;
        RfbRectHeader header;
        if (!RfbMessages::parseRectHeader(mInput.data(), mInput.size(), header).isOk()) {
            mRectNeed = kHeader;
            return false;
        }
        mCurrentRect = header.rect;
        const qint32 encoding = header.encoding;
        // The server prepares and sends the next update while this one is decoded.
        RectStep step = requestAhead();
        const int bufferedBefore = mInput.size();
        if (step == RectStep::Done)
            step = handleRect(encoding);
        switch (step) {
        case RectStep::Done:
            break;
        case RectStep::NeedBytes:
        case RectStep::NeedDecoding:
        case RectStep::Failed:
            return false;
        case RectStep::UpdateEnded:
            return completeUpdate();
        }
        mRectNeed = 0;
        if (mAheadRects > 0) {
            // The walk ahead starts at the next rectangle now.
            --mAheadRects;
            mAheadBytes -= bufferedBefore - mInput.size();
        }
        // Pseudo-rectangles count towards the update's rectangles, as RFB defines it.
        ++mRectsDone;
        count(encoding);
        // Each turn handles at least one rectangle, so a loaded machine still
        // makes progress; the rest continues on a later turn of the event loop.
        if (mRectsDone < mRectsTotal && mSlice.elapsed() >= kDecodeSliceMs) {
            mHost.scheduleRun();
            return false;
        }
    }
    // Every rectangle of the update is written before it counts as complete.
    return allDecoded() == RectStep::Done && completeUpdate();
}

bool RfbUpdateDecoder::completeUpdate()
{
    // The request may re-allocate the framebuffer and the signals may wait for its reader.
    releaseFrameBuffer();
    abandon();
    ++mCompletedUpdates;
    const bool requested = mNextUpdateRequested;
    mNextUpdateRequested = false;
    // Every rectangle is written and the next update is not asked for yet:
    // the one point where a pixel-format change may re-allocate.
    if (!requested)
        mHost.requestUpdate(true, true);
    if (mHost.streamFailed())
        return false;
    mHost.updateCompleted(mCompletedUpdates);
    return true;
}

RfbUpdateDecoder::RectStep RfbUpdateDecoder::requestAhead()
{
    // A pixel-format change re-allocates the framebuffer with the request:
    // only once the whole update is written.
    if (mNextUpdateRequested || mHost.pixelFormatPending() || mAhead == Ahead::Refused)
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
        if (at + kHeader > kRequestAheadBytes)
            return RectStep::Done;
        if (mInput.size() < at + kHeader) {
            mRectNeed = at + kHeader;
            return RectStep::NeedBytes;
        }
        RfbRectHeader header;
        RfbMessages::parseRectHeader(mInput.data() + at, int(mInput.size() - at), header);
        qint64 length = kHeader;
        if (const Entry *entry = mDecoders.find(header.encoding)) {
            const qint64 payload = at + kHeader;
            const RfbParseResult r = mDecoders.accepts(*entry, header.rect)
                ? entry->decoder->measure(mInput.data() + payload, mInput.size() - payload, header.rect)
                : RfbParseResult::invalid("Rectangle outside the framebuffer");
            if (r.isInvalid()) {
                mAhead = Ahead::Refused;
                return RectStep::Done;
            }
            // Short of its bytes, the length so far is the least it takes.
            length += r.length;
        } else {
            const RfbEncodingTable::Row *row = RfbEncodingTable::find(header.encoding);
            if (!row || row->kind != RfbEncodingTable::Kind::Pseudo) {
                mAhead = Ahead::Refused;
                return RectStep::Done;
            }
            if (row->pseudo == Pseudo::EndsUpdate) {
                mAhead = Ahead::End;
                continue;
            }
            // The framebuffer is re-allocated there, and the request after it
            // asks for the whole screen: the walk goes on once it is handled.
            if (row->pseudo == Pseudo::ResizesDesktop)
                return RectStep::Done;
        }
        // A rectangle that reaches past the walk's reach is not waited for.
        if (at + length > kRequestAheadBytes)
            return RectStep::Done;
        if (mInput.size() < at + length) {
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
    mHost.requestUpdate(true, false);
    return mHost.streamFailed() ? RectStep::Failed : RectStep::Done;
}

// ------------------------------------------------------------------ one rectangle

RfbUpdateDecoder::RectStep RfbUpdateDecoder::handleRect(qint32 encoding)
{
    if (const Entry *entry = mDecoders.find(encoding))
        return decodeRect(*entry);
    releaseFrameBuffer();
    return handlePseudoRect(encoding);
}

RfbUpdateDecoder::RectStep RfbUpdateDecoder::handlePseudoRect(qint32 encoding)
{
    const RfbEncodingTable::Row *row = RfbEncodingTable::find(encoding);
    if (!row || row->kind != RfbEncodingTable::Kind::Pseudo) {
        qWarning() << "Unsupported encoding type:" << encoding;
        qWarning() << decodedEncodings().constData();
        failRect(encoding, mCurrentRect, QString());
        return RectStep::Failed;
    }
    // The framebuffer may be re-allocated, or the update ends: nothing may
    // be writing it, and a failure before it comes first.
    if (row->pseudo != Pseudo::Skipped) {
        if (const RectStep step = allDecoded(); step != RectStep::Done)
            return step;
    }
    const int result = PseudoDecoder::handle(mInput, mCurrentRect, encoding,
                                             [this](int w, int h) { mHost.applyDesktopSize(w, h); });
    if (mHost.streamFailed())
        return RectStep::Failed;
    if (result == DecoderInterface::NeedMore)
        return RectStep::NeedBytes;
    if (row->pseudo == Pseudo::EndsUpdate) {
        count(encoding);
        return RectStep::UpdateEnded;
    }
    return RectStep::Done;
}

RfbUpdateDecoder::RectStep RfbUpdateDecoder::decodeRect(const Entry &entry)
{
    DecoderInterface *decoder = entry.decoder.get();
    const uchar *payload = mInput.data() + kHeader;
    const qint64 available = mInput.size() - kHeader;
    // Aside only what lies inside the framebuffer: a worker writes the rectangle as it is.
    if (mManager.workers() > 0 && area(mCurrentRect) >= mMinParallelPixels && mDecoders.inside(mCurrentRect)) {
        const DecoderInterface::AsidePlan plan = decoder->planAside(payload, available, mCurrentRect);
        if (plan.kind == DecoderInterface::AsidePlan::NeedMore) {
            mRectNeed = kHeader + plan.length;
            return RectStep::NeedBytes;
        }
        if (plan.kind == DecoderInterface::AsidePlan::Aside && plan.blockLength > 0
            && workFollows(kHeader + plan.length))
            return decodeAside(entry, plan);
    }
    if (mManager.hasPending()) {
        // What it reads waits for whatever is written there.
        RfbRect read;
        const RfbParseResult r = decoder->readArea(payload, available, mCurrentRect, &read);
        if (r.needsMore()) {
            mRectNeed = kHeader + r.length;
            return RectStep::NeedBytes;
        }
        if (!read.isEmpty() && mManager.overlapsPending(read))
            return waitForDecodingProgress();
    }
    return decodeInOrder(entry);
}

bool RfbUpdateDecoder::workFollows(qint64 rectLength) const
{
    // The update's last rectangle: the end of the update would wait for it.
    if (mRectsDone + 1 >= mRectsTotal)
        return false;
    RfbRectHeader next;
    if (mInput.size() < rectLength + kHeader + 1
        || !RfbMessages::parseRectHeader(mInput.data() + rectLength, int(mInput.size() - rectLength), next).isOk())
        return false;
    const Entry *entry = mDecoders.find(next.encoding);
    if (!entry || area(next.rect) < mMinParallelPixels)
        return false;
    const qint64 payload = rectLength + kHeader;
    return entry->decoder->hasWorkOfItsOwn(mInput.data() + payload, mInput.size() - payload, next.rect);
}

RfbUpdateDecoder::RectStep RfbUpdateDecoder::decodeAside(const Entry &entry, const DecoderInterface::AsidePlan &plan)
{
    DecoderInterface *decoder = entry.decoder.get();
    const qint32 encoding = entry.row->encoding;
    if (mManager.overlapsPending(mCurrentRect) || !mManager.canTake())
        return waitForDecodingProgress();
    // The workers copy their rectangles under the lock.
    releaseFrameBuffer();
    if (!decoder->prepareAside(plan)) {
        failRect(encoding, mCurrentRect, decoder->errorString());
        return RectStep::Failed;
    }
    const RfbFrameBuffer &fb = *mFrameBuffer;
    const int bpp = fb.bytesPerPixel();
    RfbDecodeManager::Block block;
    block.decoder = decoder->asideDecoderFactory();
    block.tag = encoding;
    block.rect = mCurrentRect;
    block.data = mInput.data() + kHeader + plan.blockOffset;
    block.size = plan.blockLength;
    block.dst = fb.pixels + (qint64(mCurrentRect.y) * fb.width + mCurrentRect.x) * bpp;
    block.stride = qint64(fb.width) * bpp;
    block.format = fb.pixelFormat;
    block.frameBuffer = mFrameBuffer;
    if (!mManager.submit(block)) {
        // No memory for the job's copy of the block: decoded here instead,
        // where what prepareAside did is done again to no effect.
        return decodeInOrder(entry);
    }
    mInput.consume(int(kHeader + plan.length));
    ++mParallelRectangles;
    return RectStep::Done;
}

RfbUpdateDecoder::RectStep RfbUpdateDecoder::decodeInOrder(const Entry &entry)
{
    // What is written here must not meet a rectangle a worker writes.
    if (mManager.overlapsPending(mCurrentRect))
        return waitForDecodingProgress();
    holdFrameBuffer();
    const int result = mDecoders.decode(entry, mInput, mCurrentRect);
    if (result == DecoderInterface::NeedMore) {
        mRectNeed = entry.decoder->neededBytes();
        return RectStep::NeedBytes;
    }
    if (result != DecoderInterface::Done) {
        // The decoder's own state (Tight's inflate streams) and the stream position are lost with it.
        failRect(entry.row->encoding, mCurrentRect, mDecoders.errorString());
        return RectStep::Failed;
    }
    // Still under the lock: a refresh takes the rectangle whole. Only what
    // changed: the same pixels again leave the view nothing to look at.
    if (mFrameBuffer) {
        const RfbRect changed = entry.decoder->changedArea(mCurrentRect);
        mFrameBuffer->markDirtyLocked(changed.x, changed.y, changed.width, changed.height);
    }
    return RectStep::Done;
}

// ------------------------------------------------------------------ workers

RfbUpdateDecoder::RectStep RfbUpdateDecoder::allDecoded()
{
    if (mManager.hasPending())
        return waitForDecodingProgress();
    return failOnDecodingFailure() ? RectStep::Failed : RectStep::Done;
}

RfbUpdateDecoder::RectStep RfbUpdateDecoder::waitForDecodingProgress()
{
    releaseFrameBuffer();
    mWaitingForDecoding = true;
    mManager.wakeOnProgress();
    return RectStep::NeedDecoding;
}

bool RfbUpdateDecoder::decodingProgressed()
{
    if (!mWaitingForDecoding)
        return false;
    mWaitingForDecoding = false;
    return true;
}

bool RfbUpdateDecoder::failOnDecodingFailure()
{
    qint32 encoding = 0;
    RfbRect rect;
    QString why;
    if (!mManager.takeFailure(&encoding, &rect, &why))
        return false;
    failRect(encoding, rect, why);
    return true;
}

void RfbUpdateDecoder::failRect(qint32 encoding, const RfbRect &rect, const QString &why)
{
    releaseFrameBuffer();
    // A rectangle that failed on a worker came before this one in the stream:
    // its failure is the one the session ends with, logged as it would be
    // without workers.
    mManager.waitForAll();
    if (failOnDecodingFailure())
        return;
    const RfbEncodingTable::Row *row = RfbEncodingTable::find(encoding);
    if (!row || row->kind != RfbEncodingTable::Kind::Pixel) {
        mHost.failStream(QStringLiteral("Unsupported encoding type: %1").arg(encoding));
        return;
    }
    qCWarning(lcRfbDecode, "%s rectangle %d,%d %dx%d refused: %s", row->name, rect.x, rect.y, rect.width, rect.height,
              qPrintable(why));
    mHost.failStream(QStringLiteral("Rectangle decoding failed, encoding %1, %2x%3 at %4,%5: %6")
                         .arg(encoding)
                         .arg(rect.width)
                         .arg(rect.height)
                         .arg(rect.x)
                         .arg(rect.y)
                         .arg(why));
}

} // namespace SkvViewer
