#include "session/DataChannelTransport.h"

#include "signalling/WebRtcExtention.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppClient.h"

#include <QDebug>
#include <QObject>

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
    mFailed = false;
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
    if (mFailed) {
        qWarning("Data channel: %s of %d bytes not sent, the channel refused data before", what, int(bytes.size()));
        return false;
    }
    const QString peer = mSession ? mSession->peerJid() : mPeer;
    const QString label = mSession ? mSession->channelLabel() : mLabel;
    if (!helper->queueRfbPieces(peer, label, bytes, qMax(pieceSize, 1))) {
        qWarning("Data channel refused %s of %d bytes", what, int(bytes.size()));
        return false;
    }
    return true;
}

void DataChannelTransport::onRefused(const QString &reason)
{
    if (mFailed)
        return;
    mFailed = true;
    qWarning("Data channel send failed: %s; nothing more is sent in this session", qPrintable(reason));
    reportFailure(QStringLiteral("The data channel failed to send: %1").arg(reason));
}

} // namespace SkvViewer
