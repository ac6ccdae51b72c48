#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace testsupport {

// A small HTTP/1.1 server on 127.0.0.1 for tests, plain or over TLS (Qt's SSL
// socket with a test certificate). It records every request (method, target,
// headers in their order, body) and answers from a table: the queued answers
// in order, then the default answer.
class TestHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Request
    {
        QByteArray method;
        QByteArray target;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        // First value of the header (name compared case-insensitively); null when absent.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        QList<QByteArray> headerNames() const;
    };

    struct Answer
    {
        int status = 200;
        QByteArray body = "{}";
        int delayMs = 0;     // the answer goes out this much later
        bool silent = false; // never answer
    };

    explicit TestHttpServer(QObject *parent = nullptr);

    void useTls(const QSslCertificate &certificate, const QSslKey &key);
    bool listenLocal();
    QUrl url(const QString &path) const;

    void setAnswers(const QList<Answer> &answers) { mAnswers = answers; }
    void setDefaultAnswer(const Answer &answer) { mDefault = answer; }

    QList<Request> requests() const { return mRequests; }

    static constexpr int kMaxRequestSize = 8 * 1024 * 1024;

signals:
    void requestReceived();

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void onReadyRead(QTcpSocket *socket);
    void respond(QTcpSocket *socket, const Answer &answer, bool close);

    bool mTls = false;
    QSslCertificate mCertificate;
    QSslKey mKey;
    QList<Answer> mAnswers;
    Answer mDefault;
    QList<Request> mRequests;
    QHash<QTcpSocket *, QByteArray> mBuffers;
};

} // namespace testsupport
