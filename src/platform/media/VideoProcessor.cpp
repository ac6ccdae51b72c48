#include "VideoProcessor.h"

#include <new>

#include "platform/media/FfmpegLibrary.h"

namespace platform {
namespace media {

namespace {
constexpr quint32 kMaxSide = 16384;

// Only for a conversion between sizes; loaded when first needed.
const FfmpegLibrary *ff()
{
    return FfmpegLibrary::instance();
}

bool validVideo(const MediaType *type, MediaType::Subtype subtype)
{
    return type->major() == MediaType::Major::Video && type->subtype() == subtype && type->width() > 0
        && type->height() > 0 && type->width() <= kMaxSide && type->height() <= kMaxSide;
}
// BGRX to NV12 with the BT.709 matrix, in 8-bit fixed point, for equal
// sizes (even width and height). A 2x2 block shares one chroma pair, from the
// block's average colour. libswscale's general path takes several times as
// long for this one conversion, which runs on every recorded frame; written
// so that the compiler vectorises the inner loops.
template<bool FullRange>
void convertToNv12(const uint8_t *top, ptrdiff_t stride, int width, int height, uint8_t *luma, uint8_t *chroma)
{
    // Y weights sum to 256 (full range) or 220 (16 to 235); chroma weights
    // sum to 0, scaled to 127.5 (full) or 112 (studio) per half range.
    constexpr int yr = FullRange ? 54 : 47, yg = FullRange ? 183 : 157, yb = FullRange ? 19 : 16;
    constexpr int yOffset = FullRange ? 0 : 16;
    constexpr int ur = FullRange ? -29 : -26, ug = FullRange ? -99 : -86, ub = FullRange ? 128 : 112;
    constexpr int vr = FullRange ? 128 : 112, vg = FullRange ? -116 : -102, vb = FullRange ? -12 : -10;
    for (int row = 0; row < height; row += 2) {
        const uint8_t *s0 = top + ptrdiff_t(row) * stride;
        const uint8_t *s1 = s0 + stride;
        uint8_t *y0 = luma + size_t(row) * size_t(width);
        uint8_t *y1 = y0 + width;
        uint8_t *c = chroma + size_t(row / 2) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const uint8_t *p = s0 + 4 * x;
            const uint8_t *q = s1 + 4 * x;
            y0[x] = uint8_t(yOffset + ((yr * p[2] + yg * p[1] + yb * p[0] + 128) >> 8));
            y1[x] = uint8_t(yOffset + ((yr * q[2] + yg * q[1] + yb * q[0] + 128) >> 8));
        }
        for (int x = 0; x < width / 2; ++x) {
            const uint8_t *p = s0 + 8 * x;
            const uint8_t *q = s1 + 8 * x;
            const int b = p[0] + p[4] + q[0] + q[4];
            const int g = p[1] + p[5] + q[1] + q[5];
            const int r = p[2] + p[6] + q[2] + q[6];
            // Pure blue or red reaches 128 + 128: clamp to the byte.
            const int cb = 128 + ((ur * r + ug * g + ub * b + 512) >> 10);
            const int cr = 128 + ((vr * r + vg * g + vb * b + 512) >> 10);
            c[2 * x] = uint8_t(cb < 0 ? 0 : cb > 255 ? 255 : cb);
            c[2 * x + 1] = uint8_t(cr < 0 ? 0 : cr > 255 ? 255 : cr);
        }
    }
}

} // namespace

Result VideoProcessor::create(std::unique_ptr<VideoProcessor> *out)
{
    if (!out)
        return kPointer;
    out->reset(new (std::nothrow) VideoProcessor);
    return *out ? kOk : kOutOfMemory;
}

VideoProcessor::~VideoProcessor()
{
    if (mSws)
        ff()->sws_freeContext(mSws);
}

Result VideoProcessor::setInputType(quint32 streamId, const MediaType *type, quint32 flags)
{
    if (streamId != 0)
        return kInvalidStreamNumber;
    if (!type)
        return kPointer;
    if (!validVideo(type, MediaType::Subtype::RGB32))
        return kInvalidMediaType;
    if (mPending)
        return kInvalidRequest;
    mInput = *type;
    mHasInput = true;
    return prepareConverter();
}

Result VideoProcessor::setOutputType(quint32 streamId, const MediaType *type, quint32 flags)
{
    if (streamId != 0)
        return kInvalidStreamNumber;
    if (!type)
        return kPointer;
    if (!validVideo(type, MediaType::Subtype::NV12) || type->width() % 2 || type->height() % 2)
        return kInvalidMediaType;
    if (mPending)
        return kInvalidRequest;
    mOutput = *type;
    mHasOutput = true;
    return prepareConverter();
}

Result VideoProcessor::prepareConverter()
{
    if (!mHasInput || !mHasOutput)
        return kOk;
    if (mSws)
        ff()->sws_freeContext(mSws);
    mSws = nullptr;
    mReady = false;
    if (mInput.width() == mOutput.width() && mInput.height() == mOutput.height()) {
        mReady = true; // converted by convertToNv12
        return kOk;
    }
    if (!ff())
        return kPlatformNotInitialized;
    mSws = ff()->sws_getContext(int(mInput.width()), int(mInput.height()), AV_PIX_FMT_BGR0, int(mOutput.width()),
                          int(mOutput.height()), AV_PIX_FMT_NV12, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!mSws)
        return kInvalidMediaType;
    const int *coefficients = ff()->sws_getCoefficients(SWS_CS_ITU709);
    const int fullOut = mOutput.effectiveRange() == MediaType::NominalRange::Full ? 1 : 0;
    ff()->sws_setColorspaceDetails(mSws, coefficients, 1, coefficients, fullOut, 0, 1 << 16, 1 << 16);
    mReady = true;
    return kOk;
}

Result VideoProcessor::getInputStreamInfo(quint32 streamId, StreamInfo *info)
{
    if (streamId != 0)
        return kInvalidStreamNumber;
    if (!info)
        return kPointer;
    if (!mHasInput)
        return kTransformTypeNotSet;
    *info = StreamInfo{kWholeSamples | kSingleSamplePerBuffer | kFixedSampleSize, mInput.frameBytes(), 0};
    return kOk;
}

Result VideoProcessor::getOutputStreamInfo(quint32 streamId, StreamInfo *info)
{
    if (streamId != 0)
        return kInvalidStreamNumber;
    if (!info)
        return kPointer;
    if (!mHasOutput)
        return kTransformTypeNotSet;
    *info = StreamInfo{kWholeSamples | kSingleSamplePerBuffer | kFixedSampleSize | kProvidesSamples,
                       mOutput.frameBytes(), 0};
    return kOk;
}

Result VideoProcessor::processInput(quint32 streamId, const std::shared_ptr<MediaSample> &sample, quint32 flags)
{
    if (streamId != 0)
        return kInvalidStreamNumber;
    if (!sample)
        return kPointer;
    if (!mReady)
        return kTransformTypeNotSet;
    if (mPending)
        return kNotAccepting;
    const std::shared_ptr<MemoryBuffer> buffer = sample->bufferByIndex(0);
    if (sample->bufferCount() != 1 || !buffer || buffer->currentLength() < mInput.frameBytes())
        return kInvalidArg;
    mPending = sample;
    return kOk;
}

Result VideoProcessor::processOutput(quint32 flags, quint32 count, OutputDataBuffer *buffers, quint32 *status)
{
    if (!buffers || !status)
        return kPointer;
    *status = 0;
    if (count != 1 || buffers[0].streamId != 0)
        return kInvalidStreamNumber;
    if (!mReady)
        return kTransformTypeNotSet;
    if (!mPending)
        return kNeedMoreInput;
    // A sample passed in is used (callers may bring their own); otherwise
    // one comes from the pool.
    if (!buffers[0].sample) {
        const Result result = takeOutputSample(&buffers[0].sample);
        if (failed(result))
            return result;
    }
    MediaSample *out = buffers[0].sample.get();
    const std::shared_ptr<MemoryBuffer> target = out->bufferByIndex(0);
    const quint32 outBytes = mOutput.frameBytes();
    if (!target)
        return kInvalidArg;
    if (target->maxLength() < outBytes)
        return kBufferTooSmall;

    const std::shared_ptr<MemoryBuffer> source = mPending->bufferByIndex(0);
    const ptrdiff_t inStride = ptrdiff_t(mInput.width()) * 4;
    // Bottom-up source: start at the last row and walk upwards.
    const uint8_t *topRow = source->constData() + size_t(mInput.height() - 1) * size_t(inStride);
    quint8 *dst = nullptr;
    target->lock(&dst, nullptr, nullptr);
    uint8_t *luma = dst;
    uint8_t *chroma = dst + size_t(mOutput.width()) * mOutput.height();
    if (mSws) {
        const uint8_t *srcPlanes[4] = {topRow, nullptr, nullptr, nullptr};
        const int srcStrides[4] = {int(-inStride), 0, 0, 0};
        uint8_t *dstPlanes[4] = {luma, chroma, nullptr, nullptr};
        const int dstStrides[4] = {int(mOutput.width()), int(mOutput.width()), 0, 0};
        ff()->sws_scale(mSws, srcPlanes, srcStrides, 0, int(mInput.height()), dstPlanes, dstStrides);
    } else if (mOutput.effectiveRange() == MediaType::NominalRange::Full) {
        convertToNv12<true>(topRow, -inStride, int(mOutput.width()), int(mOutput.height()), luma, chroma);
    } else {
        convertToNv12<false>(topRow, -inStride, int(mOutput.width()), int(mOutput.height()), luma, chroma);
    }
    target->unlock();
    target->setCurrentLength(outBytes);

    qint64 value = 0;
    if (succeeded(mPending->sampleTime(&value)))
        out->setSampleTime(value);
    if (succeeded(mPending->sampleDuration(&value)))
        out->setSampleDuration(value);
    mPending.reset();
    return kOk;
}

Result VideoProcessor::takeOutputSample(std::shared_ptr<MediaSample> *sample)
{
    constexpr size_t kPoolSize = 4;
    const quint32 bytes = mOutput.frameBytes();
    for (const std::shared_ptr<MediaSample> &pooled : mPool) {
        // The pool's reference and the sample's own are the only holders.
        std::shared_ptr<MemoryBuffer> buffer = pooled->bufferByIndex(0);
        if (pooled.use_count() == 1 && buffer && buffer.use_count() == 2 && buffer->maxLength() >= bytes) {
            *sample = pooled;
            return kOk;
        }
    }
    std::shared_ptr<MediaSample> fresh;
    Result result = MediaSample::create(&fresh);
    if (failed(result))
        return result;
    std::shared_ptr<MemoryBuffer> buffer;
    result = MemoryBuffer::create(bytes, &buffer);
    if (failed(result))
        return result;
    fresh->addBuffer(buffer);
    if (mPool.size() < kPoolSize)
        mPool.push_back(fresh);
    *sample = std::move(fresh);
    return kOk;
}

} // namespace media
} // namespace platform
