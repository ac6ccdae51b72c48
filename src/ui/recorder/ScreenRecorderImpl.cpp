#include "ScreenRecorderImpl.h"

#include "ui/recorder/ScreenRecorder.h"

#include "logging/FailureLogger.h"
#include "platform/media/MediaPlatform.h"
#include "platform/media/MediaSample.h"
#include "platform/media/MemoryBuffer.h"
#include "platform/media/SinkWriter.h"
#include "platform/media/VideoProcessor.h"

#include <QDebug>

#include <cstring>

using namespace platform::media;

namespace {

// Logs a failed call and hands its result on.
Result check(Result result, const char *what)
{
    if (failed(result))
        logging::logFailure(what, result);
    return result;
}

} // namespace

ScreenRecorderImpl::ScreenRecorderImpl(ScreenRecorder *parent)
    : parent(parent)
{
}

ScreenRecorderImpl::~ScreenRecorderImpl()
{
    qDebug("ScreenRecorderImpl::~");
    frameSample.reset();
    frame_buffer.reset();
    video_xform.reset();
    sink_writer.reset();
    if (mStarted)
        shutdown();
    if (mThreadInitialized)
        uninitializeThread();
}

int ScreenRecorderImpl::init()
{
    Result result = check(initializeThread(), "CoInitializeEx(0, COINIT_MULTITHREADED)");
    if (failed(result))
        return result;
    mThreadInitialized = true;
    result = check(startup(), "MFStartup(MF_VERSION)");
    if (failed(result))
        return result;
    mStarted = true;
    const QImage &canvas = parent->mCanvas;
    if (canvas.isNull()) {
        qDebug("Image to encode must be set before recording");
        return kNotFound;
    }
    return setup(canvas.width(), canvas.height());
}

void ScreenRecorderImpl::releaseSetup()
{
    frameSample.reset();
    frame_buffer.reset();
    video_xform.reset();
    sink_writer.reset();
}

