#pragma once

// One session of libvncclient against the replaying server, in its own
// translation unit so that libvncclient's headers meet no Qt or engine header.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace streambench {

// What libvncclient asks the server for: what the engine asked for.
struct LibvncClientConfig
{
    int bitsPerPixel = 32;
    int depth = 24;
    bool bigEndian = true;
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
    // Names of the viewer's encoding table, in order of preference;
    // libvncclient knows them in lower case.
    std::vector<std::string> encodings = {"Tight", "CopyRect"};
    int compressLevel = 9;
    int qualityLevel = 7;
    // Whether the recording holds pixels whose bytes follow the byte order
    // (RecordedSession::byteOrderMatters).
    bool byteOrderMatters = false;
};

struct LibvncClientResult
{
    bool ok = false;
    std::string error;
    uint64_t updates = 0;
    std::chrono::steady_clock::time_point finished;
    // This thread's page faults and CPU seconds from the connection to the end of the last update.
    long minorFaults = 0;
    double cpuSeconds = 0;
};

// Minor page faults and CPU seconds of the calling thread so far.
long threadMinorFaults();
double threadCpuSeconds();

// Looks at a final framebuffer: width, height and 32-bit pixels in the
// machine's byte order (as the engine holds them), rows top to bottom.
using FrameInspector = std::function<void(int width, int height, const uint32_t *pixels)>;

// Connects to 127.0.0.1:port, handles server messages until `updates`
// framebuffer updates have completed, shows the framebuffer to `inspect`,
// then closes.
LibvncClientResult runLibvncClient(uint16_t port, const LibvncClientConfig &config, uint64_t updates,
                                   const FrameInspector &inspect);

} // namespace streambench
