/*
 * Sends one JSON object per call to a configured address with an API key header, and reports
 * through signalResponseData whether the reply's "update" flag is set. slotSendEventRequest checks
 * the address and key, posts, and caps the download; the manager's finished signal drives
 * slotReplyFinished, which parses the body, and SSL errors report false as well. A refused or
 * failed request emits false, while an empty address or key returns without emitting anything.
 */
#include "telemetry/HttpClient.h"

#include "logging/LogExcerpt.h"
#include "logging/LogMasking.h"
#include "settings/CEnvironment.h"
#include "telemetry/HttpAddressPolicy.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

HttpClient::HttpClient(QObject *parent)
    : HttpClient(CEnvironment::instance().pluginsLogUrl(), CEnvironment::instance().apiKey(), parent)
{
}

HttpClient::HttpClient(const QString &url, const QString &apiKey, QObject *parent)
    : QObject(parent)
    , mManager(new QNetworkAccessManager(this))
    , mUrl(url)
    , mApiKey(apiKey)
{
    connect(mManager, &QNetworkAccessManager::finished, this, &HttpClient::slotReplyFinished);
    connect(mManager, &QNetworkAccessManager::sslErrors, this, &HttpClient::slotSslError);
}

HttpClient::~HttpClient() = default;

bool HttpClient::updateFlagFromReply(const QByteArray &body)
{
    // A body that is not valid JSON or not an object yields an empty object, so the lookup falls
    // back to false.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    return object.value(QLatin1String("update")).toBool(false);
}

void HttpClient::slotSendEventRequest(const QJsonObject &data)
{
    // On-premise deployments have no platform to report to.
    if (mUrl.isEmpty()) {
        qDebug("Telvo stats not sent: no session information address");
        return;
    }
    if (mApiKey.isEmpty()) {
        qDebug("Telvo stats not sent: no platform API key");
        return;
    }

    // The policy below refuses anything but https, or http to a loopback host.
    const QUrl url(mUrl, QUrl::TolerantMode);
    if (!telemetry::HttpAddressPolicy::isAllowed(url)) {
        qWarning() << "Telvo stats not sent: the address is neither https nor a loopback address:"
                   << url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery);
        emit signalResponseData(false);
        return;
    }

    QNetworkRequest request(url);
    request.setRawHeader("Content-Type", "application/json");
    // mayCarry keeps the key off plain http, so a loopback test address gets the request without
    // it.
    if (telemetry::HttpAddressPolicy::mayCarry(url, "rd-api-key"))
        request.setRawHeader("rd-api-key", mApiKey.toLatin1());
    request.setTransferTimeout(mTransferTimeout);

    const QByteArray body = QJsonDocument(data).toJson(QJsonDocument::Indented);
    // The debug line is built by recordLogText from the object, not from the body that is sent.
    qDebug("Telvo stats: %s", logging::recordLogText(data, QJsonDocument::Indented).constData());

    QNetworkReply *reply = mManager->post(request, body);
    // The body is read whole at the end; a reply beyond the cap is abandoned.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxReplySize) {
            qWarning() << "Reply larger than" << kMaxReplySize << "bytes; abandoned";
            reply->abort();
        }
    });
}

void HttpClient::slotReplyFinished(QNetworkReply *reply)
{
    // deleteLater keeps the reply alive until control returns to the event loop, so it can still
    // be read below.
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qDebug() << "Reply error:" << reply->errorString();
        emit signalResponseData(false);
        return;
    }

    // Reads no more than kMaxReplySize bytes, the same cap the download check enforces.
    const QByteArray body = reply->read(kMaxReplySize);
    qDebug("Reply received: '%s'", qUtf8Printable(logging::LogExcerpt::of(QString::fromUtf8(body))));
    const bool update = updateFlagFromReply(body);
    qDebug() << "Update available:" << update;
    emit signalResponseData(update);
}

void HttpClient::slotSslError(QNetworkReply *reply, const QList<QSslError> &error)
{
    // The certificate is not accepted: the request ends with an error, which
    // slotReplyFinished reports once more and where the reply is released
    // (released here, it would be gone before it finishes).
    Q_UNUSED(reply)
    qWarning() << "ssl error happend " << error;
    emit signalResponseData(false);
}
