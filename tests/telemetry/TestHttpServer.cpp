/*
 * Parses HTTP/1.1 requests out of a per-socket buffer kept in mBuffers, records each one, and
 * pairs it with the next queued answer or the default one. Requests that arrive back to back on
 * one connection are handled in a loop, in arrival order. For TLS, the server encryption handshake
 * starts right after accepting, and readyRead then delivers decrypted bytes to the same parser.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QPointer>
#include <QSslSocket>
#include <QTimer>

namespace testsupport {

// A linear search where the first match wins among duplicates; a null array when no header
// matches.
QByteArray TestHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return header.second;
    }
    return QByteArray();
}

bool TestHttpServer::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QList<QByteArray> TestHttpServer::Request::headerNames() const
{
    QList<QByteArray> names;
    for (const auto &header : headers)
        names.append(header.first);
    return names;
}

TestHttpServer::TestHttpServer(QObject *parent)
    : QTcpServer(parent)
{
}

void TestHttpServer::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    mTls = true;
    mCertificate = certificate;
    mKey = key;
}

bool TestHttpServer::listenLocal()
{
    return listen(QHostAddress::LocalHost, 0);
}

QUrl TestHttpServer::url(const QString &path) const
{
    QUrl result;
    result.setScheme(mTls ? QStringLiteral("https") : QStringLiteral("http"));
    result.setHost(QStringLiteral("127.0.0.1"));
    result.setPort(serverPort());
    result.setPath(path);
    return result;
}

void TestHttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = nullptr;
    if (mTls) {
        auto *tls = new QSslSocket(this);
        if (!tls->setSocketDescriptor(socketDescriptor)) {
            delete tls;
            return;
        }
        tls->setLocalCertificate(mCertificate);
        tls->setPrivateKey(mKey);
        // The client is not asked for a certificate.
        tls->setPeerVerifyMode(QSslSocket::VerifyNone);
        tls->startServerEncryption();
        socket = tls;
    } else {
        socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(socketDescriptor)) {
            delete socket;
            return;
        }
    }
    // The buffer entry lives from accept until disconnect.
    mBuffers.insert(socket, QByteArray());
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        mBuffers.remove(socket);
        socket->deleteLater();
    });
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = mBuffers[socket];
    buffer.append(socket->readAll());
    // Aborts once the unparsed bytes exceed kMaxRequestSize; consumed requests are removed from
    // the buffer, so only pending data counts.
    if (buffer.size() > kMaxRequestSize) {
        socket->abort();
        return;
    }
    // Parses every complete request the buffer holds, and returns as soon as one is incomplete.
    for (;;) {
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        Request request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines.at(i).indexOf(':');
            // A colon at index 0 or no colon at all skips the line. trimmed() removes the \r left
            // over from splitting on \n.
            if (colon > 0)
                request.headers.append({lines.at(i).left(colon).trimmed(), lines.at(i).mid(colon + 1).trimmed()});
        }
        // A missing or non-numeric Content-Length gives 0, so the body is empty.
        const int length = request.header("Content-Length").toInt();
        if (buffer.size() < end + 4 + length)
            return;
        request.body = buffer.mid(end + 4, length);
        // Consumes exactly one request and keeps the rest for the next pass.
        buffer.remove(0, end + 4 + length);

        const bool close = request.header("Connection").compare("close", Qt::CaseInsensitive) == 0;
        mRequests.append(request);
        // An answer is taken for every request, silent ones included.
        const Answer answer = mAnswers.isEmpty() ? mDefault : mAnswers.takeFirst();
        emit requestReceived();
        // A silent answer records the request but sends nothing, and the connection stays open.
        if (answer.silent)
            continue;
        if (answer.delayMs > 0) {
            QPointer<QTcpSocket> guard(socket);
            // The QPointer ensures a socket closed during the delay gets no reply.
            QTimer::singleShot(answer.delayMs, this, [this, guard, answer, close] {
                if (guard)
                    respond(guard, answer, close);
            });
        } else {
            respond(socket, answer, close);
        }
    }
}

void TestHttpServer::respond(QTcpSocket *socket, const Answer &answer, bool close)
{
    // 200 and any other status below 400 get "OK"; 403, for example, gets "Error".
    QByteArray reason = "OK";
    if (answer.status == 404)
        reason = "Not Found";
    else if (answer.status == 500)
        reason = "Internal Server Error";
    else if (answer.status == 503)
        reason = "Service Unavailable";
    else if (answer.status >= 400)
        reason = "Error";
    QByteArray response = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reason + "\r\n"
        + "Content-Type: application/json\r\nContent-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    if (close)
        response += "Connection: close\r\n";
    response += "\r\n" + answer.body;
    socket->write(response);
    // The connection is closed after the write only when the client asked for it.
    if (close)
        socket->disconnectFromHost();
}

} // namespace testsupport
