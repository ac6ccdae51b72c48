#include "LibvncClientRun.h"

#include <rfb/rfbclient.h>

#include <sys/resource.h>
#include <time.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// libvncclient's own TurboJPEG layer, which it does not free itself.
extern "C" int tjDestroy(void *handle);

namespace streambench {

namespace {

// libvncclient logs through two global function pointers; its chatter would
// be timed with it, so it is kept (the last line) only to explain a failure.
char gLastLog[512];

void quietLog(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(gLastLog, sizeof gLastLog, format, args);
    va_end(args);
}

struct RunState
{
    uint64_t wanted = 0;
    uint64_t done = 0;
    std::chrono::steady_clock::time_point finished;
    long faultsAtEnd = 0;
    double cpuAtEnd = 0;
};

int gTag;

void onFinishedUpdate(rfbClient *client)
{
    auto *state = static_cast<RunState *>(rfbClientGetClientData(client, &gTag));
    if (++state->done == state->wanted) {
        state->finished = std::chrono::steady_clock::now();
        state->faultsAtEnd = threadMinorFaults();
        state->cpuAtEnd = threadCpuSeconds();
    }
}

std::string lastLog()
{
    std::string text = gLastLog;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

long threadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

LibvncClientResult runLibvncClient(uint16_t port, const LibvncClientConfig &config, uint64_t updates,
                                   const FrameInspector &inspect)
{
    LibvncClientResult result;
    const long faultsAtStart = threadMinorFaults();
    const double cpuAtStart = threadCpuSeconds();
    rfbClientLog = quietLog;
    rfbClientErr = quietLog;
    gLastLog[0] = 0;

    rfbClient *client = rfbGetClient(8, 3, 4);
    if (!client) {
        result.error = "rfbGetClient failed";
        return result;
    }
    // The engine's pixel format, told in the machine's byte order: libvncclient
    // 0.9.14 writes Tight's three-byte pixels in the machine's order whatever
    // the format says, the pixels of other encodings (Hextile's, raw ones)
    // as they come, and JPEG right only with the pad byte on top. Without
    // pixels that follow the byte order in the recording, the engine's
    // layout in the machine's order is the same bytes on the wire. With them,
    // a 32-bit pixel of 8-bit channels is told with each channel at the
    // other end of the pixel (a shift of s big-endian is 24 - s
    // little-endian): the same bytes again, though JPEG then comes out wrong.
    const bool machineBigEndian = __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__;
    const bool otherOrder = config.bigEndian != machineBigEndian;
    const bool swapped = otherOrder && config.byteOrderMatters && config.bitsPerPixel == 32
        && config.redShift % 8 == 0 && config.greenShift % 8 == 0 && config.blueShift % 8 == 0;
    const bool bigEndian = (otherOrder && (swapped || !config.byteOrderMatters)) ? machineBigEndian : config.bigEndian;
    client->format.bitsPerPixel = config.bitsPerPixel;
    client->format.depth = config.depth;
    client->format.trueColour = 1;
    client->format.bigEndian = bigEndian ? 1 : 0;
    client->format.redMax = 255;
    client->format.greenMax = 255;
    client->format.blueMax = 255;
    client->format.redShift = swapped ? 24 - config.redShift : config.redShift;
    client->format.greenShift = swapped ? 24 - config.greenShift : config.greenShift;
    client->format.blueShift = swapped ? 24 - config.blueShift : config.blueShift;
    // Read while connecting; it outlives the client.
    std::string encodings;
    for (const std::string &name : config.encodings) {
        if (!encodings.empty())
            encodings += ' ';
        for (char c : name)
            encodings += char(std::tolower(static_cast<unsigned char>(c)));
    }
    client->appData.encodingsString = encodings.c_str();
    client->appData.compressLevel = config.compressLevel;
    client->appData.qualityLevel = config.qualityLevel;
    client->appData.enableJPEG = config.qualityLevel >= 0 ? TRUE : FALSE;
    client->appData.useRemoteCursor = FALSE;
    client->canHandleNewFBSize = TRUE;
    std::free(client->serverHost);
    client->serverHost = strdup("127.0.0.1");
    client->serverPort = port;
    client->FinishedFrameBufferUpdate = onFinishedUpdate;

    RunState state;
    state.wanted = updates;
    rfbClientSetClientData(client, &gTag, &state);

    // rfbInitClient frees the client itself when it fails.
    if (!rfbInitClient(client, nullptr, nullptr)) {
        result.error = "libvncclient could not connect: " + lastLog();
        return result;
    }
    // Blocking reads on a client of its own thread: each call handles one
    // server message and waits in read() for what it needs, so no select()
    // time-out can stall a message that already sits in libvncclient's buffer.
    while (state.done < updates) {
        if (!HandleRFBServerMessage(client)) {
            result.error = "libvncclient stopped after " + std::to_string(state.done) + " updates: " + lastLog();
            break;
        }
    }
    result.updates = state.done;
    result.finished = state.finished;
    result.minorFaults = state.faultsAtEnd - faultsAtStart;
    result.cpuSeconds = state.cpuAtEnd - cpuAtStart;
    if (state.done >= updates) {
        result.ok = true;
        // Back to the engine's layout (outside the timed part).
        auto *pixels = reinterpret_cast<uint32_t *>(client->frameBuffer);
        if (swapped) {
            for (size_t i = 0, n = size_t(client->width) * size_t(client->height); i < n; ++i)
                pixels[i] = __builtin_bswap32(pixels[i]);
        }
        inspect(client->width, client->height, pixels);
    }
    std::free(client->frameBuffer);
    client->frameBuffer = nullptr;
    if (client->tjhnd) {
        tjDestroy(client->tjhnd);
        client->tjhnd = nullptr;
    }
    rfbClientCleanup(client);
    return result;
}

} // namespace streambench
