#include "signalling/ChannelSendQueue.h"

#include "signalling/WebRtcPluginInterface.h"
#include "signalling/XmppAddress.h"

#include <QDebug>

#include <algorithm>

bool ChannelSendQueue::reserve(qint64 bytes)
{
    if (mRefused)
        return false;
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
    Batch batch{peer, label, std::move(messages)};
    if (mRefused || !mPlugin) {
        // Nothing follows a refused message; without the plug-in nothing goes at all.
        dropBatch(batch);
        return;
    }
    mBatches.push_back(std::move(batch));
    drain();
}

bool ChannelSendQueue::sendOrAppend(const QString &peer, const QString &label, const QByteArray &message)
{
    if (mRefused || !mPlugin)
        return false;
    if (mBatches.empty()) {
        // The caller learns of a refusal from the result, as before the queue.
        useChannel(peer, label);
        if (!mPlugin->sendData(peer, label, message))
            return false;
        track(message.size());
        return true;
    }
    Batch batch{peer, label, {message}};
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
    while (!mBatches.empty() && mTracked < kHighMark && !mRefused) {
        Batch &batch = mBatches.front();
        if (!mHaveChannel || batch.peer != mPeer || batch.label != mLabel) {
            // Another channel: its own amount decides.
            useChannel(batch.peer, batch.label);
            continue;
        }
        QByteArray message = std::move(batch.messages[batch.next]);
        ++batch.next;
        const bool done = batch.next == batch.messages.size();
        if (batch.booked)
            mQueuedBytes -= message.size();
        const QString peer = batch.peer;
        const QString label = batch.label;
        if (done)
            mBatches.pop_front();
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
    mRefused = true;
    int dropped = 0;
    for (const Batch &batch : mBatches)
        dropped += batch.messages.size() - batch.next;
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
    if (!batch.booked)
        return;
    qint64 bytes = 0;
    for (int i = batch.next; i < batch.messages.size(); ++i)
        bytes += batch.messages.at(i).size();
    mQueuedBytes -= bytes;
}

void ChannelSendQueue::channelLost(const QString &peer)
{
    const auto lost = [&](const Batch &batch) { return XmppAddress::same(batch.peer, peer); };
    int dropped = 0;
    for (const Batch &batch : mBatches) {
        if (lost(batch)) {
            dropped += batch.messages.size() - batch.next;
            dropBatch(batch);
        }
    }
    mBatches.erase(std::remove_if(mBatches.begin(), mBatches.end(), lost), mBatches.end());
    if (dropped > 0)
        qDebug("Data channel lost with %d messages waiting to be sent", dropped);
    if (mHaveChannel && XmppAddress::same(peer, mPeer))
        mTracked = 0;
}

void ChannelSendQueue::clear()
{
    for (const Batch &batch : mBatches)
        dropBatch(batch);
    mBatches.clear();
}
