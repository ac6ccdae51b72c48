/*
 * A sample holds shared memory buffers plus an optional time and duration. Each has a flag so that
 * an unset value is told apart from zero, and reading an unset one returns kNoSampleTimestamp or
 * kNoSampleDuration.
 */
#include "MediaSample.h"

#include <new>

namespace platform {
namespace media {

Result MediaSample::create(std::shared_ptr<MediaSample> *out)
{
    if (!out)
        return kPointer;
    // Nothrow new turns an allocation failure into a null pointer, which is reported as
    // kOutOfMemory instead of an exception.
    out->reset(new (std::nothrow) MediaSample);
    return *out ? kOk : kOutOfMemory;
}

Result MediaSample::addBuffer(const std::shared_ptr<MemoryBuffer> &buffer)
{
    if (!buffer)
        return kPointer;
    mBuffers.push_back(buffer);
    return kOk;
}

Result MediaSample::removeAllBuffers()
{
    mBuffers.clear();
    return kOk;
}

std::shared_ptr<MemoryBuffer> MediaSample::bufferByIndex(quint32 index) const
{
    // An index past the end gives a null pointer rather than an error code.
    return index < mBuffers.size() ? mBuffers[index] : nullptr;
}

Result MediaSample::setSampleTime(qint64 time)
{
    mTime = time;
    mHasTime = true;
    return kOk;
}

Result MediaSample::sampleTime(qint64 *time) const
{
    if (!time)
        return kPointer;
    if (!mHasTime)
        return kNoSampleTimestamp;
    *time = mTime;
    return kOk;
}

Result MediaSample::setSampleDuration(qint64 duration)
{
    // Only the duration is range-checked; sample times may be negative.
    if (duration < 0)
        return kInvalidArg;
    mDuration = duration;
    mHasDuration = true;
    return kOk;
}

Result MediaSample::sampleDuration(qint64 *duration) const
{
    if (!duration)
        return kPointer;
    if (!mHasDuration)
        return kNoSampleDuration;
    *duration = mDuration;
    return kOk;
}

} // namespace media
} // namespace platform