int ScreenRecorderImpl::setup(int w, int h)
{
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384)
        return check(kInvalidArg, "MFCreateMediaType(&mediaTypeVideoOut)");
    mWidth = quint32(w + 1) & ~1u;
    mHeight = quint32(h + 1) & ~1u;
    frame_buffer_size = mWidth * mHeight * 4;

    SinkWriter::Attributes attrs;
    attrs.hardwareTransforms = true;
    Result result = check(SinkWriter::createFromUrl(parent->m_path, &attrs, &sink_writer),
                          "MFCreateSinkWriterFromURL((LPCWSTR) parent->m_path.utf16(), NULL, attrs, &sink_writer)");

    MediaType mediaTypeVideoOut;
    if (succeeded(result)) {
        mediaTypeVideoOut.setMajor(MediaType::Major::Video);
        mediaTypeVideoOut.setSubtype(MediaType::Subtype::H264);
        mediaTypeVideoOut.setInterlace(MediaType::Interlace::Progressive);
        mediaTypeVideoOut.setNominalRange(MediaType::NominalRange::Full);
        const quint64 bitRate = (quint64(mWidth) * mHeight * kFrameRate) / 10;
        mediaTypeVideoOut.setAverageBitRate(quint32(qMin<quint64>(bitRate, 0xFFFFFFFFu)));
        mediaTypeVideoOut.setFrameSize(mWidth, mHeight);
        mediaTypeVideoOut.setFrameRate(kFrameRate, 1);
        result = check(sink_writer->addStream(mediaTypeVideoOut, &video_stream_index),
                       "sink_writer->AddStream(mediaTypeVideoOut, &video_stream_index)");
    }

    MediaType mediaTypeVideoIn;
    if (succeeded(result)) {
        mediaTypeVideoIn.setMajor(MediaType::Major::Video);
        mediaTypeVideoIn.setSubtype(MediaType::Subtype::NV12);
        mediaTypeVideoIn.setInterlace(MediaType::Interlace::Progressive);
        // The converter's output and the stream's signalled range must agree,
        // so the full range of the output type is stated here too.
        mediaTypeVideoIn.setNominalRange(MediaType::NominalRange::Full);
        mediaTypeVideoIn.setFrameSize(mWidth, mHeight);
        mediaTypeVideoIn.setFrameRate(kFrameRate, 1);
        result = check(sink_writer->setInputMediaType(video_stream_index, mediaTypeVideoIn),
                       "sink_writer->SetInputMediaType(video_stream_index, mediaTypeVideoIn, NULL)");
    }

    if (succeeded(result)) {
        std::unique_ptr<VideoProcessor> processor;
        result = check(VideoProcessor::create(&processor), "video_xform.CoCreateInstance(CLSID_VideoProcessorMFT)");
        video_xform = std::move(processor);
    }
    if (succeeded(result)) {
        MediaType xformInputType = mediaTypeVideoIn;
        xformInputType.setSubtype(MediaType::Subtype::RGB32);
        result = check(video_xform->setInputType(0, &xformInputType, 0), "video_xform->SetInputType(0, xformInputType, 0)");
    }
    if (succeeded(result)) {
        MediaType xformOutputType = mediaTypeVideoIn;
        xformOutputType.setSubtype(MediaType::Subtype::NV12);
        result = check(video_xform->setOutputType(0, &xformOutputType, 0),
                       "video_xform->SetOutputType(0, xformOutputType, 0)");
    }

    CodecApi *codec = nullptr;
    if (succeeded(result))
        result = check(sink_writer->getCodecApi(video_stream_index, &codec),
                       "sink_writer->GetServiceForStream(video_stream_index, GUID_NULL, __uuidof(ICodecAPI), (void**) &codec)");
    if (succeeded(result))
        result = check(codec->setValue(CodecApi::Property::RateControlMode, kRateControlMode),
                       "codec->SetValue(&CODECAPI_AVEncCommonRateControlMode, &v)");
    if (succeeded(result))
        result = check(codec->setValue(CodecApi::Property::Quality, kQuality),
                       "codec->SetValue(&CODECAPI_AVEncCommonQuality, &vq)");

    if (succeeded(result))
        result = check(MemoryBuffer::create(frame_buffer_size, &frame_buffer),
                       "MFCreateMemoryBuffer(frame_buffer_size, &frame_buffer)");
    if (succeeded(result)) {
        // An odd canvas leaves the extra column or row of the encoder frame
        // untouched by the copies: it stays black.
        quint8 *bytes = nullptr;
        if (succeeded(frame_buffer->lock(&bytes, nullptr, nullptr))) {
            std::memset(bytes, 0, frame_buffer_size);
            frame_buffer->unlock();
        }
        result = check(MediaSample::create(&frameSample), "MFCreateSample(&frame_sample)");
    }
    if (succeeded(result))
        result = check(sink_writer->beginWriting(), "sink_writer->BeginWriting()");

    if (failed(result))
        releaseSetup();
    return result;
}

int ScreenRecorderImpl::processFrame(const QImage &img)
{
    if (!sink_writer || !frame_buffer || !frameSample)
        return kUnexpected;
    if (img.isNull())
        return kInvalidArg;

    QImage converted;
    const QImage *source = &img;
    if (img.format() != QImage::Format_RGB32 && img.format() != QImage::Format_ARGB32
        && img.format() != QImage::Format_ARGB32_Premultiplied) {
        converted = img.convertToFormat(QImage::Format_RGB32);
        source = &converted;
    }

    quint8 *pFrame = nullptr;
    Result result = check(frame_buffer->lock(&pFrame, nullptr, nullptr), "frame_buffer->Lock(&pFrame, NULL, NULL)");
    if (failed(result))
        return result;
    // Bottom-up, as RGB32 without a stride attribute is laid out: buffer
    // row i holds the image's row h - 1 - i.
    const size_t stride = size_t(mWidth) * 4;
    const int rows = qMin(source->height(), int(mHeight));
    const size_t rowBytes = size_t(qMin(source->width(), int(mWidth))) * 4;
    for (int i = 0; i < rows; ++i)
        std::memcpy(pFrame + size_t(i) * stride, source->constScanLine(source->height() - 1 - i), rowBytes);
    result = check(frame_buffer->unlock(), "frame_buffer->Unlock()");
    if (succeeded(result))
        result = check(frame_buffer->setCurrentLength(frame_buffer_size),
                       "frame_buffer->SetCurrentLength(frame_buffer_size)");
    if (failed(result))
        return result;

    frameSample->removeAllBuffers();
    result = check(frameSample->addBuffer(frame_buffer), "frameSample->AddBuffer(frame_buffer)");
    if (succeeded(result))
        result = check(frameSample->setSampleTime(sample_time), "frameSample->SetSampleTime(sample_time)");
    if (succeeded(result))
        result = check(frameSample->setSampleDuration(sample_duration),
                       "frameSample->SetSampleDuration(sample_duration)");
    if (failed(result))
        return result;

    std::shared_ptr<MediaSample> resultSample;
    if (video_xform) {
        result = check(transformSample(video_xform.get(), 0, 0, frameSample, &resultSample),
                       "transformSample(0, 0, frameSample, &resultSample)");
        if (succeeded(result))
            result = check(resultSample->setSampleTime(sample_time), "resultSample->SetSampleTime(sample_time)");
        if (succeeded(result))
            result = check(resultSample->setSampleDuration(sample_duration),
                           "resultSample->SetSampleDuration(sample_duration)");
        if (failed(result))
            return result;
    }

    result = check(sink_writer->writeSample(video_stream_index, resultSample ? resultSample : frameSample),
                   "sink_writer->WriteSample(video_stream_index, frameSample)");
    if (succeeded(result))
        sample_time += sample_duration;
    return result;
}

