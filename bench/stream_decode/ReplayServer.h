#pragma once

// A loopback RFB server that replays a recorded session to one client at a
// time: it answers the handshake with the recorded replies, waits for the
// client's first FramebufferUpdateRequest, then sends the recorded server
// messages up to a given update as fast as the client reads them. It notes
// what the client asked for, so that the benchmark can check that every
// client negotiated what the recording was made with.
#include "RecordedSession.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace streambench {

using Clock = std::chrono::steady_clock;

// The client's SetPixelFormat, as sent.
struct ClientPixelFormat
{
    int bitsPerPixel = 0, depth = 0, bigEndian = 0, trueColour = 0;
    int redMax = 0, greenMax = 0, blueMax = 0, redShift = 0, greenShift = 0, blueShift = 0;

    // Equal apart from the byte-order flag: Tight sends 32-bit depth-24
    // pixels as three bytes R, G, B, so the flag changes no byte on the wire.
    bool sameLayout(const ClientPixelFormat &o) const
    {
        return bitsPerPixel == o.bitsPerPixel && depth == o.depth && trueColour == o.trueColour && redMax == o.redMax
            && greenMax == o.greenMax && blueMax == o.blueMax && redShift == o.redShift && greenShift == o.greenShift
            && blueShift == o.blueShift;
    }
    std::string describe() const;
};

// What a client asked for, and when its stream started.
struct ServedSession
{
    bool ok = false;
    std::string error;
    bool pixelFormatSet = false;
    ClientPixelFormat pixelFormat;
    std::vector<int32_t> encodings;
    Clock::time_point firstRequest;
    uint64_t bytesSent = 0;

    bool hasEncoding(int32_t e) const;
    // The level of the first -256..-247 (compress) or -32..-23 (quality) entry, or -1.
    int compressLevel() const;
    int qualityLevel() const;
    std::string describeEncodings() const;
};

class ReplayServer
{
public:
    explicit ReplayServer(const RecordedSession &session);
    ~ReplayServer();
    ReplayServer(const ReplayServer &) = delete;
    ReplayServer &operator=(const ReplayServer &) = delete;

    // Listens on 127.0.0.1 on a free port.
    bool listen(std::string *error);
    uint16_t port() const { return mPort; }

    // Serves the next connection on a thread of its own: the body up to and
    // including update `updates`, then waits for the client to close. The
    // connection is cut when it has not ended within `timeout`.
    void start(size_t updates, std::chrono::milliseconds timeout);
    ServedSession wait();

private:
    void serve(size_t updates, std::chrono::milliseconds timeout);

    const RecordedSession &mSession;
    int mListener = -1;
    uint16_t mPort = 0;
    std::thread mThread;
    ServedSession mResult;
};

} // namespace streambench
