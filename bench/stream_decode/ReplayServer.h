#pragma once

// A loopback RFB server that replays a recorded session to one client at a
// time: it answers the handshake with the recorded replies, waits for the
// client's first FramebufferUpdateRequest, then sends the recorded server
// messages up to a given update, either as fast as the client reads them
// (flood) or the way a real server sends them (paced): one recorded update
// per FramebufferUpdateRequest. It notes what the client asked for, so that
// the benchmark can check that every client negotiated what the recording
// was made with.
#include "RecordedSession.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace streambench {

using Clock = std::chrono::steady_clock;

// Flood: everything from the first request on, as fast as the client reads.
// Paced: a real server's pacing. A request releases the next recorded
// update; requests that come while an update is still being written, or
// several read at once, merge into one; after the last update the session
// ends with the next request (the one a real server would hold until
// something changed), and the connection stays open until the client closes:
// incremental requests wait for ever, a request for the whole screen gets an
// empty update (nothing changed), so a client that checks on a quiet server
// stays connected.
enum class Pacing { Flood, Paced };

// The client's SetPixelFormat, as sent.
struct ClientPixelFormat
{
    int bitsPerPixel = 0, depth = 0, bigEndian = 0, trueColour = 0;
    int redMax = 0, greenMax = 0, blueMax = 0, redShift = 0, greenShift = 0, blueShift = 0;

    // The same bytes on the wire: equal; in the other byte order when no
    // pixel follows it (Tight's three-byte pixels); or 32-bit pixels of
    // byte-aligned channels told in the other byte order (a channel at
    // shift s big-endian is at 24 - s little-endian).
    bool sameLayout(const ClientPixelFormat &o, bool byteOrderMatters = true) const
    {
        const bool sameMaxima = bitsPerPixel == o.bitsPerPixel && depth == o.depth && trueColour == o.trueColour
            && redMax == o.redMax && greenMax == o.greenMax && blueMax == o.blueMax;
        const bool sameShifts = redShift == o.redShift && greenShift == o.greenShift && blueShift == o.blueShift;
        if (bigEndian == o.bigEndian || !byteOrderMatters)
            return sameMaxima && sameShifts;
        return sameMaxima && bitsPerPixel == 32 && redShift % 8 == 0 && greenShift % 8 == 0 && blueShift % 8 == 0
            && redShift == 24 - o.redShift && greenShift == 24 - o.greenShift && blueShift == 24 - o.blueShift;
    }
    std::string describe() const;
};

// SetEncodings' list as the replay server's "client" line names it, and
// back: "Tight, CopyRect, PointerPos, LastRect, DesktopSize, CompressLevel 9,
// QualityLevel 7", every entry in the client's order by the name of its row
// of the viewer's encoding table (a level with its row's name and the
// level), any other as "encoding <number>"; "none" for an empty list.
std::string describeEncodings(const std::vector<int32_t> &encodings);
std::vector<int32_t> parseEncodingDescription(const std::string &text);

// What a client asked for, and when its stream started.
struct ServedSession
{
    bool ok = false;
    std::string error;
    bool pixelFormatSet = false;
    ClientPixelFormat pixelFormat;
    std::vector<int32_t> encodings;
    Clock::time_point firstRequest;
    // Paced: when the request that follows the last update came (or when the
    // last update was written, for a request that was already waiting).
    Clock::time_point endRequest;
    bool ended = false;
    uint64_t requests = 0;
    uint64_t mergedRequests = 0;
    uint64_t bytesSent = 0;
    // Paced: from the last byte of each update written to the request that
    // follows it, summed: the client's share of the paced time (the rest is
    // the server's and the loopback's).
    Clock::duration clientWait{};

    // Paced: seconds from the first request to the one after the last update.
    double pacedSeconds() const { return std::chrono::duration<double>(endRequest - firstRequest).count(); }

    bool hasEncoding(int32_t e) const;
    // The level of the first -256..-247 (compress) or -32..-23 (quality) entry, or -1.
    int compressLevel() const;
    int qualityLevel() const;
    // The pixel encodings of the viewer's encoding table among those asked
    // for, by the table's names, in the client's order.
    std::vector<std::string> pixelEncodingNames() const;
    std::string describeEncodings() const { return streambench::describeEncodings(encodings); }
};

class ReplayServer
{
public:
    explicit ReplayServer(const RecordedSession &session);
    ~ReplayServer();
    ReplayServer(const ReplayServer &) = delete;
    ReplayServer &operator=(const ReplayServer &) = delete;

    // Listens on 127.0.0.1 on the port (0: a free one).
    bool listen(std::string *error, uint16_t port = 0);
    uint16_t port() const { return mPort; }

    // Called on the serving thread with the session so far when the first
    // request comes and, paced, when the session ends; set them before start().
    using Observer = std::function<void(const ServedSession &)>;
    void setOnFirstRequest(Observer callback) { mOnFirstRequest = std::move(callback); }
    void setOnEnd(Observer callback) { mOnEnd = std::move(callback); }

    // Serves the next connection on a thread of its own: the body up to and
    // including update `updates`, then waits for the client to close. The
    // connection is cut when it has not ended within `timeout`.
    void start(size_t updates, std::chrono::milliseconds timeout, Pacing pacing = Pacing::Flood);
    ServedSession wait();
    // Paced: true once the session of the last start() has ended (any thread may ask).
    bool ended() const { return mEnded.load(); }

private:
    void serve(size_t updates, std::chrono::milliseconds timeout, Pacing pacing);

    const RecordedSession &mSession;
    int mListener = -1;
    uint16_t mPort = 0;
    std::thread mThread;
    ServedSession mResult;
    Observer mOnFirstRequest;
    Observer mOnEnd;
    std::atomic<bool> mEnded{false};
};

} // namespace streambench