Result ScreenRecorderImpl::transformSample(Transform *transform, quint32 inputStreamId, quint32 flags,
                                           const std::shared_ptr<MediaSample> &input,
                                           std::shared_ptr<MediaSample> *output)
{
    if (!transform || !input || !output)
        return kPointer;
    output->reset();

    bool notAccepted = false;
    Result result = transform->processInput(inputStreamId, input, flags);
    if (result == kNotAccepting) {
        notAccepted = true;
    } else if (failed(result)) {
        logging::logFailure("IMFTransform::ProcessInput #1", result);
        return result;
    }

    Transform::StreamInfo inputInfo;
    Transform::StreamInfo outputInfo;
    result = check(transform->getInputStreamInfo(inputStreamId, &inputInfo), "video_xform->GetInputStreamInfo(iid, &isi)");
    if (succeeded(result))
        result = check(transform->getOutputStreamInfo(0, &outputInfo), "video_xform->GetOutputStreamInfo(0, &si)");
    if (failed(result))
        return result;

    Transform::OutputDataBuffer outputBuffer;
    outputBuffer.streamId = 0;
    if (!(outputInfo.flags & Transform::kProvidesSamples)) {
        if (outputInfo.size == 0) {
            qDebug("Output sample was expected to be provided by encoder");
            return kNotFound;
        }
        std::shared_ptr<MediaSample> sample;
        result = check(MediaSample::create(&sample), "MFCreateSample(&output_sample)");
        if (failed(result))
            return result;
        std::shared_ptr<MemoryBuffer> bb;
        result = check(MemoryBuffer::create(outputInfo.size, &bb), "MFCreateMemoryBuffer(si.cbSize, &bb)");
        if (failed(result))
            return result;
        sample->addBuffer(bb);
        outputBuffer.sample = std::move(sample);
    }

    quint32 status = 0;
    result = transform->processOutput(0, 1, &outputBuffer, &status);
    if (result == kNeedMoreInput && notAccepted) {
        result = check(transform->processInput(inputStreamId, input, 0), "video_xform->ProcessInput(iid, input_sample, 0)");
        if (failed(result))
            return result;
        result = check(transform->processOutput(0, 1, &outputBuffer, &status),
                       "video_xform->ProcessOutput(0, 1, &output_buffer, &status)");
        if (failed(result))
            return result;
    } else if (failed(result)) {
        logging::logFailure("IMFTransform::ProcessOutput #1", result);
        return result;
    }

    if (!outputBuffer.sample) {
        qDebug("MFT_OUTPUT_DATA_BUFFER: Output sample not set");
        return kNotFound;
    }
    *output = std::move(outputBuffer.sample);
    return kOk;
}

int ScreenRecorderImpl::finalize()
{
    Result result = parent->status();
    if (!failed(result)) {
        result = sink_writer ? sink_writer->finalize() : kUnexpected;
        if (failed(result))
            logging::logFailure("IMFSinkWriter::Finalize", result);
    }
    if (mStarted) {
        shutdown();
        mStarted = false;
    }
    if (mThreadInitialized) {
        uninitializeThread();
        mThreadInitialized = false;
    }
    return result;
}
