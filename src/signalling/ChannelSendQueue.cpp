/*
 * Holds the outgoing data-channel messages in a deque of batches and hands them to the plug-in
 * while the tracked buffered amount stays under kHighMark. append, appendPieces and sendOrAppend
 * push batches and call drain, which takes messages from the front batch, adds each one's size to
 * the tracked amount, and stops at the mark until bufferedAmountChanged reads the real amount and
 * drains again. Bytes booked with reserve from any thread are counted in mQueuedBytes; drain gives
 * them back as booked messages leave, and dropBatch gives them back for dropped ones. A refused
 * send sets mRefused, drops everything waiting and calls the refusal handler once.
 */
#include "signalling/ChannelSendQueue.h"

#include "signalling/ChannelCodec.h"
#include "signalling/PacketHeader.h"
#include "signalling/WebRtcPluginInterface.h"
#include "signalling/XmppAddress.h"

#include <QDebug>

#include <algorithm>

bool ChannelSendQueue::reserve(qint64 bytes)
{
    if (mRefused)
        return false;
    // fetch_add returns the old total, so booking first and checking after keeps two threads from
    // both passing on the same old total; for example, 60 MiB queued plus 8 MiB asked gives 68
    // MiB, over the 64 MiB limit, so the 8 MiB is subtracted again.
    if (mQueuedBytes.fetch_add(bytes) + bytes > kMaxQueuedBytes) {
        mQueuedBytes -= bytes;
        qWarning("Data channel: %lld bytes wait to be sent already, %lld more refused", qint64(mQueuedBytes.load()),
                 bytes);
        return false;
    }
    return true;
}

void ChannelSendQueue::append(const QString &peer, const QString &label, QVector<QByteArray> messages)
{
    Batch batch;
    batch.peer = peer;
    batch.label = label;
    batch.messages = std::move(messages);
    if (mRefused || !mPlugin) {
        // Nothing follows a refused message; without the plug-in nothing goes at all.
        dropBatch(batch);
        return;
    }
    mBatches.push_back(std::move(batch));
    drain();
}

void ChannelSendQueue::appendPieces(const QString &peer, const QString &label, const QByteArray &message,
                                    int pieceSize, ProtocolVersion protocol)
{
    Batch batch;
    batch.peer = peer;
    batch.label = label;
    batch.whole = message; // shared, not copied
    // Clamped to at least 1, so this batch always takes the piece path in done, waitingMessages,
    // waitingBytes and takeMessage, which test pieceSize > 0.
    batch.pieceSize = qMax(pieceSize, 1);
    batch.protocol = protocol;
    if (mRefused || !mPlugin) {
        dropBatch(batch);
        return;
    }
    mBatches.push_back(std::move(batch));
    drain();
}

int ChannelSendQueue::Batch::waitingMessages() const
{
    if (pieceSize > 0)
        return int((qint64(whole.size()) - offset + pieceSize - 1) / pieceSize);
    return messages.size() - next;
}

qint64 ChannelSendQueue::Batch::waitingBytes() const
{
    if (pieceSize > 0) {
        // Under protocol 1 each piece gains a packet header, so the bytes still to leave include
        // one header per waiting piece; raw pieces add nothing.
        const qint64 overhead = protocol == kProtocolPackets ? wuqchannel::PacketHeader::Size : 0;
        return whole.size() - offset + waitingMessages() * overhead;
    }
    qint64 bytes = 0;
    for (int i = next; i < messages.size(); ++i)
        bytes += messages.at(i).size();
    return bytes;
}

QByteArray &ChannelSendQueue::pieceBuffer()
{
    // The plug-in lets go of its messages in the order it got them: when the
    // oldest buffer is still held, so are the others.
    if (mPieceBuffers.empty() || !mPieceBuffers.front().isDetached()) {
        if (mPieceBuffers.size() >= kMaxPieceBuffers) {
            // Resetting the spare buffer makes the encoder write into fresh memory instead of into
            // bytes the plug-in may still hold.
            mLoosePiece = QByteArray();
            return mLoosePiece;
        }
        mPieceBuffers.emplace_front();
    }
    // Rotating front to back keeps the front as the oldest buffer handed out, which is the one
    // checked for reuse next time.
    mPieceBuffers.push_back(std::move(mPieceBuffers.front()));
    mPieceBuffers.pop_front();
    return mPieceBuffers.back();
}

QByteArray ChannelSendQueue::takeMessage(Batch &batch)
{
    if (batch.pieceSize <= 0)
        return std::move(batch.messages[batch.next++]);
    const int size = qMin(batch.pieceSize, batch.whole.size() - batch.offset);
    QByteArray &buffer = pieceBuffer();
    wuqchannel::ChannelCodec::encodeRfbPiece(batch.protocol, batch.whole.constData() + batch.offset, size, &buffer);
    batch.offset += size;
    // Returned by value, this copy and the plug-in's share the ring buffer, so it does not count
    // as detached until both have let go.
    return buffer; // shared with the ring
}

