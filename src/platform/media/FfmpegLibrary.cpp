/*
 * Loads the four FFmpeg libraries at run time and fills FfmpegLibrary's function pointers from
 * them. instance() builds the single object on first use through a function-local static.
 * Concurrent first callers therefore wait for one load, and a failed load yields null for every
 * later call, with no retry. isLoaded() reads an atomic flag that is set only after a successful
 * load, so it never triggers loading itself.
 */
#include "FfmpegLibrary.h"

#include <QDebug>
#include <QLibrary>

#include <atomic>

namespace platform {
namespace media {

namespace {

// Set once, after load() succeeds, and never cleared.
std::atomic<bool> gLoaded{false};

// Loads a library by name and major version ("libavformat.so.59").
std::unique_ptr<QLibrary> openLibrary(const char *name, int major)
{
    // Given a version number, QLibrary looks for the versioned file name, so the file must match
    // the major version the headers were built with.
    auto library = std::make_unique<QLibrary>(QString::fromLatin1(name), major);
    if (library->load())
        return library;
    qWarning("media: %s", qPrintable(library->errorString()));
    return nullptr;
}

// Casts the resolved symbol to the exact pointer type of the member it fills; when the symbol is
// absent, the member stays null and a warning is logged.
template<class Function>
bool resolve(QLibrary *library, const char *name, Function *out)
{
    *out = reinterpret_cast<Function>(library->resolve(name));
    if (!*out)
        qWarning("media: %s has no %s", qPrintable(library->fileName()), name);
    return *out != nullptr;
}

} // namespace

const FfmpegLibrary *FfmpegLibrary::instance()
{
    // Built once, by the first caller; the others wait for it.
    static const FfmpegLibrary *const loaded = [] {
        auto *library = new FfmpegLibrary;
        // On failure the object and its QLibrary handles are deleted, and the null result stays
        // cached for the life of the process.
        if (library->load()) {
            gLoaded.store(true);
            return static_cast<const FfmpegLibrary *>(library);
        }
        delete library;
        return static_cast<const FfmpegLibrary *>(nullptr);
    }();
    return loaded;
}

bool FfmpegLibrary::isLoaded()
{
    return gLoaded.load();
}

FfmpegLibrary::FfmpegLibrary() = default;
FfmpegLibrary::~FfmpegLibrary() = default;

bool FfmpegLibrary::load()
{
    // The libraries are never unloaded (QLibrary's destructor leaves them):
    // FFmpeg and its codecs stay once a recording has needed them.
    mFormat = openLibrary("avformat", LIBAVFORMAT_VERSION_MAJOR);
    mCodec = openLibrary("avcodec", LIBAVCODEC_VERSION_MAJOR);
    mUtil = openLibrary("avutil", LIBAVUTIL_VERSION_MAJOR);
    mScale = openLibrary("swscale", LIBSWSCALE_VERSION_MAJOR);
    if (!mFormat || !mCodec || !mUtil || !mScale)
        return false;
    QLibrary *format = mFormat.get();
    QLibrary *codec = mCodec.get();
    QLibrary *util = mUtil.get();
    QLibrary *scale = mScale.get();
    bool ok = true;
    // &= does not short-circuit, so every symbol is still looked up and each missing one is
    // logged; ok ends false if any lookup failed.
    ok &= resolve(format, "avformat_alloc_output_context2", &avformat_alloc_output_context2);
    ok &= resolve(format, "avformat_free_context", &avformat_free_context);
    ok &= resolve(format, "avformat_new_stream", &avformat_new_stream);
    ok &= resolve(format, "avformat_write_header", &avformat_write_header);
    ok &= resolve(format, "av_interleaved_write_frame", &av_interleaved_write_frame);
    ok &= resolve(format, "av_write_trailer", &av_write_trailer);
    ok &= resolve(format, "avio_open2", &avio_open2);
    ok &= resolve(format, "avio_closep", &avio_closep);
    ok &= resolve(format, "avio_flush", &avio_flush);
    ok &= resolve(codec, "avcodec_find_encoder", &avcodec_find_encoder);
    ok &= resolve(codec, "avcodec_find_encoder_by_name", &avcodec_find_encoder_by_name);
    ok &= resolve(codec, "avcodec_alloc_context3", &avcodec_alloc_context3);
    ok &= resolve(codec, "avcodec_free_context", &avcodec_free_context);
    ok &= resolve(codec, "avcodec_open2", &avcodec_open2);
    ok &= resolve(codec, "avcodec_parameters_from_context", &avcodec_parameters_from_context);
    ok &= resolve(codec, "avcodec_send_frame", &avcodec_send_frame);
    ok &= resolve(codec, "avcodec_receive_packet", &avcodec_receive_packet);
    ok &= resolve(codec, "av_packet_alloc", &av_packet_alloc);
    ok &= resolve(codec, "av_packet_free", &av_packet_free);
    ok &= resolve(codec, "av_packet_unref", &av_packet_unref);
    ok &= resolve(codec, "av_packet_rescale_ts", &av_packet_rescale_ts);
    ok &= resolve(util, "av_log_set_level", &av_log_set_level);
    ok &= resolve(util, "av_strerror", &av_strerror);
    ok &= resolve(util, "av_dict_set", &av_dict_set);
    ok &= resolve(util, "av_dict_free", &av_dict_free);
    ok &= resolve(util, "av_frame_alloc", &av_frame_alloc);
    ok &= resolve(util, "av_frame_free", &av_frame_free);
    ok &= resolve(util, "av_frame_unref", &av_frame_unref);
    ok &= resolve(util, "av_buffer_create", &av_buffer_create);
    ok &= resolve(util, "av_rescale_q_rnd", &av_rescale_q_rnd);
    ok &= resolve(scale, "sws_getContext", &sws_getContext);
    ok &= resolve(scale, "sws_freeContext", &sws_freeContext);
    ok &= resolve(scale, "sws_getCoefficients", &sws_getCoefficients);
    ok &= resolve(scale, "sws_setColorspaceDetails", &sws_setColorspaceDetails);
    ok &= resolve(scale, "sws_scale", &sws_scale);
    return ok;
}

} // namespace media
} // namespace platform
