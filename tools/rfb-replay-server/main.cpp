// rfb-replay-server: replays a recorded RFB session to any client.
//
//   rfb-replay-server REC [--paced|--flood] [--port N] [--updates N]
//                         [--sessions N] [--timeout SECONDS]
//
// REC holds the server-to-client bytes of a session as rfb-test-server
// --record and rfb-record-proxy write them (bench/recordings). Listens on
// 127.0.0.1 (port N, default 0: a free one) and serves N clients one after
// the other (default 1). Paced (the default), each FramebufferUpdateRequest
// releases the next recorded update, as a real server sends them; after the
// last one the connection stays open until the client closes, as on a quiet
// server (a request for the whole screen gets an empty update). Flood sends
// everything from the first request on as fast as the client reads.
// The client must ask for the pixel format and an encoding of each
// rectangle that the recording's client asked for (the engine's: 32 bits,
// depth 24, big-endian; its encoding table's); security type None.
//
// Standard output, one line each, flushed:
//   listening <port>
//   recording <file> <width>x<height> <updates> updates <bytes> bytes
//   first-request <session>
//   end <session> <ms> ms <requests> requests <merged> merged   (paced: the
//       time from the first request to the request after the last update)
//   client <session> <pixel format>; <encodings asked for, in order, by the
//       names of the viewer's encoding table: "Tight, CopyRect, PointerPos,
//       ..., CompressLevel 9, QualityLevel 7"; others as "encoding <number>">
//   clock <session> <first> <end> <share>   (the first request and, paced,
//       the request after the last update on the steady clock, which every
//       process of the machine shares, and the client's share of the paced
//       time, all in nanoseconds; 0 for what the session did not have)
//   session <session> ok|failed: <reason>   (when the client has closed)
// A session that has not ended within the time-out (default 600 s from its
// start) is cut. Exit status 0 when every session ended well.
#include "RecordedSession.h"
#include "ReplayServer.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

using namespace streambench;

namespace {

void usage()
{
    std::fprintf(stderr, "usage: rfb-replay-server REC [--paced|--flood] [--port N] [--updates N]\n"
                         "                             [--sessions N] [--timeout SECONDS]\n");
}

std::mutex gOut;

void line(const std::string &text)
{
    std::lock_guard<std::mutex> lock(gOut);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

bool number(const char *text, long lo, long hi, long *out)
{
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    std::string path;
    Pacing pacing = Pacing::Paced;
    long port = 0, updatesWanted = 0, sessions = 1, timeoutSeconds = 600;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        bool ok = true;
        if (a == "--paced")
            pacing = Pacing::Paced;
        else if (a == "--flood")
            pacing = Pacing::Flood;
        else if (a == "--port" && hasValue)
            ok = number(argv[++i], 0, 65535, &port);
        else if (a == "--updates" && hasValue)
            ok = number(argv[++i], 0, 1L << 40, &updatesWanted);
        else if (a == "--sessions" && hasValue)
            ok = number(argv[++i], 1, 1000000, &sessions);
        else if (a == "--timeout" && hasValue)
            ok = number(argv[++i], 1, 86400, &timeoutSeconds);
        else if (a.rfind("--", 0) == 0 || !path.empty())
            ok = false;
        else
            path = a;
        if (!ok) {
            usage();
            return 2;
        }
    }
    if (path.empty()) {
        usage();
        return 2;
    }

    RecordedSession session;
    std::string error;
    if (!session.load(path, &error)) {
        std::fprintf(stderr, "rfb-replay-server: %s: %s\n", path.c_str(), error.c_str());
        return 1;
    }
    size_t updates = session.updates.size();
    if (updatesWanted > 0 && size_t(updatesWanted) < updates)
        updates = size_t(updatesWanted);

    ReplayServer server(session);
    if (!server.listen(&error, uint16_t(port))) {
        std::fprintf(stderr, "rfb-replay-server: %s\n", error.c_str());
        return 1;
    }
    line("listening " + std::to_string(server.port()));
    const char *name = std::strrchr(path.c_str(), '/');
    line("recording " + std::string(name ? name + 1 : path.c_str()) + " " + std::to_string(session.width) + "x"
         + std::to_string(session.height) + " " + std::to_string(updates) + " updates "
         + std::to_string(session.bodyEnd(updates) - session.bodyStart) + " bytes");

    // The observers run on the serving thread while this one waits for the session.
    long current = 0;
    server.setOnFirstRequest([&current](const ServedSession &) { line("first-request " + std::to_string(current)); });
    server.setOnEnd([&current](const ServedSession &s) {
        char ms[32];
        std::snprintf(ms, sizeof ms, "%.1f", s.pacedSeconds() * 1000);
        line("end " + std::to_string(current) + " " + ms + " ms " + std::to_string(s.requests) + " requests "
             + std::to_string(s.mergedRequests) + " merged");
    });
    bool failed = false;
    for (current = 1; current <= sessions; ++current) {
        server.start(updates, std::chrono::seconds(timeoutSeconds), pacing);
        const ServedSession result = server.wait();
        if (result.pixelFormatSet || !result.encodings.empty())
            line("client " + std::to_string(current) + " "
                 + (result.pixelFormatSet ? result.pixelFormat.describe() : std::string("server's pixel format")) + "; "
                 + result.describeEncodings());
        const auto ns = [](Clock::duration d) { return std::to_string(std::chrono::nanoseconds(d).count()); };
        line("clock " + std::to_string(current) + " "
             + (result.requests > 0 ? ns(result.firstRequest.time_since_epoch()) : std::string("0")) + " "
             + (result.ended ? ns(result.endRequest.time_since_epoch()) : std::string("0")) + " "
             + ns(result.clientWait));
        if (result.ok) {
            line("session " + std::to_string(current) + " ok");
        } else {
            line("session " + std::to_string(current) + " failed: " + result.error);
            failed = true;
        }
    }
    return failed ? 1 : 0;
}
