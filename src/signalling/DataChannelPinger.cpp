/*
 * A single-shot timer drives doPing, which sends one ping packet through the helper and arms the
 * timer again, or retries after kRetryInterval while no channel is connected. start arms the timer
 * and stop disarms it; calls from another thread are queued onto the pinger's own thread. mRunning
 * is checked in doPing, so a stop takes effect even when a timeout is already queued.
 */
#include "signalling/DataChannelPinger.h"

#include "signalling/PingPacket.h"
#include "signalling/ProtocolVersion.h"
#include "signalling/WebRtcHelper.h"

#include <QDebug>
#include <QThread>

DataChannelPinger::DataChannelPinger(WebRtcHelper *helper, QObject *parent)
    : QObject(parent)
    , mHelper(helper)
{
    mTimer.setParent(this);
    mTimer.setSingleShot(true);
    // Once, here: starting again must not add a second connection.
    connect(&mTimer, &QTimer::timeout, this, &DataChannelPinger::doPing);
    if (helper)
        connect(helper, &QObject::destroyed, this, &DataChannelPinger::stop);
}

DataChannelPinger::~DataChannelPinger()
{
    mRunning = false;
}

void DataChannelPinger::start(int intervalMs)
{
    // The timer belongs to this object's thread and must be started from it.
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this, intervalMs] { start(intervalMs); }, Qt::QueuedConnection);
        return;
    }
    mRunning = true;
    // An interval of zero or less falls back to kDefaultInterval (300 ms).
    mInterval = intervalMs > 0 ? intervalMs : kDefaultInterval;
    if (!mHelper)
        return;
    const ProtocolVersion protocol = mHelper->protocolVersion();
    // Under protocol 0 the timer is never armed, so no ping is sent.
    if (protocol == kProtocolRaw) {
        qDebug("Ping not implemented for protocol %d", int(protocol));
        return;
    }
    mTimer.start(mInterval);
}

void DataChannelPinger::stop()
{
    mRunning = false;
    if (QThread::currentThread() != thread()) {
        // mRunning is already cleared, so a doPing that runs before this queued stop returns
        // without sending.
        QMetaObject::invokeMethod(&mTimer, qOverload<>(&QTimer::stop), Qt::QueuedConnection);
        return;
    }
    mTimer.stop();
}

void DataChannelPinger::doPing()
{
    if (!mRunning)
        return;
    WebRtcHelper *helper = mHelper.data();
    if (!helper) {
        stop();
        return;
    }
    // An empty peer and label name the first open channel.
    if (!helper->isChannelConnected(QString(), QString())) {
        mTimer.start(kRetryInterval);
        return;
    }
    wuqchannel::PingPacket packet;
    QByteArray bytes;
    if (packet.serialize(bytes) && helper->sendChannelPacket(QString(), QString(), bytes)) {
        mLastSequence = packet.sequence();
        ++mSent;
    } else {
        qDebug("Error: Can not send ping to channel");
    }
    // A stop during the send, for example through the helper going away, keeps the timer from
    // being armed again.
    if (mRunning)
        mTimer.start(mInterval);
}
