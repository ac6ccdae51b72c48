/*
 * Serves the controller's local IPC socket: IpcLocalServer signals report clients coming and going
 * and each incoming message, which onMessage prints and, when it is an AUTH, answers with the
 * configured commands. Lines typed on stdin go to every connected client through sendToAll. Each
 * message printed, incoming or outgoing, passes through shown before it reaches stdout.
 */
#include "ControllerSim.h"

#include "app/ipc/IpcLogText.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

using remote::ipc::SocketDescriptor;

ControllerSim::ControllerSim(const Options &options, QObject *parent)
    : QObject(parent)
    , mOptions(options)
{
    connect(&mServer, &remote::ipc::IpcLocalServer::sigClientConnected, this, [this](SocketDescriptor client) {
        mHadClient = true;
        print(QStringLiteral("client %1 connected").arg(client));
    });
    connect(&mServer, &remote::ipc::IpcLocalServer::sigClientDisconnected, this, [this](SocketDescriptor client) {
        print(QStringLiteral("client %1 disconnected").arg(client));
        // Exits only when the last client is gone, not when one of several leaves.
        if (mOptions.exitWhenClientLeaves && mServer.clients().isEmpty())
            QCoreApplication::exit(0);
    });
    connect(&mServer, &remote::ipc::IpcLocalServer::sigMessageReceived, this, &ControllerSim::onMessage);
}

bool ControllerSim::start()
{
    if (!mServer.listen(mOptions.serverName)) {
        QTextStream(stderr) << "cannot listen on " << mOptions.serverName << '\n';
        return false;
    }
    print(QStringLiteral("listening on %1").arg(mServer.fullServerName()));
    if (mOptions.readStdin) {
        mStdin = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(mStdin, &QSocketNotifier::activated, this, &ControllerSim::onStdin);
    }
    return true;
}

void ControllerSim::print(const QString &line)
{
    QTextStream out(stdout);
    out << '[' << QDateTime::currentDateTimeUtc().toString(QStringLiteral("HH:mm:ss.zzz")) << "] " << line << '\n';
    out.flush();
    fflush(stdout); // a pipe is fully buffered: callers read the log live
}

QString ControllerSim::shown(const QString &message)
{
    return QString::fromUtf8(remote::ipc::ipcLogText(message.toUtf8()));
}

void ControllerSim::sendToAll(const QString &text)
{
    // One print per client, so with two viewers connected each sent line appears twice.
    for (const SocketDescriptor client : mServer.clients()) {
        mServer.send(client, text);
        print(QStringLiteral(">>> %1").arg(shown(text)));
    }
}

void ControllerSim::onMessage(SocketDescriptor client, const QString &message)
{
    print(QStringLiteral("<<< %1").arg(shown(message)));
    // The name is the text before the first colon, e.g. "AUTH:{...}" gives AUTH; every AUTH, a
    // repeated one included, sends the whole list again to that client only.
    if (message.section(QLatin1Char(':'), 0, 0).trimmed() == QLatin1String("AUTH")) {
        for (const QString &command : qAsConst(mOptions.commandsAfterAuth)) {
            mServer.send(client, command);
            print(QStringLiteral(">>> %1").arg(shown(command)));
        }
    }
}

void ControllerSim::onStdin()
{
    char buffer[4096];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
    // End of input or a read error only stops watching stdin; the server keeps running.
    if (n <= 0) {
        mStdin->setEnabled(false);
        return;
    }
    mStdinPending.append(buffer, int(n));
    int newline;
    while ((newline = mStdinPending.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(mStdinPending.left(newline)).trimmed();
        mStdinPending.remove(0, newline + 1);
        if (!line.isEmpty())
            sendToAll(line);
    }
}
