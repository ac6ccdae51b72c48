#pragma once

#include <QByteArray>

#include <memory>

namespace SkvViewer {

// The engine's receive buffer: one block of memory that a transport may read
// into directly (reserve, then commit what was read). Consuming bytes moves a
// read offset; the unread bytes move to the front only when the free space at
// the end runs out, and the block grows only when half of it is unread, so
// handling stays linear in the bytes received. The block is kept when the
// buffer empties: fresh memory costs far more than reusing warm memory. Only
// a block that a burst left far larger than what has since waited in it, each
// time it emptied for a while, goes back to a size that fits (memory is not
// held for a burst that is over).
class RfbInputBuffer
{
public:
    RfbInputBuffer() = default;
    RfbInputBuffer(const RfbInputBuffer &) = delete;
    RfbInputBuffer &operator=(const RfbInputBuffer &) = delete;

    void append(const QByteArray &bytes) { append(bytes.constData(), bytes.size()); }
    void append(const char *bytes, int size);

    // Room for `size` more bytes at the end, valid until the next call that
    // changes the buffer; commit() then takes the bytes written there.
    // Null when the memory cannot be had.
    char *reserve(int size);
    void commit(int size);

    // Unread bytes.
    int size() const { return int(mEnd - mBegin); }
    bool isEmpty() const { return mEnd == mBegin; }
    const uchar *data() const { return reinterpret_cast<const uchar *>(mStorage.get()) + mBegin; }
    // The memory held, used or not.
    qint64 capacity() const { return mCapacity; }

    // Removes the first n unread bytes (all of them when n is not smaller than size()).
    void consume(int n);
    // Forgets the unread bytes; the memory stays for the next ones.
    void clear() { mBegin = mEnd = 0; }
    // Forgets the bytes and gives the memory back.
    void release();

    // A copy of the unread bytes (for logging and tests).
    QByteArray toByteArray() const;

private:
    // The buffer emptied: shrinks an oversized block (see above).
    void emptied();

    std::unique_ptr<char[]> mStorage;
    qint64 mCapacity = 0;
    qint64 mBegin = 0;
    qint64 mEnd = 0;
    // The most bytes that waited since the buffer last emptied, and how many
    // times in a row it emptied with far fewer than the block holds.
    qint64 mPeak = 0;
    int mSmallRuns = 0;
};

} // namespace SkvViewer
