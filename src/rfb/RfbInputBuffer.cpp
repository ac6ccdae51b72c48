#include "rfb/RfbInputBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace SkvViewer {

namespace {
// The first block: a few reads of a socket.
constexpr qint64 kInitialCapacity = 256 * 1024;
// A block is oversized above this many times the bytes that waited in it,
// and shrinks after this many such runs in a row (a steady stream of large
// updates keeps its block).
constexpr qint64 kOversize = 8;
constexpr int kSmallRunsBeforeShrinking = 16;
} // namespace

char *RfbInputBuffer::reserve(int size)
{
    if (size < 0)
        return nullptr;
    if (mCapacity - mEnd >= size)
        return mStorage.get() + mEnd;
    const qint64 unread = mEnd - mBegin;
    // Moving the unread bytes costs at most as much as the bytes that fill the
    // space it frees, as long as they take at most half of the block.
    if (unread + size <= mCapacity && unread <= mCapacity / 2) {
        std::memmove(mStorage.get(), mStorage.get() + mBegin, size_t(unread));
        mBegin = 0;
        mEnd = unread;
        return mStorage.get() + mEnd;
    }
    const qint64 capacity = std::max({kInitialCapacity, 2 * mCapacity, 2 * (unread + size)});
    std::unique_ptr<char[]> storage(new (std::nothrow) char[size_t(capacity)]);
    if (!storage)
        return nullptr;
    if (unread > 0)
        std::memcpy(storage.get(), mStorage.get() + mBegin, size_t(unread));
    mStorage = std::move(storage);
    mCapacity = capacity;
    mBegin = 0;
    mEnd = unread;
    return mStorage.get() + mEnd;
}

void RfbInputBuffer::commit(int size)
{
    if (size > 0) {
        mEnd = std::min(mCapacity, mEnd + size);
        mPeak = std::max(mPeak, mEnd - mBegin);
    }
}

void RfbInputBuffer::append(const char *bytes, int size)
{
    if (size <= 0)
        return;
    char *target = reserve(size);
    if (!target)
        throw std::bad_alloc();
    std::memcpy(target, bytes, size_t(size));
    commit(size);
}

void RfbInputBuffer::consume(int n)
{
    if (n <= 0)
        return;
    if (n >= size()) {
        clear();
        emptied();
        return;
    }
    mBegin += n;
}

void RfbInputBuffer::emptied()
{
    const qint64 peak = mPeak;
    mPeak = 0;
    if (mCapacity <= kInitialCapacity || mCapacity <= kOversize * peak) {
        mSmallRuns = 0;
        return;
    }
    if (++mSmallRuns < kSmallRunsBeforeShrinking)
        return;
    mSmallRuns = 0;
    const qint64 capacity = std::max(kInitialCapacity, 2 * peak);
    std::unique_ptr<char[]> storage(new (std::nothrow) char[size_t(capacity)]);
    if (!storage)
        return;
    mStorage = std::move(storage);
    mCapacity = capacity;
}

void RfbInputBuffer::release()
{
    mStorage.reset();
    mCapacity = mBegin = mEnd = mPeak = 0;
    mSmallRuns = 0;
}

QByteArray RfbInputBuffer::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char *>(data()), size());
}

} // namespace SkvViewer
