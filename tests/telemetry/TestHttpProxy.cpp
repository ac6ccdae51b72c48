/*
 * Serves each client socket as a one-shot forwarding proxy. Bytes are buffered until the header
 * block and Content-Length body are complete, then the absolute-form request line is rewritten
 * into origin form and relayed over an upstream socket that is a child of the client socket. A
 * "forwarding" property on the client socket marks that its one request is taken, after which
 * further client data is ignored. Upstream events drive the client side from then on: its data is
 * written back, and its disconnect or failed connection closes the client.
 */
#include "TestHttpProxy.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpSocket>
#include <QUrl>

#include <memory>

namespace testsupport {

TestHttpProxy::TestHttpProxy(QObject *parent)
    : QTcpServer(parent)
{
}

bool TestHttpProxy::listenLocal()
{
    // Port 0 lets the system choose; serverPort() reports the choice.
    return listen(QHostAddress::LocalHost, 0);
}

// Binds a free loopback port, reads it and releases it, so nothing listens there afterwards unless
// another process takes it in between. Returns 0 when binding fails.
quint16 TestHttpProxy::deadPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestHttpProxy::incomingConnection(qintptr socketDescriptor)
{
    auto *client = new QTcpSocket(this);
    if (!client->setSocketDescriptor(socketDescriptor)) {
        delete client;
        return;
    }
    // The shared buffer lives as long as the readyRead connection, which ends with the client
    // socket.
    auto buffer = std::make_shared<QByteArray>();
    connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] { onClientData(client, buffer.get()); });
    connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
}

void TestHttpProxy::onClientData(QTcpSocket *client, QByteArray *buffer)
{
    if (client->property("forwarding").toBool())
        return;
    buffer->append(client->readAll());
    const int end = buffer->indexOf("\r\n\r\n");
    if (end < 0)
        return;
    QList<QByteArray> lines = buffer->left(end).split('\n');
    int length = 0;
    QByteArray headers;
    // Starts at 1 to skip the request line. Connection and every proxy-* header are dropped from
    // what is forwarded; Content-Length is read and also kept.
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        if (name == "content-length")
            length = line.mid(line.indexOf(':') + 1).trimmed().toInt();
        if (name == "connection" || name.startsWith("proxy-"))
            continue;
        headers += line + "\r\n";
    }
    // Waits for the whole body: headers ending at 100 put the body at 104, so a length of 20 needs
    // 124 bytes.
    if (buffer->size() < end + 4 + length)
        return;
    const QByteArray body = buffer->mid(end + 4, length);

    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    const QUrl target(QString::fromLatin1(first.value(1)));
    if (!target.isValid() || target.host().isEmpty()) {
        client->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        client->disconnectFromHost();
        return;
    }
    client->setProperty("forwarding", true);
    mForwarded.append(first.value(1));

    // For the example target the line becomes "GET /a?b HTTP/1.1".
    QByteArray request = first.value(0) + ' ' + target.path(QUrl::FullyEncoded).toLatin1();
    if (target.hasQuery())
        request += '?' + target.query(QUrl::FullyEncoded).toLatin1();
    request += " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n" + body;

    // The upstream socket is a child of the client socket, so it is deleted along with it. The
    // QPointer lets the callbacks check that the client still exists.
    auto *upstream = new QTcpSocket(client);
    QPointer<QTcpSocket> guard(client);
    connect(upstream, &QTcpSocket::connected, upstream, [upstream, request] { upstream->write(request); });
    connect(upstream, &QTcpSocket::readyRead, upstream, [upstream, guard] {
        if (guard)
            guard->write(upstream->readAll());
    });
    connect(upstream, &QTcpSocket::disconnected, upstream, [guard] {
        if (guard)
            guard->disconnectFromHost();
    });
    // Only an error that leaves the upstream socket unconnected closes the client.
    connect(upstream, &QTcpSocket::errorOccurred, upstream, [upstream, guard](QAbstractSocket::SocketError) {
        if (upstream->state() == QAbstractSocket::UnconnectedState && guard)
            guard->disconnectFromHost();
    });
    // Port 80 when the target names none. The connection is plain TCP.
    upstream->connectToHost(target.host(), static_cast<quint16>(target.port(80)));
    // Emitted as soon as the upstream connection attempt starts, before any answer.
    emit requestForwarded();
}

} // namespace testsupport
