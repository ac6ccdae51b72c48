#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

class XmppFixture;

// The device agent simulator (tools/agent-sim) in a process of its own,
// signed in as an account of the fixture's secure domain (TLS with the test
// CA). Its stdout lines are the steps it took; commands go to its stdin.
// Waiting keeps the caller's event loop running.
class AgentProcess
{
public:
    AgentProcess(const XmppFixture &server, const QString &user, const QStringList &extraArguments = {},
                 const QProcessEnvironment &extraEnvironment = QProcessEnvironment());
    ~AgentProcess();
    AgentProcess(const AgentProcess &) = delete;
    AgentProcess &operator=(const AgentProcess &) = delete;

    // The first line that starts with the prefix (its index in lines() in
    // *index), or empty after the time-out or when the agent has ended.
    QString waitLine(const QString &prefix, int timeout = 10000, int *index = nullptr);
    // Waits until n lines start with the prefix.
    bool waitCount(const QString &prefix, int n, int timeout = 10000);
    bool has(const QString &prefix) const;
    int count(const QString &prefix) const;

    void command(const QByteArray &line);
    QStringList lines() const { return mLines; }
    bool isRunning() const { return mProcess.state() != QProcess::NotRunning; }

private:
    // Runs the event loop until the condition holds, the time-out passes or
    // the agent ends; whether it holds.
    bool waitUntil(const std::function<bool()> &condition, int timeout);
    int indexOf(const QString &prefix) const;

    QProcess mProcess;
    QByteArray mBuffer;
    QStringList mLines;
};

} // namespace testsupport
