/*
 * Runs the replay server as a child process and follows its standard output line by line to learn
 * its port and, later, the session's timing and outcome. start spawns the child with stdout on a
 * pipe and pumps until a "listening" line gives the port. pump reads whatever is available and
 * passes each complete line to takeLine, which fills mResult. ended checks once without waiting.
 * wait pumps until the pipe closes or the deadline passes, reaps the child and returns the result.
 * stop runs from the destructor and at the start of start; it terminates and reaps any child and
 * closes the pipe.
 */
#include "ReplayProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

// Passed to posix_spawn so the child inherits this process's environment.
extern char **environ;

namespace streambench {

namespace {

// "32 bpp depth 24 big-endian max 255/255/255 shift 16/8/0" as
// ClientPixelFormat::describe writes it.
bool parsePixelFormat(const std::string &text, ClientPixelFormat *pf)
{
    // %15s leaves room for endian's terminating zero, and %n records where the rest of the text
    // starts. A "colour-map" word there is skipped and clears trueColour. The result is true only
    // when all six max and shift values are read.
    char endian[16] = {};
    int used = 0;
    if (std::sscanf(text.c_str(), "%d bpp depth %d %15s %n", &pf->bitsPerPixel, &pf->depth, endian, &used) != 3)
        return false;
    pf->bigEndian = std::strcmp(endian, "big-endian") == 0;
    const char *rest = text.c_str() + used;
    pf->trueColour = std::strncmp(rest, "colour-map", 10) != 0;
    if (!pf->trueColour)
        rest += 10;
    return std::sscanf(rest, " max %d/%d/%d shift %d/%d/%d", &pf->redMax, &pf->greenMax, &pf->blueMax, &pf->redShift,
                       &pf->greenShift, &pf->blueShift)
        == 6;
}

// Treats the server's number as nanoseconds from Clock's epoch.
Clock::time_point steadyAt(long long ns)
{
    return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

} // namespace

ReplayProcess::ReplayProcess(std::string program, std::string recording)
    : mProgram(std::move(program))
    , mRecording(std::move(recording))
{
}

ReplayProcess::~ReplayProcess()
{
    stop();
}

// waitpid blocks until the child has exited after SIGTERM, so no zombie remains. Resetting mPid
// stops a second kill.
void ReplayProcess::stop()
{
    if (mPid > 0) {
        ::kill(mPid, SIGTERM);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    if (mOut >= 0) {
        ::close(mOut);
        mOut = -1;
    }
}

bool ReplayProcess::start(size_t updates, std::chrono::milliseconds timeout, Pacing pacing, std::string *error)
{
    stop();
    mPending.clear();
    mPort = 0;
    mEnded = false;
    mClosed = false;
    mResult = ServedSession();
    // The server cuts the session at its own time-out; this side waits a little longer.
    const long long seconds = std::max<long long>(1, (timeout.count() + 999) / 1000);
    mDeadline = Clock::now() + std::chrono::seconds(seconds + 10);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the pipe's write end as stdout and /dev/null as stdin. dup2 clears
    // close-on-exec on the copy, so only these descriptors reach the child.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const std::string updatesText = std::to_string(updates);
    const std::string timeoutText = std::to_string(seconds);
    std::vector<std::string> args{mProgram, mRecording, pacing == Pacing::Paced ? "--paced" : "--flood",
                                  "--updates", updatesText, "--sessions", "1", "--timeout", timeoutText};
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&mPid, mProgram.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    mOut = pipeFds[0];
    if (spawned != 0) {
        mPid = -1;
        *error = "cannot start " + mProgram + ": " + std::strerror(spawned);
        stop();
        return false;
    }
    // Pumps until a listening line sets mPort. A closed pipe or the passing deadline counts as
    // failure and stops the child.
    while (mPort == 0) {
        if (!pump(int(std::chrono::duration_cast<std::chrono::milliseconds>(mDeadline - Clock::now()).count()))
            || Clock::now() >= mDeadline) {
            *error = mProgram + " did not listen";
            stop();
            return false;
        }
    }
    return true;
}

// Returns false only when the pipe is gone or has closed. A poll time-out or EINTR returns true
// with nothing read, and a partial line stays in mPending until its newline arrives.
bool ReplayProcess::pump(int waitMs)
{
    if (mOut < 0 || mClosed)
        return false;
    pollfd p{mOut, POLLIN, 0};
    if (::poll(&p, 1, std::max(0, waitMs)) <= 0)
        return true;
    char buffer[4096];
    const ssize_t n = ::read(mOut, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0) {
        mClosed = true;
        return false;
    }
    mPending.append(buffer, size_t(n));
    size_t newline;
    while ((newline = mPending.find('\n')) != std::string::npos) {
        takeLine(mPending.substr(0, newline));
        mPending.erase(0, newline + 1);
    }
    return true;
}

void ReplayProcess::takeLine(const std::string &text)
{
    ServedSession &r = mResult;
    unsigned port = 0;
    long long first = 0, end = 0, share = 0;
    int session = 0, used = 0;
    // Each line is recognised by its first word. An "end" line sets mEnded even when its numbers
    // do not parse.
    if (std::sscanf(text.c_str(), "listening %u", &port) == 1) {
        mPort = uint16_t(port);
    } else if (text.rfind("end ", 0) == 0) {
        mEnded = true;
        unsigned long long requests = 0, merged = 0;
        double ms = 0;
        if (std::sscanf(text.c_str(), "end %d %lf ms %llu requests %llu merged", &session, &ms, &requests, &merged)
            == 4) {
            r.requests = requests;
            r.mergedRequests = merged;
        }
    } else if (std::sscanf(text.c_str(), "clock %d %lld %lld %lld", &session, &first, &end, &share) == 4) {
        r.firstRequest = steadyAt(first);
        r.endRequest = steadyAt(end);
        // An end value of 0 means the session never saw an end request.
        r.ended = end != 0;
        r.clientWait = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(share));
    } else if (std::sscanf(text.c_str(), "client %d %n", &session, &used) == 1 && used > 0) {
        const std::string rest = text.substr(size_t(used));
        const size_t semicolon = rest.find("; ");
        // The client line holds the pixel format and the encodings, separated by "; ". Without the
        // separator neither is set.
        if (semicolon != std::string::npos) {
            r.pixelFormatSet = parsePixelFormat(rest.substr(0, semicolon), &r.pixelFormat);
            r.encodings = parseEncodingDescription(rest.substr(semicolon + 2));
        }
    } else if (std::sscanf(text.c_str(), "session %d %n", &session, &used) == 1 && used > 0) {
        const std::string outcome = text.substr(size_t(used));
        // Anything but "ok" is failure. A "failed: " prefix is stripped from the stored reason.
        r.ok = outcome == "ok";
        if (!r.ok)
            r.error = outcome.rfind("failed: ", 0) == 0 ? outcome.substr(8) : outcome;
    }
}

bool ReplayProcess::ended()
{
    // The end line is short: one read without waiting takes it whole once written.
    if (!mEnded)
        pump(0);
    return mEnded;
}

// Each pump waits at most until the deadline, clamped at 0. The loop ends when the pipe closes or
// the deadline passes.
ServedSession ReplayProcess::wait()
{
    while (pump(int(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(mDeadline - Clock::now()).count())))) {
        if (Clock::now() >= mDeadline) {
            mResult.ok = false;
            mResult.error = "the replay server did not end in time";
            break;
        }
    }
    // A closed pipe lets the child be reaped without a signal. Otherwise stop sends SIGTERM.
    if (mPid > 0 && mClosed) {
        // Its output has ended: the server is exiting on its own.
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    stop();
    // Covers a server whose output ended without an "ok" session line and without a reason.
    if (!mResult.ok && mResult.error.empty())
        mResult.error = "the replay server ended without a result";
    return mResult;
}

} // namespace streambench
