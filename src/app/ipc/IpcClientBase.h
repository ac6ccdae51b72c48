#pragma once

#include "app/ipc/IpcFrameSplitter.h"

#include <QIODevice>
#include <QObject>

namespace remote::ipc {

// What the local and the TCP client of the controller link share: the
// framing (UTF-8 messages ended by one NUL byte), the three signals, sending,
// receiving and closing. Which socket, how it connects and the words of some
// log lines are the subclass's. One connection: once closed, the client can
// neither send nor receive.
class IpcClientBase : public QObject
{
    Q_OBJECT
public:
    bool isOpen() const;
    bool send(const QString &text);
    bool sendData(const QByteArray &bytes);

signals:
    void onReceiveMessage(const QString &message);
    void onIpcConnected();
    void onIpcDisconnected();

public slots:
    void closeConnection();

protected:
    // The log lines in which the two clients differ.
    struct Texts
    {
        const char *openState; // isOpen(), followed by its answer
        const char *connected;
        const char *closed;
        bool logMessages; // "IPC: >>> " and ipcLogLine for every message sent
    };

    IpcClientBase(const Texts &texts, QObject *parent);

    // The socket, a child of this client, with its readyRead wired here; the
    // subclass wires connected(), closeConnection() and its error signal.
    void setSocket(QIODevice *socket);
    QIODevice *socket() const { return mSocket; }
    template<class Socket>
    Socket *socketAs() const
    {
        return static_cast<Socket *>(mSocket);
    }
    // The socket is connected and valid.
    virtual bool isConnected() const = 0;

    void connected();

private:
    void incomingData();

    QIODevice *mSocket = nullptr;
    IpcFrameSplitter mPending;
    const Texts mTexts;
};

} // namespace remote::ipc
