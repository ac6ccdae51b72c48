#pragma once

#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A minimal HTTP CONNECT proxy on 127.0.0.1 for the tests: it opens the
// requested tunnel and copies bytes both ways.
class ConnectProxy : public QObject
{
    Q_OBJECT

public:
    explicit ConnectProxy(QObject *parent = nullptr);
    ~ConnectProxy() override;

    bool listen();
    quint16 port() const { return mServer.serverPort(); }
    int tunnelCount() const { return mTunnels; }

signals:
    void tunnelOpened();

private:
    void onNewConnection();
    void onRequestData(QTcpSocket *client);

    QTcpServer mServer;
    int mTunnels = 0;
};
