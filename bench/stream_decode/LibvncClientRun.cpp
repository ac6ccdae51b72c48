#include "LibvncClientRun.h"

#include <rfb/rfbclient.h>

#include <sys/resource.h>
#include <time.h>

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
    // The engine's framebuffer layout: 32-bit pixels in the machine's byte
    // order with red, green and blue at these shifts.
    client->format.bitsPerPixel = config.bitsPerPixel;
    client->format.depth = config.depth;
    client->format.trueColour = 1;
    client->format.bigEndian = 0;
    client->format.redMax = 255;
    client->format.greenMax = 255;
    client->format.blueMax = 255;
    client->format.redShift = config.redShift;
    client->format.greenShift = config.greenShift;
    client->format.blueShift = config.blueShift;
    client->appData.encodingsString = config.copyRect ? "tight copyrect" : "tight";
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
        inspect(client->width, client->height, reinterpret_cast<const uint32_t *>(client->frameBuffer));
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
