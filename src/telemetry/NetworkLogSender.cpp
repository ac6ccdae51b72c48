/*
 * Owns a worker thread and a NetworkQueueWorker moved onto it, and reaches the worker only through
 * its own signals, which cross threads queued. start launches the thread, whose started signal
 * starts the worker; stop asks the worker to drain, and the worker's finalized signal then
 * releases its resources, quits the thread and is passed on here. The destructor ends a running
 * thread without waiting for the drain.
 */
#include "telemetry/NetworkLogSender.h"

#include "telemetry/NetworkQueueWorker.h"

#include <QThread>

namespace telemetry {

using internal::LogProvider;
using internal::NetworkQueueWorker;

NetworkLogSender::NetworkLogSender(QObject *parent)
    : QObject(parent)
    , mThread(new QThread(this))
    , mWorker(new NetworkQueueWorker)
{
    LogProvider::registerMetaTypes();
    mThread->setObjectName(QStringLiteral("network_log_sender_thread"));
    // Once moved, the worker lives on mThread, so the signal connections below are delivered
    // queued on that thread.
    mWorker->moveToThread(mThread);

    connect(this, &NetworkLogSender::registeredProvider, mWorker, &NetworkQueueWorker::onRegisteredProvider);
    connect(this, &NetworkLogSender::unregisteredProvider, mWorker, &NetworkQueueWorker::onUnregisteredProvider);
    connect(this, &NetworkLogSender::sendGlobalOptions, mWorker, &NetworkQueueWorker::onSendGlobalOptions);
    connect(this, &NetworkLogSender::stopped, mWorker, &NetworkQueueWorker::onStopped);

    // On the worker's thread, in this order, each after the current signal
    // has returned: release, end the thread. Then tell the owner.
    connect(mWorker, &NetworkQueueWorker::finalized, mWorker, &NetworkQueueWorker::onFinish, Qt::QueuedConnection);
    QThread *thread = mThread;
    connect(mWorker, &NetworkQueueWorker::finalized, mWorker, [thread] { thread->quit(); }, Qt::QueuedConnection);
    connect(mWorker, &NetworkQueueWorker::finalized, this, &NetworkLogSender::finalized, Qt::QueuedConnection);
    connect(mThread, &QThread::started, mWorker, &NetworkQueueWorker::onStart);
    // A worker that has run is deleted when its thread finishes; the QPointer then reads null, and
    // the destructor's delete does nothing.
    connect(mThread, &QThread::finished, mWorker, &QObject::deleteLater);
}

NetworkLogSender::~NetworkLogSender()
{
    if (mThread->isRunning()) {
        if (mWorker)
            QMetaObject::invokeMethod(mWorker, &NetworkQueueWorker::onFinish, Qt::BlockingQueuedConnection);
        mThread->quit();
        mThread->wait();
    }
    // A worker whose thread never ran is still ours to release.
    delete mWorker.data();
}

void NetworkLogSender::start()
{
    if (!mThread->isRunning() && mWorker)
        mThread->start();
}

bool NetworkLogSender::isRunning() const
{
    return mThread->isRunning();
}

void NetworkLogSender::attachProvider(LogProvider *provider)
{
    if (!provider || !mWorker)
        return;
    // Emitted before the connections are made, so records queued afterwards from this thread find
    // a registered queue; onSendEvent ignores unknown ids.
    emit registeredProvider(provider->id());
    connect(provider, &LogProvider::sendOptions, mWorker, &NetworkQueueWorker::onSendOptions, Qt::UniqueConnection);
    connect(provider, &LogProvider::sendEvent, mWorker, &NetworkQueueWorker::onSendEvent, Qt::UniqueConnection);
}

void NetworkLogSender::detachProvider(LogProvider *provider)
{
    if (!provider || !mWorker)
        return;
    disconnect(provider, nullptr, mWorker, nullptr);
    emit unregisteredProvider(provider->id());
}

void NetworkLogSender::setGlobalOptions(const QJsonObject &options)
{
    emit sendGlobalOptions(options);
}

void NetworkLogSender::stop()
{
    emit stopped();
}

} // namespace telemetry
