#pragma once

#include "platform/media/MediaResult.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"

#include <memory>

namespace platform {
namespace media {

// A media transform with one input and one output stream (stream id 0).
// Input goes in with processInput; output comes out with processOutput into
// a sample the caller provides, unless the output stream info carries
// kProvidesSamples. A transform holding input it has not turned into output
// answers processInput with kNotAccepting; one holding none answers
// processOutput with kNeedMoreInput.
class Transform
{
public:
    struct StreamInfo
    {
        quint32 flags = 0;
        quint32 size = 0; // bytes of one sample's buffer
        quint32 alignment = 0;
    };

    enum StreamFlag : quint32 {
        kWholeSamples = 0x1,
        kSingleSamplePerBuffer = 0x2,
        kFixedSampleSize = 0x4,
        kProvidesSamples = 0x100,
    };

    struct OutputDataBuffer
    {
        quint32 streamId = 0;
        std::shared_ptr<MediaSample> sample;
        quint32 status = 0;
    };

    virtual ~Transform() = default;

    virtual Result setInputType(quint32 streamId, const MediaType *type, quint32 flags) = 0;
    virtual Result setOutputType(quint32 streamId, const MediaType *type, quint32 flags) = 0;
    virtual Result getInputStreamInfo(quint32 streamId, StreamInfo *info) = 0;
    virtual Result getOutputStreamInfo(quint32 streamId, StreamInfo *info) = 0;
    virtual Result processInput(quint32 streamId, const std::shared_ptr<MediaSample> &sample, quint32 flags) = 0;
    virtual Result processOutput(quint32 flags, quint32 count, OutputDataBuffer *buffers, quint32 *status) = 0;
};

} // namespace media
} // namespace platform
