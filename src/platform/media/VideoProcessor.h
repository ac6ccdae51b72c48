#pragma once

#include "platform/media/Transform.h"

#include <memory>
#include <vector>

struct SwsContext;

namespace platform {
namespace media {

// Converts RGB32 frames to NV12: at equal sizes with a converter of its
// own, otherwise scaling with libswscale. The RGB32 input is read
// bottom-up: the buffer's first row is the picture's bottom row, as frames
// without a stride attribute are laid out. Output sizes must be even; a size
// other than the input's scales the picture. The YUV output uses the BT.709
// matrix, in the output type's nominal range.
//
// It provides its output samples itself, from a small pool: a sample comes
// back into use once nobody else holds it or its buffer, so a steady stream
// of frames allocates nothing.
class VideoProcessor : public Transform
{
public:
    static Result create(std::unique_ptr<VideoProcessor> *out);
    ~VideoProcessor() override;

    Result setInputType(quint32 streamId, const MediaType *type, quint32 flags) override;
    Result setOutputType(quint32 streamId, const MediaType *type, quint32 flags) override;
    Result getInputStreamInfo(quint32 streamId, StreamInfo *info) override;
    Result getOutputStreamInfo(quint32 streamId, StreamInfo *info) override;
    Result processInput(quint32 streamId, const std::shared_ptr<MediaSample> &sample, quint32 flags) override;
    Result processOutput(quint32 flags, quint32 count, OutputDataBuffer *buffers, quint32 *status) override;

    VideoProcessor(const VideoProcessor &) = delete;
    VideoProcessor &operator=(const VideoProcessor &) = delete;

private:
    VideoProcessor() = default;
    Result prepareConverter();

    MediaType mInput;
    MediaType mOutput;
    bool mHasInput = false;
    bool mHasOutput = false;
    Result takeOutputSample(std::shared_ptr<MediaSample> *sample);

    SwsContext *mSws = nullptr; // only when the sizes differ
    bool mReady = false;
    std::shared_ptr<MediaSample> mPending;
    std::vector<std::shared_ptr<MediaSample>> mPool;
};

} // namespace media
} // namespace platform
