#include "SinkWriter.h"

#include "platform/media/MediaPlatform.h"

#include <QDebug>
#include <QFile>

#include <new>

#include "platform/media/FfmpegLibrary.h"

namespace platform {
namespace media {

namespace {

// x264's fastest preset: a recorded 1080p desktop encodes at over twice the
// recording's rate on one core, at about 1 Mbit/s; the slower presets give
// smaller files but fall below real time there.
constexpr const char *kPreset = "ultrafast";
constexpr AVRational kHundredNanoseconds{1, 10000000};

// Loaded by the layer's start-up, without which no writer is made.
const FfmpegLibrary &ff()
{
    return *FfmpegLibrary::instance();
}

QByteArray avErrorText(int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(error, text, sizeof text);
    return QByteArray(text);
}

void releaseKeptBuffer(void *opaque, uint8_t *)
{
    delete static_cast<std::shared_ptr<MemoryBuffer> *>(opaque);
}

} // namespace

Result SinkWriter::createFromUrl(const QString &path, const Attributes *attributes, std::unique_ptr<SinkWriter> *out)
{
    if (!out)
        return kPointer;
    out->reset();
    if (!isStarted())
        return kPlatformNotInitialized;
    if (path.isEmpty())
        return kInvalidArg;

    std::unique_ptr<SinkWriter> writer(new (std::nothrow) SinkWriter);
    if (!writer)
        return kOutOfMemory;
    writer->mPath = path;

    const QByteArray encoded = QFile::encodeName(path);
    int error = ff().avformat_alloc_output_context2(&writer->mFormat, nullptr, nullptr, encoded.constData());
    if (error < 0 || !writer->mFormat)
        return kUnsupportedByteStreamType;

    // The path names a local file only: the "file:" prefix and the protocol
    // white list keep a name such as "pipe:..." or "http://..." from
    // choosing another of FFmpeg's protocols.
    AVDictionary *options = nullptr;
    ff().av_dict_set(&options, "protocol_whitelist", "file", 0);
    const QByteArray url = QByteArrayLiteral("file:") + encoded;
    error = ff().avio_open2(&writer->mFormat->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
    ff().av_dict_free(&options);
    if (error < 0) {
        qDebug("media: cannot create %s: %s", encoded.constData(), avErrorText(error).constData());
        return resultFromAvError(error);
    }
    writer->mFileOpen = true;
    *out = std::move(writer);
    return kOk;
}

SinkWriter::~SinkWriter()
{
    // Samples already encoded are not thrown away: a writer dropped without
    // finalize still completes its file.
    if (mState == State::Writing && mSamples > 0)
        finalize();
    closeFile(mSamples == 0);
    ff().av_packet_free(&mPacket);
    ff().av_frame_free(&mFrame);
    ff().avcodec_free_context(&mEncoder);
    ff().avformat_free_context(mFormat);
}

void SinkWriter::closeFile(bool removeFile)
{
    if (!mFileOpen)
        return;
    ff().avio_closep(&mFormat->pb);
    mFileOpen = false;
    if (removeFile)
        QFile::remove(mPath);
}

Result SinkWriter::fail(Result result)
{
    mState = State::Failed;
    mFailure = result;
    return result;
}

Result SinkWriter::addStream(const MediaType &outputType, quint32 *streamIndex)
{
    if (!streamIndex)
        return kPointer;
    if (mState != State::Configuring)
        return kInvalidRequest;
    if (mHasStream)
        return kNotImplemented; // one video stream per file
    if (outputType.major() != MediaType::Major::Video || outputType.subtype() != MediaType::Subtype::H264
        || outputType.width() == 0 || outputType.height() == 0 || outputType.width() % 2 || outputType.height() % 2
        || outputType.width() > 16384 || outputType.height() > 16384 || outputType.frameRateNumerator() == 0
        || outputType.frameRateDenominator() == 0 || outputType.interlace() == MediaType::Interlace::Unknown)
        return kInvalidMediaType;
    mStream = ff().avformat_new_stream(mFormat, nullptr);
    if (!mStream)
        return kOutOfMemory;
    mOutputType = outputType;
    mHasStream = true;
    *streamIndex = 0;
    return kOk;
}

Result SinkWriter::setInputMediaType(quint32 streamIndex, const MediaType &inputType)
{
    if (mState != State::Configuring)
        return kInvalidRequest;
    if (!mHasStream || streamIndex != 0)
        return kInvalidStreamNumber;
    if (inputType.major() != MediaType::Major::Video || inputType.subtype() != MediaType::Subtype::NV12
        || inputType.width() != mOutputType.width() || inputType.height() != mOutputType.height()
        || quint64(inputType.frameRateNumerator()) * mOutputType.frameRateDenominator()
            != quint64(mOutputType.frameRateNumerator()) * inputType.frameRateDenominator()
        || inputType.frameRateNumerator() == 0
        // The stream signals the output's range; samples in another range
        // would show with wrong levels.
        || inputType.effectiveRange() != mOutputType.effectiveRange())
        return kInvalidMediaType;
    mInputType = inputType;
    mHasInputType = true;
    return kOk;
}

Result SinkWriter::getCodecApi(quint32 streamIndex, CodecApi **codec)
{
    if (!codec)
        return kPointer;
    *codec = nullptr;
    if (!mHasStream || streamIndex != 0)
        return kInvalidStreamNumber;
    *codec = &mCodecApi;
    return kOk;
}

Result SinkWriter::openEncoder()
{
    const AVCodec *codec = ff().avcodec_find_encoder_by_name("libx264");
    if (!codec)
        codec = ff().avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        return kCodecNotFound;
    mEncoder = ff().avcodec_alloc_context3(codec);
    if (!mEncoder)
        return kOutOfMemory;

    const AVRational frameTime{int(mOutputType.frameRateDenominator()), int(mOutputType.frameRateNumerator())};
    mEncoder->width = int(mOutputType.width());
    mEncoder->height = int(mOutputType.height());
    mEncoder->pix_fmt = AV_PIX_FMT_NV12;
    mEncoder->time_base = frameTime;
    mEncoder->framerate = av_inv_q(frameTime);
    mEncoder->sample_aspect_ratio = AVRational{1, 1};
    // The layer's YUV samples use the BT.709 matrix (see VideoProcessor).
    mEncoder->color_range = mOutputType.effectiveRange() == MediaType::NominalRange::Full ? AVCOL_RANGE_JPEG
                                                                                           : AVCOL_RANGE_MPEG;
    mEncoder->colorspace = AVCOL_SPC_BT709;
    mEncoder->color_primaries = AVCOL_PRI_BT709;
    mEncoder->color_trc = AVCOL_TRC_BT709;
    mEncoder->thread_count = 0; // the encoder's own choice for the cores it may use
    if (mFormat->oformat->flags & AVFMT_GLOBALHEADER)
        mEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    quint32 mode = CodecApi::kUnconstrainedVbr;
    quint32 quality = 75;
    mCodecApi.getValue(CodecApi::Property::RateControlMode, &mode);
    mCodecApi.getValue(CodecApi::Property::Quality, &quality);
    mCodecApi.lock();

    AVDictionary *options = nullptr;
    const bool isX264 = qstrcmp(codec->name, "libx264") == 0;
    if (isX264)
        ff().av_dict_set(&options, "preset", kPreset, 0);
    if (mode == CodecApi::kQualityVbr) {
        if (isX264)
            ff().av_dict_set(&options, "crf",
                             QByteArray::number(CodecApi::crfForQuality(quality), 'f', 2).constData(), 0);
    } else {
        if (mOutputType.averageBitRate() == 0) {
            ff().av_dict_free(&options);
            return kInvalidMediaType;
        }
        mEncoder->bit_rate = mOutputType.averageBitRate();
        if (mode == CodecApi::kConstantBitRate || mode == CodecApi::kPeakConstrainedVbr) {
            mEncoder->rc_max_rate = mEncoder->bit_rate;
            mEncoder->rc_buffer_size = int(qMin<qint64>(mEncoder->bit_rate, INT_MAX));
        }
    }
    const int error = ff().avcodec_open2(mEncoder, codec, &options);
    ff().av_dict_free(&options);
    if (error < 0) {
        qDebug("media: cannot open the H.264 encoder: %s", avErrorText(error).constData());
        return resultFromAvError(error);
    }

    if (ff().avcodec_parameters_from_context(mStream->codecpar, mEncoder) < 0)
        return kOutOfMemory;
    mStream->time_base = mEncoder->time_base;
    mStream->avg_frame_rate = mEncoder->framerate;

    mFrame = ff().av_frame_alloc();
    mPacket = ff().av_packet_alloc();
    if (!mFrame || !mPacket)
        return kOutOfMemory;
    return kOk;
}

Result SinkWriter::beginWriting()
{
    if (mState != State::Configuring)
        return kInvalidRequest;
    if (!mHasStream || !mHasInputType)
        return kInvalidMediaType;
    Result result = openEncoder();
    if (failed(result))
        return fail(result);
    const int error = ff().avformat_write_header(mFormat, nullptr);
    if (error < 0) {
        qDebug("media: cannot start %s: %s", QFile::encodeName(mPath).constData(), avErrorText(error).constData());
        return fail(resultFromAvError(error));
    }
    mHeaderWritten = true;
    mState = State::Writing;
    return kOk;
}

Result SinkWriter::drainEncoder()
{
    for (;;) {
        int error = ff().avcodec_receive_packet(mEncoder, mPacket);
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return kOk;
        if (error < 0) {
            qDebug("media: encoding failed: %s", avErrorText(error).constData());
            return resultFromAvError(error);
        }
        qint64 duration = 1;
        const auto it = mDurations.find(mPacket->pts);
        if (it != mDurations.end()) {
            duration = it->second;
            mDurations.erase(it);
        }
        mPacket->duration = duration;
        mPacket->stream_index = mStream->index;
        ff().av_packet_rescale_ts(mPacket, mEncoder->time_base, mStream->time_base);
        error = ff().av_interleaved_write_frame(mFormat, mPacket);
        if (error < 0) {
            qDebug("media: writing %s failed: %s", QFile::encodeName(mPath).constData(),
                   avErrorText(error).constData());
            ff().av_packet_unref(mPacket);
            return resultFromAvError(error);
        }
    }
}

Result SinkWriter::writeSample(quint32 streamIndex, const std::shared_ptr<MediaSample> &sample)
{
    if (mState == State::Failed)
        return mFailure;
    if (mState != State::Writing)
        return kInvalidRequest;
    if (streamIndex != 0)
        return kInvalidStreamNumber;
    if (!sample)
        return kPointer;
    qint64 time = 0;
    Result result = sample->sampleTime(&time);
    if (failed(result))
        return result;
    qint64 duration = 0;
    const bool hasDuration = succeeded(sample->sampleDuration(&duration));

    const std::shared_ptr<MemoryBuffer> buffer = sample->bufferByIndex(0);
    const quint32 bytes = mInputType.frameBytes();
    if (!buffer || buffer->currentLength() < bytes)
        return kInvalidArg;

    const qint64 pts = ff().av_rescale_q_rnd(time, kHundredNanoseconds, mEncoder->time_base,
                                        AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
    if (mSamples > 0 && pts <= mLastPts)
        return kInvalidArg; // times must advance by at least one frame
    qint64 ticks = hasDuration ? ff().av_rescale_q_rnd(duration, kHundredNanoseconds, mEncoder->time_base,
                                                  AVRounding(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX))
                               : 1;
    if (ticks < 1)
        ticks = 1;

    // The frame refers to the sample's memory; the encoder keeps the buffer
    // alive for as long as it holds the frame.
    auto *keep = new (std::nothrow) std::shared_ptr<MemoryBuffer>(buffer);
    if (!keep)
        return kOutOfMemory;
    AVBufferRef *ref = ff().av_buffer_create(const_cast<uint8_t *>(buffer->constData()), buffer->currentLength(),
                                        releaseKeptBuffer, keep, AV_BUFFER_FLAG_READONLY);
    if (!ref) {
        delete keep;
        return kOutOfMemory;
    }
    ff().av_frame_unref(mFrame);
    mFrame->buf[0] = ref;
    mFrame->format = AV_PIX_FMT_NV12;
    mFrame->width = int(mInputType.width());
    mFrame->height = int(mInputType.height());
    mFrame->data[0] = ref->data;
    mFrame->data[1] = ref->data + size_t(mInputType.width()) * mInputType.height();
    mFrame->linesize[0] = int(mInputType.width());
    mFrame->linesize[1] = int(mInputType.width());
    mFrame->pts = pts;
    mFrame->color_range = mEncoder->color_range;

    int error = ff().avcodec_send_frame(mEncoder, mFrame);
    ff().av_frame_unref(mFrame);
    if (error < 0) {
        qDebug("media: encoding failed: %s", avErrorText(error).constData());
        return resultFromAvError(error);
    }
    mDurations[pts] = ticks;
    mLastPts = pts;
    ++mSamples;
    result = drainEncoder();
    if (failed(result))
        return fail(result);
    return kOk;
}

Result SinkWriter::finalize()
{
    // A writer that failed reports why (a full disk, say), not its state.
    if (mState == State::Failed)
        return mFailure;
    if (mState != State::Writing)
        return kInvalidRequest;
    mState = State::Finalized;
    if (mSamples == 0) {
        closeFile(true);
        return kNoSamplesProcessed;
    }
    Result result = kOk;
    int error = ff().avcodec_send_frame(mEncoder, nullptr);
    if (error < 0)
        result = resultFromAvError(error);
    if (succeeded(result))
        result = drainEncoder();
    error = ff().av_write_trailer(mFormat);
    if (succeeded(result) && error < 0) {
        qDebug("media: finishing %s failed: %s", QFile::encodeName(mPath).constData(), avErrorText(error).constData());
        result = resultFromAvError(error);
    }
    if (mFormat->pb) {
        ff().avio_flush(mFormat->pb);
        if (succeeded(result) && mFormat->pb->error < 0)
            result = resultFromAvError(mFormat->pb->error);
        error = ff().avio_closep(&mFormat->pb);
        if (succeeded(result) && error < 0)
            result = resultFromAvError(error);
    }
    mFileOpen = false;
    return result;
}

} // namespace media
} // namespace platform
