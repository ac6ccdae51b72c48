#pragma once

#include "telemetry/LogProvider.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

class QThread;

namespace telemetry {

namespace internal {
class NetworkQueueWorker;
}

// Front of the queued HTTP log sender: runs a NetworkQueueWorker on a thread
// of its own and hands it the records and options of the attached providers.
// Stopping drains the queues; `finalized` follows once they are empty (or
// dropped at the drain deadline), and the thread then ends.
class NetworkLogSender : public QObject
{
    Q_OBJECT
public:
    explicit NetworkLogSender(QObject *parent = nullptr);
    // Ends the worker without draining when it still runs.
    ~NetworkLogSender() override;

    // Starts the worker thread and the worker's processing timer. A sender
    // runs once: after `finalized` it stays stopped.
    void start();
    // Queues the provider's records and options for the worker.
    void attachProvider(internal::LogProvider *provider);
    void detachProvider(internal::LogProvider *provider);
    // The object with "proxy" (enabled, host, port, user, password, fallback,
    // fallbackTimeout).
    void setGlobalOptions(const QJsonObject &options);
    // Drains the queues; `finalized` follows.
    void stop();

    bool isRunning() const;
    // For tests that tune the worker before start().
    internal::NetworkQueueWorker *worker() const { return mWorker; }

signals:
    void registeredProvider(telemetry::internal::LogProvider::_id id);
    void unregisteredProvider(telemetry::internal::LogProvider::_id id);
    void sendGlobalOptions(const QJsonObject &options);
    void stopped();
    // The queues are drained and the worker is released.
    void finalized();

private:
    QThread *mThread = nullptr;
    QPointer<internal::NetworkQueueWorker> mWorker;
};

} // namespace telemetry
