#pragma once

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QXmppStanza.h>

class AgentBridge;
class AgentStanzas;
class LoopbackEngine;
class QSocketNotifier;
class QXmppClient;

// The device agent for tests: signs in, answers the peer check as told,
// records usr/cred/sett, takes the offer through its own stand-in engine,
// and on "star" bridges the data channel to a local RFB server. Every step is
// printed as one line on stdout; commands come as lines on stdin:
//   stop | busy | skv_socket_error   send that command to the viewer
//   drop                             close the data channel without a word (as a lost network would)
//   action-result TEXT               answer later actions with this "action_result" ("-": none)
//   quit
class AgentSim : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        quint16 port = 5222;
        QString domain;
        QString user;
        QString password;
        QString resource = QStringLiteral("windows");
        QString caFile;
        bool tls = true;
        QString pongVersion = QStringLiteral("6.43");
        QString answer = QStringLiteral("pong"); // pong, busy, autherr, deny, error, silence
        bool answerAsError = false;               // busy/autherr/deny as an error IQ
        QString errorCondition = QStringLiteral("item-not-found");
        quint16 rfbPort = 5910;                   // where 127.0.0.1:5910 goes
        int protocol = 0;
        QString actionResult = QStringLiteral("ok"); // "action_result" of the answer to an action; "-" leaves it out
        bool printChannel = false;                // one line per data-channel message from the viewer
    };

    explicit AgentSim(const Options &options, QObject *parent = nullptr);
    ~AgentSim() override;

    void start();

private:
    void print(const QString &line);
    void onReceived(const QString &id, const QString &type, const QString &from, const QString &command, const QString &body,
                    const QString &errorCondition);
    void answerPing(const QString &id, const QString &from);
    void send(const QString &to, const QString &command, const QString &body, int type, const QString &id = QString(),
              int condition = -1);
    void onStar(const QString &from, const QString &body);
    void startBridge();
    void onStdin();
    void stopBridge();
    void dropChannel();
    void printChannelMessage(const QByteArray &payload);

    Options mOptions;
    QXmppClient *mClient;
    AgentStanzas *mStanzas;
    LoopbackEngine *mEngine;
    QSocketNotifier *mStdin = nullptr;
    QPointer<AgentBridge> mBridge;
    QString mViewer;
    QString mLabel;
    bool mChannelOpen = false;
    QString mPendingStar;
    QByteArray mStdinBuffer;
};
