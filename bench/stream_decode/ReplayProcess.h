#pragma once

// The replaying server in a process of its own, as a real server is: one
// session of rfb-replay-server, started as a child process, in place of the
// in-process ReplayServer's thread. Its lines (listening, clock, client,
// session) give what ReplayServer reports itself: the times on the steady
// clock, which both processes share, and what the client asked for. Its
// output is read only outside the timed part: nothing of it wakes the
// client's thread while the client runs.
#include "ReplayServer.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>

namespace streambench {

class ReplayProcess
{
public:
    // program: the rfb-replay-server executable; recording: the file it serves.
    ReplayProcess(std::string program, std::string recording);
    ~ReplayProcess();
    ReplayProcess(const ReplayProcess &) = delete;
    ReplayProcess &operator=(const ReplayProcess &) = delete;

    // Starts a server for one session of the body up to update `updates`
    // and waits until it listens; false with the reason in *error.
    bool start(size_t updates, std::chrono::milliseconds timeout, Pacing pacing, std::string *error);
    uint16_t port() const { return mPort; }
    // Paced: true once the server has seen the request after the last update.
    bool ended();
    // Waits for the session's last lines and the server's exit (the client
    // has closed) and returns what they say.
    ServedSession wait();

private:
    // Reads what the server wrote, waiting up to `waitMs` for more (0: only
    // what is there); false at the end of its output.
    bool pump(int waitMs);
    void takeLine(const std::string &text);
    void stop();

    std::string mProgram;
    std::string mRecording;
    pid_t mPid = -1;
    int mOut = -1;
    std::string mPending;
    uint16_t mPort = 0;
    bool mEnded = false;
    bool mClosed = false;
    std::chrono::steady_clock::time_point mDeadline;
    ServedSession mResult;
};

} // namespace streambench
