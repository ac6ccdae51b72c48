#pragma once

#include "telemetry/LogProvider.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QNetworkProxy>
#include <QObject>
#include <QSet>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace telemetry {
namespace internal {

// Keeps one queue of records per provider and sends them in batches of at
// most 64 to each provider's HTTP collector. All slots run on the thread the
// worker lives on, and only they touch the queues, so no lock is needed.
// Queue options and proxy options carry tokens and passwords: they never
// reach the log.
class NetworkQueueWorker : public QObject
{
    Q_OBJECT
public:
    using _id = LogProvider::_id;

    struct Event
    {
        bool sent = false;
        QJsonObject record;
    };

    struct ProviderQueue
    {
        bool unregistered = false;
        QNetworkReply *reply = nullptr; // request in flight
        QList<Event> events;
        QJsonObject options;
        QSet<int> resendErrors;
        QNetworkProxy::ProxyType proxyType = QNetworkProxy::NoProxy; // of the request in flight
        QElapsedTimer fallbackTimer; // valid while the queue goes without the proxy
    };

    static constexpr int kBatchSize = 64;
    static constexpr int kProcessInterval = 10000;
    static constexpr int kStopStepInterval = 500;

    explicit NetworkQueueWorker(QObject *parent = nullptr);
    ~NetworkQueueWorker() override;

    // A request without a complete reply gives up after this many ms.
    void setTransferTimeout(int milliseconds) { mTransferTimeout = milliseconds; }
    // How long stopping may wait for the queues to drain before it drops them.
    void setDrainDeadline(int milliseconds) { mDrainDeadline = milliseconds; }

    // Introspection for tests and diagnostics.
    bool hasQueue(_id id) const { return queues.contains(id); }
    int queuedEvents(_id id) const;
    bool isInFallback(_id id) const;
    int timerInterval() const;

public slots:
    void onStart();
    void onRegisteredProvider(telemetry::internal::LogProvider::_id id);
    void onUnregisteredProvider(telemetry::internal::LogProvider::_id id);
    void onSendEvent(telemetry::internal::LogProvider::_id id, const QJsonObject &event);
    void onSendOptions(telemetry::internal::LogProvider::_id id, const QJsonObject &options);
    void onSendGlobalOptions(const QJsonObject &options);
    void onProcess();
    void onReply(QNetworkReply *reply);
    void onStopped();
    // Releases the queues, timer and managers; call it queued (never from
    // inside a signal of the worker's network managers).
    void onFinish();

signals:
    void finalized();

private:
    void sendQueue(_id id, ProviderQueue &queue);
    // The queue's address is one we would ever send to.
    static bool isSendable(const ProviderQueue &queue);
    void dropEvents(_id id, ProviderQueue &queue, const char *why);
    void discardRequest(ProviderQueue &queue);
    bool anyEvents() const;

    bool stopping = false;
    QTimer *timer = nullptr;
    bool fallback = false;
    int fallbackTimeout = 0;
    QNetworkProxy proxy; // DefaultProxy until global options arrive
    QNetworkAccessManager *manager = nullptr;
    QMap<_id, ProviderQueue> queues;

    // Requests that go without the proxy use a manager of their own, so that
    // a queue in fallback never changes the proxy of another queue's request.
    QNetworkAccessManager *directManager = nullptr;
    int mTransferTimeout = 30000;
    int mDrainDeadline = 10000;
    QElapsedTimer mDrainClock;
    bool mFinalized = false;
};

} // namespace internal
} // namespace telemetry
