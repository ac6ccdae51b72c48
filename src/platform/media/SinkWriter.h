#pragma once

#include "platform/media/CodecApi.h"
#include "platform/media/MediaResult.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MediaType.h"

#include <QString>

#include <map>
#include <memory>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

namespace platform {
namespace media {

// Writes one H.264 video stream into a file whose container follows the
// file's extension (MP4 for ".mp4"): libavcodec with libx264, libavformat's
// muxer. Samples come in as NV12 with times in 100 ns units; they are
// written at the stream's frame rate time base with their durations, so N
// samples of one frame each last exactly N frames.
//
// The file is created by createFromUrl and removed again when the writer
// ends without having written a sample (finalize then answers
// kNoSamplesProcessed). Once writing the file has failed, writeSample and
// finalize answer with that failure.
class SinkWriter
{
public:
    struct Attributes
    {
        // Accepted for compatibility; this layer has no hardware encoders.
        bool hardwareTransforms = false;
    };

    static Result createFromUrl(const QString &path, const Attributes *attributes, std::unique_ptr<SinkWriter> *out);
    ~SinkWriter();

    // The output type: video, H.264, even frame size, frame rate; its
    // nominal range is signalled in the stream; its average bit rate is used
    // by the bit-rate modes.
    Result addStream(const MediaType &outputType, quint32 *streamIndex);
    // The input type: video, NV12, the output's frame size, frame rate and
    // nominal range (an unset range counts as studio range).
    Result setInputMediaType(quint32 streamIndex, const MediaType &inputType);
    Result getCodecApi(quint32 streamIndex, CodecApi **codec);
    Result beginWriting();
    Result writeSample(quint32 streamIndex, const std::shared_ptr<MediaSample> &sample);
    Result finalize();

    quint64 samplesWritten() const { return mSamples; }
    QString path() const { return mPath; }

    SinkWriter(const SinkWriter &) = delete;
    SinkWriter &operator=(const SinkWriter &) = delete;

private:
    enum class State { Configuring, Writing, Finalized, Failed };

    SinkWriter() = default;
    Result openEncoder();
    Result drainEncoder();
    Result fail(Result result);
    void closeFile(bool removeFile);

    QString mPath;
    State mState = State::Configuring;
    AVFormatContext *mFormat = nullptr;
    AVStream *mStream = nullptr;
    AVCodecContext *mEncoder = nullptr;
    AVFrame *mFrame = nullptr;
    AVPacket *mPacket = nullptr;
    MediaType mOutputType;
    MediaType mInputType;
    bool mHasStream = false;
    bool mHasInputType = false;
    CodecApi mCodecApi;
    std::map<qint64, qint64> mDurations; // frame pts -> duration, in frame-rate ticks
    qint64 mLastPts = 0;
    quint64 mSamples = 0;
    Result mFailure = kOk; // what put the writer into State::Failed
    bool mFileOpen = false;
    bool mHeaderWritten = false;
};

} // namespace media
} // namespace platform
