/*
 * Starts and stops a private Xvfb server as a child process, and holds one process-wide current
 * display and skip reason for tests. start finds the executable, spawns it with -displayfd writing
 * into a pipe, and waits up to the timeout for a newline-ended display number, which becomes ":N";
 * each failure leaves its reason in mWhy. stop sends SIGTERM, then SIGKILL after five seconds, and
 * reaps the child; the destructor calls it.
 */
#include "XvfbDisplay.h"

#include <QElapsedTimer>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so that Xvfb inherits this process's environment.
extern char **environ;

namespace testsupport {

namespace {
// Points at the object the test main registers; it is not owned here.
XvfbDisplay *gCurrent = nullptr;
QString gSkipReason;
} // namespace

XvfbDisplay::~XvfbDisplay()
{
    stop();
}

XvfbDisplay *XvfbDisplay::current()
{
    return gCurrent;
}

void XvfbDisplay::setCurrent(XvfbDisplay *display)
{
    gCurrent = display;
}

QString XvfbDisplay::skipReason()
{
    // When no reason was set, a generic one is returned.
    return gSkipReason.isEmpty() ? QStringLiteral("no X server") : gSkipReason;
}

void XvfbDisplay::setSkipReason(const QString &reason)
{
    gSkipReason = reason;
}

bool XvfbDisplay::start(const QString &screen, int timeoutMs)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (program.isEmpty()) {
        mWhy = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // fds[0] is the read end and fds[1] the write end; both are close-on-exec, so only the copy
    // made below reaches Xvfb.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        mWhy = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // The write end must survive exec in the child: dup it to a fixed number without CLOEXEC.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The dup2 copy on fd 3 has no CLOEXEC, and fd 3 is the number passed to -displayfd.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const QByteArray path = program.toLocal8Bit();
    const QByteArray screenSpec = screen.toLocal8Bit();
    const char *args[] = {path.constData(), "-displayfd", "3", "-screen", "0", screenSpec.constData(),
                          "-nolisten", "tcp", "-noreset", nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, path.constData(), &actions, nullptr, const_cast<char **>(args), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write end lets read return 0 when Xvfb exits without reporting, instead
    // of waiting out the timeout.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        mWhy = QStringLiteral("cannot start Xvfb: %1").arg(QString::fromLocal8Bit(std::strerror(spawned)));
        return false;
    }
    // Recorded before waiting so that stop() can kill a server that never reports.
    mPid = pid;

    // The display number followed by a newline, once the server accepts clients.
    QByteArray number;
    QElapsedTimer timer;
    timer.start();
    while (!number.endsWith('\n') && timer.elapsed() < timeoutMs) {
        pollfd p = {fds[0], POLLIN, 0};
        // A timeout or an interrupted poll loops back, and the timer decides whether to keep
        // waiting; the wait is at least 1 ms.
        if (poll(&p, 1, int(qMax<qint64>(1, timeoutMs - timer.elapsed()))) <= 0)
            continue;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        // End of file means Xvfb closed the pipe or exited.
        if (n <= 0)
            break;
        number.append(buffer, int(n));
    }
    close(fds[0]);
    bool ok = false;
    // For example "1\n" trims to "1" and gives display 1, so mDisplay becomes ":1".
    const int display = number.trimmed().toInt(&ok);
    if (!number.endsWith('\n') || !ok) {
        mWhy = QStringLiteral("Xvfb did not report a display");
        stop();
        return false;
    }
    mDisplay = QStringLiteral(":%1").arg(display);
    return true;
}

void XvfbDisplay::stop()
{
    if (mPid <= 0)
        return;
    kill(mPid, SIGTERM);
    int status = 0;
    QElapsedTimer timer;
    timer.start();
    // Polls every 10 ms without blocking, then kills and waits for good.
    while (waitpid(mPid, &status, WNOHANG) == 0) {
        if (timer.elapsed() > 5000) {
            kill(mPid, SIGKILL);
            waitpid(mPid, &status, 0);
            break;
        }
        usleep(10000);
    }
    // Makes a second stop() do nothing and isRunning() false.
    mPid = -1;
}

} // namespace testsupport
