/*
 * Starts the agent-sim program against an XmppFixture's server and turns its standard output into
 * a list of complete lines. The password travels in the environment while host, port, domain, user
 * and CA path go on the command line. Tests wait on those lines by prefix through waitUntil, which
 * stops early once the process has ended. Commands go to the agent's standard input one per line,
 * and the destructor asks it to quit the same way before killing it.
 */
#include "AgentProcess.h"

#include "TestEnvironment.h"
#include "WaitFor.h"
#include "XmppFixture.h"

#include <QtTest>

namespace testsupport {

AgentProcess::AgentProcess(const XmppFixture &server, const QString &user, const QStringList &extraArguments,
                           const QProcessEnvironment &extraEnvironment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extraEnvironment);
    // The password goes by the environment, never the command line.
    env.insert(QStringLiteral("OSPRAY_AGENT_PASSWORD"), server.password);
    mProcess.setProcessEnvironment(env);
    mProcess.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Partial output stays in mBuffer until its newline arrives, so a line is never split across
    // reads: "ab" then "c\nd" yield the line "abc" and leave "d" buffered.
    QObject::connect(&mProcess, &QProcess::readyReadStandardOutput, [this] {
        mBuffer += mProcess.readAllStandardOutput();
        int newline;
        while ((newline = mBuffer.indexOf('\n')) >= 0) {
            mLines << QString::fromUtf8(mBuffer.left(newline));
            mBuffer.remove(0, newline + 1);
        }
    });
    // The extra arguments come after the fixed ones.
    const QStringList arguments = QStringList{QStringLiteral("--host"), server.host,
                                              QStringLiteral("--port"), QString::number(server.port),
                                              QStringLiteral("--domain"), server.secureDomain,
                                              QStringLiteral("--user"), user,
                                              QStringLiteral("--ca"), server.caCertPath}
        + extraArguments;
    mProcess.start(TestEnvironment::binDir() + QStringLiteral("/agent-sim"), arguments);
}

AgentProcess::~AgentProcess()
{
    if (mProcess.state() == QProcess::NotRunning)
        return;
    mProcess.write("quit\n");
    // Kill only after the agent has had 3 seconds to honour "quit".
    if (!mProcess.waitForFinished(3000)) {
        mProcess.kill();
        mProcess.waitForFinished(3000);
    }
}

// Returns the first matching line, or an empty string on timeout or exit; index is written only on
// a match.
QString AgentProcess::waitLine(const QString &prefix, int timeout, int *index)
{
    waitUntil([&] { return indexOf(prefix) >= 0; }, timeout);
    const int found = indexOf(prefix);
    if (found < 0)
        return QString();
    if (index)
        *index = found;
    return mLines.at(found);
}

bool AgentProcess::waitCount(const QString &prefix, int n, int timeout)
{
    return waitUntil([&] { return count(prefix) >= n; }, timeout);
}

bool AgentProcess::waitUntil(const std::function<bool()> &condition, int timeout)
{
    // An agent that has ended writes no more lines: no use waiting for them.
    const bool settled = waitFor([&] { return condition() || mProcess.state() == QProcess::NotRunning; }, timeout);
    // waitFor may have settled because the process ended, so the condition is checked again: an
    // ended agent without the line gives false.
    return settled && condition();
}

int AgentProcess::indexOf(const QString &prefix) const
{
    for (int i = 0; i < mLines.size(); ++i) {
        if (mLines.at(i).startsWith(prefix))
            return i;
    }
    return -1;
}

bool AgentProcess::has(const QString &prefix) const
{
    return indexOf(prefix) >= 0;
}

int AgentProcess::count(const QString &prefix) const
{
    int n = 0;
    for (const QString &line : mLines)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}

void AgentProcess::command(const QByteArray &line)
{
    mProcess.write(line + '\n');
}

} // namespace testsupport
