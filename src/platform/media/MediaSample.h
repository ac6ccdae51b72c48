#pragma once

#include "platform/media/MediaResult.h"
#include "platform/media/MemoryBuffer.h"

#include <memory>
#include <vector>

namespace platform {
namespace media {

// A media sample: buffers with a time stamp and a duration, both in 100 ns
// units.
class MediaSample
{
public:
    static Result create(std::shared_ptr<MediaSample> *out);

    Result addBuffer(const std::shared_ptr<MemoryBuffer> &buffer);
    Result removeAllBuffers();
    quint32 bufferCount() const { return quint32(mBuffers.size()); }
    std::shared_ptr<MemoryBuffer> bufferByIndex(quint32 index) const;

    Result setSampleTime(qint64 time);
    Result sampleTime(qint64 *time) const;
    Result setSampleDuration(qint64 duration);
    Result sampleDuration(qint64 *duration) const;

    MediaSample(const MediaSample &) = delete;
    MediaSample &operator=(const MediaSample &) = delete;

private:
    MediaSample() = default;

    std::vector<std::shared_ptr<MemoryBuffer>> mBuffers;
    qint64 mTime = 0;
    qint64 mDuration = 0;
    bool mHasTime = false;
    bool mHasDuration = false;
};

} // namespace media
} // namespace platform
