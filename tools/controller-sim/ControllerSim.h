#pragma once

#include "app/ipc/IpcLocalServer.h"

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>

// Plays the local controller: serves its socket, prints every message it
// receives with a time stamp (secrets masked), and sends commands from its
// command line or a file (once the viewer has identified itself with AUTH)
// and from standard input.
class ControllerSim : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString serverName;
        QStringList commandsAfterAuth;
        bool readStdin = true;
        bool exitWhenClientLeaves = true;
    };

    explicit ControllerSim(const Options &options, QObject *parent = nullptr);
    bool start();

private:
    void print(const QString &line);
    // A message as it may be printed: START's link and password masked.
    static QString shown(const QString &message);
    void sendToAll(const QString &text);
    void onMessage(remote::ipc::SocketDescriptor client, const QString &message);
    void onStdin();

    Options mOptions;
    remote::ipc::IpcLocalServer mServer;
    QSocketNotifier *mStdin = nullptr;
    QByteArray mStdinPending;
    bool mHadClient = false;
};
