#include "signalling/ChannelReceiveQueue.h"

#include <QMutexLocker>

namespace {
// A consumer that falls behind and catches up again leaves many slices at
// once: up to this many (8 MiB) are kept to be written again, because
// writing memory used a moment ago costs a fraction of writing fresh pages.
constexpr size_t kMaxSpares = 32;
} // namespace

bool ChannelReceiveQueue::appendBytes(const char *data, int size)
{
    if (size <= 0)
        return false;
    QMutexLocker locker(&mMutex);
    while (size > 0) {
        if (mItems.empty() || mItems.back().kind != Item::Bytes || mItems.back().bytes.size() >= kSliceSize) {
            Item item;
            if (!mSpares.empty()) {
                item.bytes = std::move(mSpares.back());
                mSpares.pop_back();
            } else {
                item.bytes.reserve(kSliceSize); // keeps its capacity through resize(0)
            }
            mItems.push_back(std::move(item));
        }
        QByteArray &slice = mItems.back().bytes;
        const int take = qMin(size, kSliceSize - slice.size());
        slice.append(data, take);
        data += take;
        size -= take;
        mPending += take;
    }
    mPeak = qMax(mPeak, mPending);
    return posting();
}

bool ChannelReceiveQueue::appendEvent(Item::Kind kind, const QString &peer, const QString &label)
{
    Item item;
    item.kind = kind;
    item.peer = peer;
    item.label = label;
    QMutexLocker locker(&mMutex);
    mItems.push_back(std::move(item));
    return posting();
}

bool ChannelReceiveQueue::posting()
{
    if (mPosted)
        return false;
    mPosted = true;
    return true;
}

bool ChannelReceiveQueue::takeAll(std::vector<Item> *items)
{
    items->clear();
    QMutexLocker locker(&mMutex);
    mPosted = false;
    mPending = 0;
    items->swap(mItems);
    return !items->empty();
}

void ChannelReceiveQueue::recycle(QByteArray &&slice)
{
    // A receiver that kept the bytes shares them: those are not written again.
    if (!slice.isDetached() || slice.capacity() < kSliceSize)
        return;
    slice.resize(0);
    QMutexLocker locker(&mMutex);
    if (mSpares.size() < kMaxSpares)
        mSpares.push_back(std::move(slice));
}

qint64 ChannelReceiveQueue::pendingBytes() const
{
    QMutexLocker locker(&mMutex);
    return mPending;
}

qint64 ChannelReceiveQueue::peakPendingBytes() const
{
    QMutexLocker locker(&mMutex);
    return mPeak;
}
