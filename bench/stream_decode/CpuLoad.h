#pragma once

// Pinning and load for a benchmark run: the process (every thread it has and
// every thread and child it starts later) on a set of CPUs, and busy loops
// on the same CPUs, as other work on a machine is. Each hop between threads
// or processes then waits for a scheduler slice.
#include <sys/types.h>

#include <string>
#include <vector>

namespace streambench {

class CpuLoad
{
public:
    CpuLoad() = default;
    ~CpuLoad();
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

    // A list as taskset takes it ("6,7", "4-7", "0,2-3"); false when it is
    // malformed or names no CPU of this machine.
    bool parse(const std::string &list, std::string *error);
    bool hasCpus() const { return !mCpus.empty(); }
    // Pins this process's threads (and what they start from now on).
    bool pin(std::string *error) const;
    // `count` child processes that spin in user space on the same CPUs
    // (any CPU without a list) until stop(); they end with this process too.
    bool start(int count, std::string *error);
    void stop();
    // "CPUs 6,7, 2 busy loops" for the report.
    std::string describe() const;

private:
    std::vector<int> mCpus;
    std::string mList;
    std::vector<pid_t> mLoops;
};

} // namespace streambench
