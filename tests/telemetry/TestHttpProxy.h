#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>

class QTcpSocket;

namespace testsupport {

// A forwarding HTTP proxy on 127.0.0.1 for tests: takes one request in
// absolute form per client connection, sends it to the named host in origin
// form (with "Connection: close") and pipes the answer back. It records the
// absolute targets it forwarded.
class TestHttpProxy : public QTcpServer
{
    Q_OBJECT
public:
    explicit TestHttpProxy(QObject *parent = nullptr);

    bool listenLocal();
    QList<QByteArray> forwarded() const { return mForwarded; }

    // A loopback port where nothing listens (for a dead proxy).
    static quint16 deadPort();

signals:
    void requestForwarded();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void onClientData(QTcpSocket *client, QByteArray *buffer);

    QList<QByteArray> mForwarded;
};

} // namespace testsupport
