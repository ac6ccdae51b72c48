/*
 * Implements a test HTTP CONNECT proxy on 127.0.0.1. Each accepted socket becomes a child of the
 * proxy and gathers bytes until the blank line that ends the header. It then either gets a 400
 * reply or an upstream socket to the named host and port. Once upstream connects, the client gets
 * a 200 reply, leftover bytes go upstream, and data and disconnects are wired both ways. The
 * "request" and "tunnel" dynamic properties keep the parse state across readyRead calls.
 */
#include "ConnectProxy.h"

#include <QPointer>
#include <QTcpSocket>

ConnectProxy::ConnectProxy(QObject *parent)
    : QObject(parent)
{
    connect(&mServer, &QTcpServer::newConnection, this, &ConnectProxy::onNewConnection);
}

ConnectProxy::~ConnectProxy()
{
    // Sockets report their own closing while they are destroyed: nobody listens any more.
    for (QAbstractSocket *socket : findChildren<QAbstractSocket *>())
        disconnect(socket, nullptr, nullptr, nullptr);
}

bool ConnectProxy::listen()
{
    return mServer.listen(QHostAddress::LocalHost, 0);
}

void ConnectProxy::onNewConnection()
{
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QTcpSocket *client = mServer.nextPendingConnection()) {
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { onRequestData(client); });
        // Sockets free themselves on disconnect; upstream sockets are children of their client and
        // go with it.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }
}

void ConnectProxy::onRequestData(QTcpSocket *client)
{
    if (client->property("tunnel").toBool())
        return;
    // Earlier partial data is kept in the "request" property until "\r\n\r\n" arrives.
    QByteArray request = client->property("request").toByteArray() + client->readAll();
    const int end = request.indexOf("\r\n\r\n");
    if (end < 0) {
        client->setProperty("request", request);
        return;
    }
    // Marked before validation, so a refused request also ignores any further data.
    client->setProperty("tunnel", true);
    // For a request line "CONNECT d.test:5223 HTTP/1.1", words[1] is "d.test:5223", and splitting
    // at the last colon gives host "d.test" and port 5223.
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QByteArray target = words.value(1);
    const int colon = target.lastIndexOf(':');
    if (words.value(0) != "CONNECT" || colon < 0) {
        client->write("HTTP/1.1 400 Bad Request\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    const QByteArray rest = request.mid(end + 4);
    auto *upstream = new QTcpSocket(client);
    // QPointer guards against the client being deleted before the upstream connection finishes or
    // fails.
    QPointer<QTcpSocket> down(client);
    connect(upstream, &QTcpSocket::connected, this, [this, upstream, down, rest] {
        if (!down)
            return;
        ++mTunnels;
        down->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!rest.isEmpty())
            upstream->write(rest);
        // Drops the header parser, so from here on client reads go straight upstream.
        disconnect(down, &QTcpSocket::readyRead, this, nullptr);
        connect(down, &QTcpSocket::readyRead, upstream, [down, upstream] { upstream->write(down->readAll()); });
        connect(upstream, &QTcpSocket::readyRead, down, [down, upstream] { down->write(upstream->readAll()); });
        connect(upstream, &QTcpSocket::disconnected, down, [down] { down->disconnectFromHost(); });
        connect(down, &QTcpSocket::disconnected, upstream, [upstream] { upstream->disconnectFromHost(); });
        emit tunnelOpened();
    });
    connect(upstream, &QTcpSocket::errorOccurred, this, [down] {
        if (down) {
            down->write("HTTP/1.1 502 Bad Gateway\r\n\r\n");
            down->disconnectFromHost();
        }
    });
    upstream->connectToHost(QString::fromLatin1(target.left(colon)), target.mid(colon + 1).toUShort());
}
