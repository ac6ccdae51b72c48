/*
 * Pins the benchmark and loads its CPUs. parse() turns a taskset-style list into CPU numbers,
 * pin() applies them to every thread the process has, and start() forks spinning children onto the
 * same set. parse() must come before pin() and start(), as both read its list; with none parsed,
 * pin() does nothing and the loops run on any CPU. The children live until stop(), which the
 * destructor also calls.
 */
#include "CpuLoad.h"

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace streambench {

namespace {

bool setAffinity(pid_t task, const std::vector<int> &cpus)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus)
        CPU_SET(cpu, &set);
    return sched_setaffinity(task, sizeof set, &set) == 0;
}

} // namespace

CpuLoad::~CpuLoad()
{
    stop();
}

bool CpuLoad::parse(const std::string &list, std::string *error)
{
    mCpus.clear();
    const long available = sysconf(_SC_NPROCESSORS_CONF);
    size_t at = 0;
    // The test is <= so an empty list still makes one pass and fails on its empty part; "0,2-3"
    // gives 0, 2 and 3, while "6," or "6-" is rejected.
    while (at <= list.size()) {
        const size_t comma = list.find(',', at);
        const std::string part = list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        char *end = nullptr;
        // Cleared so that an overflowing number, which strtol reports by ERANGE, fails the check
        // below.
        errno = 0;
        const long first = std::strtol(part.c_str(), &end, 10);
        long last = first;
        if (end != part.c_str() && *end == '-') {
            const char *second = end + 1;
            last = std::strtol(second, &end, 10);
            if (end == second)
                end = nullptr;
        }
        if (part.empty() || !end || *end != '\0' || errno != 0 || first < 0 || last < first || last >= available
            || last >= CPU_SETSIZE) {
            *error = "--cpus: \"" + list + "\" is not a list of this machine's CPUs (0-" + std::to_string(available - 1)
                + ")";
            mCpus.clear();
            return false;
        }
        for (long cpu = first; cpu <= last; ++cpu)
            mCpus.push_back(int(cpu));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    mList = list;
    return true;
}

bool CpuLoad::pin(std::string *error) const
{
    if (mCpus.empty())
        return true;
    // Every thread there is now; those started later inherit the calling thread's set.
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks) {
        *error = std::string("cannot list this process's threads: ") + std::strerror(errno);
        return false;
    }
    bool ok = true;
    while (dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        // Each thread is tried even after one fails; ok keeps any failure.
        ok = setAffinity(pid_t(std::atoi(entry->d_name)), mCpus) && ok;
    }
    closedir(tasks);
    if (!ok)
        *error = "cannot pin to CPUs " + mList + ": " + std::strerror(errno);
    return ok;
}

bool CpuLoad::start(int count, std::string *error)
{
    const pid_t parent = getpid();
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid < 0) {
            *error = std::string("cannot start a busy loop: ") + std::strerror(errno);
            stop();
            return false;
        }
        if (pid == 0) {
            // Ends with the benchmark, however it ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // The parent may have ended before prctl took effect, and then no signal would ever
            // come.
            if (getppid() != parent)
                _exit(0);
            // Set again here so the loops land on the list even when pin() was never called.
            if (!mCpus.empty())
                setAffinity(0, mCpus);
            // volatile gives the loop a side effect, so the compiler keeps it and it really spins.
            volatile unsigned long spin = 0;
            for (;;)
                spin = spin + 1;
        }
        mLoops.push_back(pid);
    }
    return true;
}

void CpuLoad::stop()
{
    // All are killed before any is waited for, so they end together; waiting reaps them, and
    // clearing makes a second stop(), as from the destructor, do nothing.
    for (pid_t pid : mLoops)
        kill(pid, SIGKILL);
    for (pid_t pid : mLoops)
        waitpid(pid, nullptr, 0);
    mLoops.clear();
}

std::string CpuLoad::describe() const
{
    return "CPUs " + (mList.empty() ? std::string("any") : mList) + ", " + std::to_string(mLoops.size())
        + " busy loop(s) on them";
}

} // namespace streambench
