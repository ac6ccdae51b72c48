#include "MediaPlatform.h"

#include <atomic>

#include "platform/media/FfmpegLibrary.h"

namespace platform {
namespace media {

namespace {
std::atomic<int> gStartups{0};
thread_local int tThreadInits = 0;
} // namespace

Result startup()
{
    registerResultTexts();
    // FFmpeg is loaded here, by the first recording, not at the process's start.
    const FfmpegLibrary *av = FfmpegLibrary::instance();
    if (!av)
        return kCodecNotFound;
    if (gStartups.fetch_add(1) == 0) {
        // The encoder's statistics and notices would otherwise go to stderr
        // on every recording; real errors surface as result codes.
        av->av_log_set_level(AV_LOG_ERROR);
    }
    return kOk;
}

Result shutdown()
{
    int current = gStartups.load();
    while (current > 0) {
        if (gStartups.compare_exchange_weak(current, current - 1))
            return kOk;
    }
    return kPlatformNotInitialized;
}

bool isStarted()
{
    return gStartups.load() > 0;
}

int startupCount()
{
    return gStartups.load();
}

Result initializeThread()
{
    ++tThreadInits;
    return kOk;
}

Result uninitializeThread()
{
    if (tThreadInits == 0)
        return kUnexpected;
    --tThreadInits;
    return kOk;
}

int threadInitializationCount()
{
    return tThreadInits;
}

} // namespace media
} // namespace platform
