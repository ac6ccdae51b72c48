/*
 * Reads a written video file back for the tests. It opens the file with libavformat and accepts
 * only files with exactly one stream. From that stream it takes the container, codec, size,
 * average frame rate and duration. It then decodes every packet with libavcodec, counts the
 * packets and turns the first decoded frame into a Qt image through toImage. If a file cannot be
 * opened or has any other number of streams, read returns a probe with opened false and zero
 * fields.
 */
#include "Mp4Probe.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace {

// Converts a decoded frame to a 32-bit image at the same size. Point sampling is enough because
// nothing is scaled. BGRA bytes in memory match Format_RGB32's 0xffRRGGBB words on little-endian
// hosts.
QImage toImage(const AVFrame *frame)
{
    QImage image(frame->width, frame->height, QImage::Format_RGB32);
    SwsContext *sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    // Returns a null image when swscale has no conversion for this format. read checks isNull for
    // every decoded frame, so a later frame gets another try.
    if (!sws)
        return QImage();
    // Only BT.709 is told apart; every other colour space uses the library's default coefficients.
    const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int *coefficients = sws_getCoefficients(space);
    // The source range follows the frame, full only for JPEG range, and the destination is full
    // range. Brightness is 0, and contrast and saturation are 1.0 in 16.16 fixed point, so colours
    // are only converted, not adjusted.
    sws_setColorspaceDetails(sws, coefficients, frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0, coefficients, 1, 0,
                             1 << 16, 1 << 16);
    // Packed output uses the first plane only, with the image's own bytes per line as its stride.
    uint8_t *dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);
    return image;
}

} // namespace

Mp4Probe Mp4Probe::read(const QString &path)
{
    Mp4Probe probe;
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return probe;
    // Only single-stream files count as opened; streams[0] below relies on that.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams != 1) {
        avformat_close_input(&format);
        return probe;
    }
    probe.opened = true;
    probe.container = QString::fromLatin1(format->iformat->name);
    AVStream *stream = format->streams[0];
    probe.codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
    probe.width = stream->codecpar->width;
    probe.height = stream->codecpar->height;
    // The average frame rate as a double, e.g. 15/1 gives 15.0.
    probe.fps = av_q2d(stream->avg_frame_rate);
    // Duration stays 0 when the stream reports none. Otherwise ticks are scaled by the time base,
    // e.g. 15360 ticks at 1/15360 give 1.0 s.
    if (stream->duration != AV_NOPTS_VALUE)
        probe.duration = stream->duration * av_q2d(stream->time_base);

    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext *context = decoder ? avcodec_alloc_context3(decoder) : nullptr;
    // If no decoder exists or it fails to open, the header fields are still returned, but packets
    // stays 0 and firstFrame stays null.
    if (context && avcodec_parameters_to_context(context, stream->codecpar) >= 0
        && avcodec_open2(context, decoder, nullptr) >= 0) {
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        // Drains every frame the decoder has ready. Only the first one is converted; each is
        // unreferenced so the same AVFrame can be reused.
        auto takeFrames = [&] {
            while (avcodec_receive_frame(context, frame) >= 0) {
                if (probe.firstFrame.isNull())
                    probe.firstFrame = toImage(frame);
                av_frame_unref(frame);
            }
        };
        // Every packet read is counted, whether or not the decoder accepts it.
        while (av_read_frame(format, packet) >= 0) {
            ++probe.packets;
            if (avcodec_send_packet(context, packet) >= 0)
                takeFrames();
            av_packet_unref(packet);
        }
        // A null packet puts the decoder into draining mode, so frames it still buffers come out
        // before the close.
        avcodec_send_packet(context, nullptr);
        takeFrames();
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    // Reached on every path after a successful open; avcodec_free_context accepts a null context.
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return probe;
}
