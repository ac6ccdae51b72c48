#include "session/DataChannelTransport.h"

#include "rfb/RfbEngine.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppClient.h"

#include <QDebug>
#include <QObject>

#include <algorithm>
#include <cstring>

namespace SkvViewer {

DataChannelTransport::DataChannelTransport() = default;

DataChannelTransport::~DataChannelTransport() = default;

void DataChannelTransport::attach(XmppClient *session)
{
    mSession = session;
    mHelper = nullptr;
    mPeer.clear();
    mLabel.clear();
    listen(session ? session->extension()->helper() : nullptr);
}

void DataChannelTransport::attachChannel(WebRtcHelper *helper, const QString &peer, const QString &label)
{
    mSession = nullptr;
    mHelper = helper;
    mPeer = peer;
    mLabel = label;
    listen(helper);
}

void DataChannelTransport::listen(WebRtcHelper *helper)
{
    // Bytes of another channel are no part of this one's stream, nor its loss.
    mChannelGone = false;
    mLossPending = false;
    clearReceived();
    mFailed = false;
    mRefusalPosted = false;
    // Refusals of the last attachment that wait to be reported go with it.
    mReceiver.reset();
    if (!helper)
        return;
    mReceiver = std::make_unique<QObject>();
    // Queued: the refusal happens on the helper's thread and is handled here.
    QObject::connect(helper, &WebRtcHelper::channelSendFailed, mReceiver.get(),
                     [this](const QString &, const QString &, const QString &reason) { onRefused(reason); },
                     Qt::QueuedConnection);
}

bool DataChannelTransport::sendRfbData(const QByteArray &bytes)
{
    return hand(bytes, bytes.size(), "a message");
}

bool DataChannelTransport::sendRfbPiece(const QByteArray &piece)
{
    return hand(piece, piece.size(), "a piece");
}

int DataChannelTransport::sendRfbPieces(const QByteArray &message, int pieceSize)
{
    if (pieceSize <= 0)
        return 0;
    // All or nothing: the helper takes every piece or none.
    return hand(message, pieceSize, "a long message") ? int((qint64(message.size()) + pieceSize - 1) / pieceSize) : 0;
}

bool DataChannelTransport::hand(const QByteArray &bytes, int pieceSize, const char *what)
{
    WebRtcHelper *helper = mSession ? mSession->extension()->helper() : mHelper;
    if (!helper) {
        qWarning("Error: unexpected call for uninitialized mXmppClient. Fn: sendMessageToVncServer");
        return false;
    }
    if (mChannelGone) {
        qDebug("Data channel: %s of %d bytes dropped, the channel is gone", what, int(bytes.size()));
        return true;
    }
    if (mFailed) {
        if (mRefusalPosted) {
            qDebug("Data channel: %s of %d bytes dropped, a refusal is being reported", what, int(bytes.size()));
            return true;
        }
        qWarning("Data channel: %s of %d bytes not sent, the channel refused data before", what, int(bytes.size()));
        return false;
    }
    const QString peer = mSession ? mSession->peerJid() : mPeer;
    const QString label = mSession ? mSession->channelLabel() : mLabel;
    if (!helper->queueRfbPieces(peer, label, bytes, qMax(pieceSize, 1))) {
        qWarning("Data channel refused %s of %d bytes", what, int(bytes.size()));
        refuseLater(QStringLiteral("the helper refused %1 bytes").arg(bytes.size()));
        return true;
    }
    return true;
}

void DataChannelTransport::onRefused(const QString &reason)
{
    if (mFailed)
        return;
    mFailed = true;
    report(reason);
}

void DataChannelTransport::report(const QString &reason)
{
    if (mChannelGone) {
        qDebug("Data channel: a send refused after the channel went: %s", qPrintable(reason));
        return;
    }
    qWarning("Data channel send failed: %s; nothing more is sent in this session", qPrintable(reason));
    reportFailure(QStringLiteral("The data channel failed to send: %1").arg(reason));
}

void DataChannelTransport::refuseLater(const QString &reason)
{
    mFailed = true;
    mRefusalPosted = true;
    if (!mReceiver)
        mReceiver = std::make_unique<QObject>();
    QMetaObject::invokeMethod(
        mReceiver.get(),
        [this, reason] {
            mRefusalPosted = false;
            report(reason);
        },
        Qt::QueuedConnection);
}

// ------------------------------------------------------------------ receiving

void DataChannelTransport::receive(const QByteArray &bytes)
{
    if (!mEngine || bytes.isEmpty())
        return;
    if (mEngine->hasFailed()) {
        // The stream is over; the reconnection starts afresh.
        clearReceived();
        return;
    }
    if (mWaiting.isEmpty() && mEngine->receiveRoom() >= bytes.size()) {
        // The usual case: straight in, as the engine takes it.
        if (char *target = mEngine->receiveBuffer(bytes.size())) {
            std::memcpy(target, bytes.constData(), size_t(bytes.size()));
            mEngine->receivedBytes(bytes.size());
        }
        return;
    }
    mWaiting.append(bytes);
    mWaitingBytes += bytes.size();
    if (mWaitingBytes > mMaxWaitingBytes) {
        const qint64 waiting = mWaitingBytes;
        clearReceived();
        qWarning("Data channel: %lld received bytes wait for the engine, more than %lld", waiting, mMaxWaitingBytes);
        reportFailure(QStringLiteral("More than %1 bytes of server data wait on the data channel: the device "
                                     "sends faster than the viewer decodes")
                          .arg(mMaxWaitingBytes));
        return;
    }
    handOver();
}

void DataChannelTransport::resumeReceiving()
{
    if (mHandOverPosted)
        return;
    if (!mHandOverContext)
        mHandOverContext = std::make_unique<QObject>();
    mHandOverPosted = true;
    // Not from inside the engine's handling: the hand-over gives it more to handle.
    QMetaObject::invokeMethod(
        mHandOverContext.get(),
        [this] {
            mHandOverPosted = false;
            handOver();
        },
        Qt::QueuedConnection);
}

void DataChannelTransport::channelLost()
{
    mChannelGone = true;
    mLossPending = true;
    if (mWaiting.isEmpty())
        reportLoss();
}

void DataChannelTransport::reportLoss()
{
    if (!mLossPending)
        return;
    mLossPending = false;
    if (mEngine)
        mEngine->markChannelLost();
}

void DataChannelTransport::handOver()
{
    while (mEngine && !mWaiting.isEmpty()) {
        const int room = mEngine->receiveRoom();
        if (room <= 0)
            return; // resumeReceiving follows once the engine has drained
        const QByteArray &front = mWaiting.front();
        const int n = std::min(room, int(front.size()) - mFrontOffset);
        char *target = mEngine->receiveBuffer(n);
        if (!target) {
            // The engine has failed its stream and wants nothing more of it.
            clearReceived();
            return;
        }
        std::memcpy(target, front.constData() + mFrontOffset, size_t(n));
        mFrontOffset += n;
        mWaitingBytes -= n;
        if (mFrontOffset == front.size()) {
            mWaiting.removeFirst();
            mFrontOffset = 0;
        }
        mEngine->receivedBytes(n);
    }
    if (mWaiting.isEmpty())
        reportLoss();
}

void DataChannelTransport::clearReceived()
{
    mWaiting.clear();
    mFrontOffset = 0;
    mWaitingBytes = 0;
    reportLoss();
}

} // namespace SkvViewer
