#include "MemoryBuffer.h"

#include <new>

namespace platform {
namespace media {

Result MemoryBuffer::create(quint32 maxLength, std::shared_ptr<MemoryBuffer> *out)
{
    if (!out)
        return kPointer;
    out->reset();
    std::shared_ptr<MemoryBuffer> buffer(new (std::nothrow) MemoryBuffer);
    if (!buffer)
        return kOutOfMemory;
    buffer->mData.reset(new (std::nothrow) quint8[maxLength > 0 ? maxLength : 1]);
    if (!buffer->mData)
        return kOutOfMemory;
    buffer->mMaxLength = maxLength;
    *out = std::move(buffer);
    return kOk;
}

Result MemoryBuffer::lock(quint8 **data, quint32 *maxLength, quint32 *currentLength)
{
    if (!data)
        return kPointer;
    ++mLocks;
    *data = mData.get();
    if (maxLength)
        *maxLength = mMaxLength;
    if (currentLength)
        *currentLength = mCurrentLength;
    return kOk;
}

Result MemoryBuffer::unlock()
{
    if (mLocks == 0)
        return kInvalidRequest;
    --mLocks;
    return kOk;
}

Result MemoryBuffer::setCurrentLength(quint32 length)
{
    if (length > mMaxLength)
        return kInvalidArg;
    mCurrentLength = length;
    return kOk;
}

} // namespace media
} // namespace platform
