#pragma once

#include "ui/recorder/ScreenRecorderImplBase.h"

#include "platform/media/MediaResult.h"

#include <memory>

namespace platform {
namespace media {
class MediaSample;
class MemoryBuffer;
class SinkWriter;
class Transform;
} // namespace media
} // namespace platform

class ScreenRecorder;

// The recorder's encoder on the media layer: the canvas goes bottom-up into
// an RGB32 buffer, the video processor turns it into NV12, the sink writer
// encodes it as H.264 into the MP4 file at 15 frames per second.
class ScreenRecorderImpl : public ScreenRecorderImplBase
{
public:
    static constexpr quint32 kFrameRate = 15;
    static constexpr qint32 kSampleDuration = 666666; // 100 ns units
    static constexpr quint32 kRateControlMode = 3;     // quality-based variable bit rate
    static constexpr quint32 kQuality = 75;

    explicit ScreenRecorderImpl(ScreenRecorder *parent);
    ~ScreenRecorderImpl() override;

    int init() override;
    int finalize() override;
    int setup(int width, int height) override;
    int processFrame(const QImage &image) override;

    // Runs one input sample through a transform and gives its output sample,
    // covering transforms that still hold earlier input (not accepting) and
    // ones that want more input first.
    static platform::media::Result transformSample(platform::media::Transform *transform, quint32 inputStreamId,
                                                   quint32 flags,
                                                   const std::shared_ptr<platform::media::MediaSample> &input,
                                                   std::shared_ptr<platform::media::MediaSample> *output);

    quint32 width() const { return mWidth; }
    quint32 height() const { return mHeight; }
    qint64 sampleTime() const { return sample_time; }

private:
    void releaseSetup();

    quint32 mWidth = 0;
    quint32 mHeight = 0;
    qint32 sample_duration = kSampleDuration;
    qint64 sample_time = 0;
    ScreenRecorder *parent;
    std::unique_ptr<platform::media::SinkWriter> sink_writer;
    std::unique_ptr<platform::media::Transform> video_xform;
    std::shared_ptr<platform::media::MemoryBuffer> frame_buffer;
    std::shared_ptr<platform::media::MediaSample> frameSample;
    quint32 video_stream_index = 0;
    quint32 frame_buffer_size = 0;
    bool mThreadInitialized = false;
    bool mStarted = false;
};
