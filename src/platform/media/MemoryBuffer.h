#pragma once

#include "platform/media/MediaResult.h"

#include <memory>

namespace platform {
namespace media {

// A block of memory with a maximum and a current length, shared by the
// samples that carry it. Its bytes start undefined.
class MemoryBuffer
{
public:
    static Result create(quint32 maxLength, std::shared_ptr<MemoryBuffer> *out);

    // Gives access to the bytes until unlock(); any of the out pointers may
    // be null.
    Result lock(quint8 **data, quint32 *maxLength, quint32 *currentLength);
    Result unlock();
    bool isLocked() const { return mLocks > 0; }

    Result setCurrentLength(quint32 length);
    quint32 currentLength() const { return mCurrentLength; }
    quint32 maxLength() const { return mMaxLength; }

    // Read access for the layer's own consumers (no lock needed to read).
    const quint8 *constData() const { return mData.get(); }

    MemoryBuffer(const MemoryBuffer &) = delete;
    MemoryBuffer &operator=(const MemoryBuffer &) = delete;

private:
    MemoryBuffer() = default;

    std::unique_ptr<quint8[]> mData;
    quint32 mMaxLength = 0;
    quint32 mCurrentLength = 0;
    int mLocks = 0;
};

} // namespace media
} // namespace platform
