/*
 * Keeps one queue of records per provider id and sends it in batches over HTTP from a repeating
 * timer, with at most one request per queue in flight. Each queue has its own options (url,
 * method, request_header, resend_errors) and a fallback timer that, while valid, sends that queue
 * directly instead of through the global proxy. A reply removes its batch, marks all records
 * unsent for another try, or starts the fallback. Stopping turns the timer into single steps that
 * drain the queues until they are empty or the deadline passes, then emits finalized once.
 */
#include "telemetry/NetworkQueueWorker.h"

#include "telemetry/HttpAddressPolicy.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace telemetry {
namespace internal {

namespace {

// A missing "url" gives an empty, invalid URL, which isAllowed refuses.
QUrl queueUrl(const QJsonObject &options)
{
    return QUrl(options.value(QLatin1String("url")).toString(), QUrl::TolerantMode);
}

QString replyText(QNetworkReply *reply)
{
    // valueToKey gives null for a code that has no enumerator, hence the fallback name.
    const char *name = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    // RemoveUserInfo keeps credentials in the URL out of the log line.
    return reply->errorString() + QStringLiteral(" (") + QLatin1String(name ? name : "UnknownError")
        + QStringLiteral(") reply to ") + reply->url().toString(QUrl::RemoveUserInfo);
}

// Used when the whole queue gets another try; records added during the request were never sent and
// stay unsent.
void markUnsent(QList<NetworkQueueWorker::Event> &events)
{
    for (NetworkQueueWorker::Event &event : events)
        event.sent = false;
}

// Removes only the records flagged by the finished batch; records queued during the request wait
// for the next one.
void dropSent(QList<NetworkQueueWorker::Event> &events)
{
    events.erase(std::remove_if(events.begin(), events.end(),
                                [](const NetworkQueueWorker::Event &event) { return event.sent; }),
                 events.end());
}

} // namespace

NetworkQueueWorker::NetworkQueueWorker(QObject *parent)
    : QObject(parent)
{
}

NetworkQueueWorker::~NetworkQueueWorker() = default;

int NetworkQueueWorker::queuedEvents(_id id) const
{
    const auto it = queues.constFind(id);
    return it == queues.constEnd() ? 0 : it->events.size();
}

bool NetworkQueueWorker::isInFallback(_id id) const
{
    const auto it = queues.constFind(id);
    // A queue is in fallback exactly while its fallbackTimer is valid.
    return it != queues.constEnd() && it->fallbackTimer.isValid();
}

int NetworkQueueWorker::timerInterval() const
{
    // -1 until onStart has made the timer.
    return timer ? timer->interval() : -1;
}

void NetworkQueueWorker::onStart()
{
    stopping = false;
    mFinalized = false;
    mDrainClock.invalidate();
    // Two managers: one uses the configured proxy, the other never uses one and serves queues in
    // fallback; both report to onReply.
    if (!manager) {
        manager = new QNetworkAccessManager(this);
        manager->setProxy(proxy);
        connect(manager, &QNetworkAccessManager::finished, this, &NetworkQueueWorker::onReply);
        directManager = new QNetworkAccessManager(this);
        directManager->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        connect(directManager, &QNetworkAccessManager::finished, this, &NetworkQueueWorker::onReply);
    }
    if (!timer) {
        timer = new QTimer(this);
        timer->setInterval(kProcessInterval);
        connect(timer, &QTimer::timeout, this, &NetworkQueueWorker::onProcess);
    }
    // Reset to repeating because onStopped may have left the timer single-shot.
    timer->setSingleShot(false);
    timer->start();
}

void NetworkQueueWorker::onRegisteredProvider(LogProvider::_id id)
{
    // Registering an id twice keeps its existing queue and records.
    if (!queues.contains(id))
        queues.insert(id, ProviderQueue());
}

void NetworkQueueWorker::onUnregisteredProvider(LogProvider::_id id)
{
    const auto it = queues.find(id);
    if (it == queues.end())
        return;
    it->unregistered = true;
    // A queue still holding records or a request stays until onReply or onStopped finds it empty
    // and erases it.
    if (it->events.isEmpty() && !it->reply)
        queues.erase(it);
}

void NetworkQueueWorker::onSendEvent(LogProvider::_id id, const QJsonObject &event)
{
    const auto it = queues.find(id);
    // Records for an id that was never registered, or was already erased, are dropped.
    if (it == queues.end())
        return;
    it->events.append(Event{false, event});
}

void NetworkQueueWorker::onSendOptions(LogProvider::_id id, const QJsonObject &options)
{
    const auto it = queues.find(id);
    if (it == queues.end())
        return;
    ProviderQueue &queue = *it;

    const QLatin1String urlKey("url");
    // Records are cleared only when both the old and the new options name a url and the two
    // differ; a first url keeps what was queued.
    if (options.contains(urlKey) && queue.options.contains(urlKey)
        && options.value(urlKey) != queue.options.value(urlKey)) {
        // Records meant for the old collector do not go to the new one.
        queue.events.clear();
    }

    const QJsonValue resend = options.value(QLatin1String("resend_errors"));
    // A "resend_errors" that is not an array leaves the previous set as it is; non-numeric entries
    // become 0.
    if (resend.isArray()) {
        queue.resendErrors.clear();
        for (const QJsonValue &code : resend.toArray())
            queue.resendErrors.insert(code.toInt());
    }

    for (auto option = options.constBegin(); option != options.constEnd(); ++option) {
        // This key changes the shared timer's interval for every queue and is not stored in the
        // queue's options.
        if (option.key() == QLatin1String("dbg_force_timer_interval")) {
            if (timer)
                timer->setInterval(option.value().toInt());
        } else {
            queue.options.insert(option.key(), option.value());
        }
    }

    if (options.contains(urlKey) && !isSendable(queue)) {
        qWarning("network log sender: the address of queue %lu is neither https nor loopback http; "
                 "its records are not sent",
                 static_cast<unsigned long>(id));
    }
}

void NetworkQueueWorker::onSendGlobalOptions(const QJsonObject &options)
{
    // Options that arrive before onStart has made the managers are ignored, not kept for later.
    if (!options.contains(QLatin1String("proxy")) || !manager)
        return;
    const QJsonObject p = options.value(QLatin1String("proxy")).toObject();

    const QString host = p.value(QLatin1String("host")).toString();
    const int port = p.value(QLatin1String("port")).toInt();
    // A port out of range is logged and, like port 0, leaves no proxy: port 70000 warns and gives
    // NoProxy, while port 0 gives NoProxy without a warning.
    if (port < 0 || port > 65535)
        qWarning("network log sender: proxy port %d is out of range; no proxy is used", port);
    if (p.value(QLatin1String("enabled")).toBool() && !host.isEmpty() && port > 0 && port <= 65535) {
        proxy = QNetworkProxy(QNetworkProxy::HttpProxy, host, static_cast<quint16>(port),
                              p.value(QLatin1String("user")).toString(),
                              p.value(QLatin1String("password")).toString());
    } else {
        proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    }
    // Only the proxied manager takes the new setting; directManager stays without a proxy.
    manager->setProxy(proxy);

    // fallback reverts to false when absent, while fallbackTimeout keeps its last value unless
    // given.
    fallback = p.value(QLatin1String("fallback")).toBool(false);
    if (p.contains(QLatin1String("fallbackTimeout")))
        fallbackTimeout = p.value(QLatin1String("fallbackTimeout")).toInt();
}

void NetworkQueueWorker::onProcess()
{
    for (auto it = queues.begin(); it != queues.end(); ++it) {
        // A queue with a request in flight is skipped, which keeps one outstanding request per
        // queue.
        if (it->events.isEmpty() || it->reply)
            continue;
        qDebug("network log sender: processing queue %lu", static_cast<unsigned long>(it.key()));
        sendQueue(it.key(), *it);
    }
    // While stopping, every step checks whether the drain is done or overdue.
    if (stopping)
        onStopped();
}

bool NetworkQueueWorker::isSendable(const ProviderQueue &queue)
{
    return HttpAddressPolicy::isAllowed(queueUrl(queue.options));
}

void NetworkQueueWorker::sendQueue(_id id, ProviderQueue &queue)
{
    Q_UNUSED(id)
    if (!manager)
        return;
    const QUrl url = queueUrl(queue.options);
    // A disallowed address leaves the records queued; only onStopped drops them.
    if (!url.isValid() || !HttpAddressPolicy::isAllowed(url))
        return;

    QNetworkRequest request(url);
    const QJsonObject headers = queue.options.value(QLatin1String("request_header")).toObject();
    for (auto header = headers.constBegin(); header != headers.constEnd(); ++header) {
        const QByteArray name = header.key().toLatin1();
        // Secret headers configured for a queue are left out when the url is plain http.
        if (HttpAddressPolicy::mayCarry(url, name))
            request.setRawHeader(name, header.value().toString().toLatin1());
    }
    request.setTransferTimeout(mTransferTimeout);

    QJsonArray batch;
    // The first min(kBatchSize, size) records are flagged and sent as one JSON array; with 2
    // records queued and a larger batch size, both go.
    const int count = std::min<int>(kBatchSize, queue.events.size());
    for (int i = 0; i < count; ++i) {
        queue.events[i].sent = true;
        batch.append(queue.events.at(i).record);
    }
    const QByteArray body = QJsonDocument(batch).toJson(QJsonDocument::Compact);

    // A valid fallbackTimer sends the batch through directManager; proxyType records the route so
    // that onReply can tell a direct attempt from a proxied one.
    const bool direct = queue.fallbackTimer.isValid();
    QNetworkAccessManager *via = direct ? directManager : manager;
    queue.proxyType = direct ? QNetworkProxy::NoProxy : proxy.type();

    // Any method other than exactly "post", including none, sends a PUT.
    if (queue.options.value(QLatin1String("method")).toString() == QLatin1String("post"))
        queue.reply = via->post(request, body);
    else
        queue.reply = via->put(request, body);

    // Only the reply's status matters; its body is dropped as it arrives so
    // that a long answer cannot pile up in memory.
    QNetworkReply *reply = queue.reply;
    connect(reply, &QNetworkReply::readyRead, reply, [reply] { reply->skip(reply->bytesAvailable()); });
}

void NetworkQueueWorker::onReply(QNetworkReply *reply)
{
    reply->deleteLater();
    auto it = std::find_if(queues.begin(), queues.end(),
                           [reply](const ProviderQueue &queue) { return queue.reply == reply; });
    // A reply that no queue owns, such as one cleared by discardRequest, is only released.
    if (it == queues.end())
        return;
    ProviderQueue &queue = *it;

    const QNetworkReply::NetworkError error = reply->error();
    const bool proxyConfigured = proxy.type() == QNetworkProxy::HttpProxy;
    const bool wentDirect = queue.proxyType == QNetworkProxy::NoProxy;

    // With fallback on, a failed proxied request starts the fallback and retries every record
    // directly on the next tick; the same failure on a direct request takes the error branch.
    if (fallback && error != QNetworkReply::NoError && !wentDirect) {
        qDebug("proxyFallback on %s events: %d", qUtf8Printable(replyText(reply)), queue.events.size());
        queue.fallbackTimer.start();
        markUnsent(queue.events);
        queue.reply = nullptr;
    } else if (error != QNetworkReply::NoError) {
        qDebug("error %s events: %d", qUtf8Printable(replyText(reply)), queue.events.size());
        // An error code listed in resend_errors keeps the batch for another try; any other error
        // drops the batch's records for good.
        if (queue.resendErrors.contains(static_cast<int>(error)))
            markUnsent(queue.events);
        else
            dropSent(queue.events);
        queue.reply = nullptr;
        // A failing direct request while a proxy is configured ends the fallback, so the next
        // batch tries the proxy again.
        if (proxyConfigured && wentDirect && queue.fallbackTimer.isValid()) {
            queue.fallbackTimer.invalidate();
            qDebug("proxyFallback reverted by error");
        }
    } else {
        dropSent(queue.events);
        queue.reply = nullptr;
        // A successful direct request ends the fallback once more than fallbackTimeout ms have
        // passed since it began; a fallbackTimeout of 0 keeps the fallback for good.
        if (fallback && proxyConfigured && wentDirect && fallbackTimeout != 0 && queue.fallbackTimer.isValid()
            && queue.fallbackTimer.elapsed() > fallbackTimeout) {
            queue.fallbackTimer.invalidate();
            qDebug("proxyFallback reverted by timeout, reply to %s",
                   qUtf8Printable(reply->url().toString(QUrl::RemoveUserInfo)));
        }
    }

    // A queue detached meanwhile is erased once nothing is left in it.
    if (queue.unregistered && queue.events.isEmpty())
        queues.erase(it);

    // During a stop each reply rechecks the drain, so finalized can follow the last reply without
    // waiting for the timer.
    if (stopping)
        onStopped();
}

void NetworkQueueWorker::dropEvents(_id id, ProviderQueue &queue, const char *why)
{
    if (queue.events.isEmpty())
        return;
    qWarning("network log sender: dropped %d records of queue %lu: %s", queue.events.size(),
             static_cast<unsigned long>(id), why);
    queue.events.clear();
}

void NetworkQueueWorker::discardRequest(ProviderQueue &queue)
{
    QNetworkReply *reply = queue.reply;
    if (!reply)
        return;
    // Cleared first: abort() reports the reply as finished at once.
    queue.reply = nullptr;
    reply->abort();
    reply->deleteLater();
}

bool NetworkQueueWorker::anyEvents() const
{
    return std::any_of(queues.cbegin(), queues.cend(), [](const ProviderQueue &q) { return !q.events.isEmpty(); });
}

void NetworkQueueWorker::onStopped()
{
    stopping = true;
    // The clock starts on the first call only, so the deadline counts from the start of the stop,
    // not from each step.
    if (!mDrainClock.isValid())
        mDrainClock.start();
    if (timer)
        timer->stop();

    // Records that can never go out would hold the stop forever; so would a
    // collector that keeps failing, hence the deadline.
    const bool overdue = !timer || mDrainClock.elapsed() >= mDrainDeadline;
    // When overdue, each queue's request is aborted and its records dropped; otherwise only a
    // queue with no request and an address that cannot be sent to loses its records.
    for (auto it = queues.begin(); it != queues.end();) {
        if (overdue) {
            discardRequest(*it);
            dropEvents(it.key(), *it, "the stop could not send them in time");
        } else if (!it->reply && !isSendable(*it)) {
            dropEvents(it.key(), *it, "their address cannot be sent to");
        }
        // Unregistered queues are erased once empty; registered ones stay, empty.
        if (it->unregistered && it->events.isEmpty() && !it->reply)
            it = queues.erase(it);
        else
            ++it;
    }

    // While records remain, the next step runs after kStopStepInterval; onProcess sends what it
    // can and calls back here.
    if (anyEvents()) {
        timer->setSingleShot(true);
        timer->start(kStopStepInterval);
        return;
    }
    // mFinalized keeps a later call, such as a second stop, from emitting finalized again.
    if (!mFinalized) {
        mFinalized = true;
        emit finalized();
    }
}

void NetworkQueueWorker::onFinish()
{
    // Requests are aborted without draining, and their records go with the queues.
    for (ProviderQueue &queue : queues)
        discardRequest(queue);
    queues.clear();
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
    // Released now, while the thread still runs: a network manager released
    // during the thread's own end crashes inside Qt. So onFinish must not be
    // called from inside a signal of the worker's managers (call it queued).
    for (QNetworkAccessManager **m : {&manager, &directManager}) {
        if (*m) {
            // Disconnected first so that no finished signal reaches onReply while the manager is
            // being deleted.
            disconnect(*m, nullptr, this, nullptr);
            delete *m;
            *m = nullptr;
        }
    }
}

} // namespace internal
} // namespace telemetry