bool ChannelSendQueue::sendOrAppend(const QString &peer, const QString &label, const QByteArray &message)
{
    if (mRefused || !mPlugin)
        return false;
    // Sending directly is allowed only when nothing waits; otherwise this message would overtake
    // queued ones.
    if (mBatches.empty()) {
        // The caller learns of a refusal from the result, as before the queue.
        useChannel(peer, label);
        if (!mPlugin->sendData(peer, label, message))
            return false;
        track(message.size());
        return true;
    }
    Batch batch;
    batch.peer = peer;
    batch.label = label;
    batch.messages = {message};
    // Not booked through reserve, so drain and dropBatch leave mQueuedBytes alone for it.
    batch.booked = false;
    mBatches.push_back(std::move(batch));
    return true;
}

void ChannelSendQueue::bufferedAmountChanged()
{
    readAmount();
    drain();
}

void ChannelSendQueue::readAmount()
{
    if (mPlugin && mHaveChannel)
        mTracked = mPlugin->bufferedAmount(mPeer, mLabel);
}

void ChannelSendQueue::useChannel(const QString &peer, const QString &label)
{
    if (mHaveChannel && peer == mPeer && label == mLabel)
        return;
    mHaveChannel = true;
    mPeer = peer;
    mLabel = label;
    readAmount();
}

void ChannelSendQueue::track(int bytes)
{
    mTracked += quint64(bytes);
    if (mTracked > mPeak.load())
        mPeak = mTracked;
}

void ChannelSendQueue::drain()
{
    // A plug-in may report its buffer from inside sendData: the loop below
    // then simply goes on with the amount it read.
    if (mDraining)
        return;
    mDraining = true;
    // The check comes before each send, so the last message may push the tracked amount past
    // kHighMark by up to its own size.
    while (!mBatches.empty() && mTracked < kHighMark && !mRefused) {
        Batch &batch = mBatches.front();
        // When the channel changes, useChannel reads the new channel's amount and the loop tests
        // the mark again before sending.
        if (!mHaveChannel || batch.peer != mPeer || batch.label != mLabel) {
            // Another channel: its own amount decides.
            useChannel(batch.peer, batch.label);
            continue;
        }
        const QByteArray message = takeMessage(batch);
        const bool done = batch.done();
        if (batch.booked)
            mQueuedBytes -= message.size();
        // Peer and label are copied because pop_front destroys the batch the reference points to.
        const QString peer = batch.peer;
        const QString label = batch.label;
        if (done)
            mBatches.pop_front();
        // On refusal, refuse has already emptied mBatches, so the loop cannot go on.
        if (!sendOne(peer, label, message))
            break;
    }
    mDraining = false;
}

bool ChannelSendQueue::sendOne(const QString &peer, const QString &label, const QByteArray &message)
{
    if (!mPlugin->sendData(peer, label, message)) {
        refuse(peer, label, message);
        return false;
    }
    track(message.size());
    return true;
}

void ChannelSendQueue::refuse(const QString &peer, const QString &label, const QByteArray &message)
{
    // Set before the batches are cleared so that reserve calls on other threads start failing at
    // once.
    mRefused = true;
    int dropped = 0;
    // Counted before clear empties the deque; the refused message itself has already been taken
    // out and is not included.
    for (const Batch &batch : mBatches)
        dropped += batch.waitingMessages();
    clear();
    const QString text = QStringLiteral("the data channel refused a message of %1 bytes; %2 waiting messages dropped")
                             .arg(message.size())
                             .arg(dropped);
    qWarning("Data channel: %s", qPrintable(text));
    if (mOnRefused)
        mOnRefused(peer, label, text);
}

void ChannelSendQueue::dropBatch(const Batch &batch)
{
    if (batch.booked)
        mQueuedBytes -= batch.waitingBytes();
}

void ChannelSendQueue::channelLost(const QString &peer)
{
    // Peers are matched with XmppAddress::same rather than plain string equality.
    const auto lost = [&](const Batch &batch) { return XmppAddress::same(batch.peer, peer); };
    int dropped = 0;
    for (const Batch &batch : mBatches) {
        if (lost(batch)) {
            // Bookings are given back before erase removes the batches.
            dropped += batch.waitingMessages();
            dropBatch(batch);
        }
    }
    mBatches.erase(std::remove_if(mBatches.begin(), mBatches.end(), lost), mBatches.end());
    if (dropped > 0)
        qDebug("Data channel lost with %d messages waiting to be sent", dropped);
    // The tracked amount belonged to the lost channel, so it starts again from zero.
    if (mHaveChannel && XmppAddress::same(peer, mPeer))
        mTracked = 0;
}

void ChannelSendQueue::clear()
{
    for (const Batch &batch : mBatches)
        dropBatch(batch);
    mBatches.clear();
}
