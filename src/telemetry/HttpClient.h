#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslError>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// Posts the window's session information to the platform and reads the
// "update" flag of the reply. Lives on the main thread; several requests may
// be in flight. The API key is a secret and never reaches the log.
class HttpClient : public QObject
{
    Q_OBJECT
public:
    // Posts to the service environment's plugins log address with its API key.
    explicit HttpClient(QObject *parent = nullptr);
    // Posts to `url` with `apiKey` (tests and other deployments).
    HttpClient(const QString &url, const QString &apiKey, QObject *parent = nullptr);
    ~HttpClient() override;

    // A request without a complete reply gives up after this many milliseconds.
    void setTransferTimeout(int milliseconds) { mTransferTimeout = milliseconds; }

    // The "update" member of the reply body when it is a JSON object holding
    // a bool; false for anything else.
    static bool updateFlagFromReply(const QByteArray &body);

    // Replies larger than this are cut off and count as failed.
    static constexpr qint64 kMaxReplySize = 1024 * 1024;

public slots:
    void slotSendEventRequest(const QJsonObject &data);
    void slotReplyFinished(QNetworkReply *reply);
    void slotSslError(QNetworkReply *reply, const QList<QSslError> &error);

signals:
    void signalResponseData(bool update);

private:
    QNetworkAccessManager *mManager = nullptr;
    QString mUrl;
    QString mApiKey;
    int mTransferTimeout = 30000;
};
