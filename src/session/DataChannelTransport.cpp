#include "session/DataChannelTransport.h"

#include "signalling/DataSourceType.h"
#include "signalling/WebRtcExtention.h"
#include "signalling/WebRtcHelper.h"
#include "signalling/XmppClient.h"

#include <QDebug>

namespace SkvViewer {

bool DataChannelTransport::sendRfbData(const QByteArray &bytes)
{
    if (!mSession) {
        qWarning("Error: unexpected call for uninitialized mXmppClient. Fn: sendMessageToVncServer");
        return false;
    }
    if (!mSession->sendRfbData(bytes)) {
        qWarning("Data channel refused a message of %d bytes", int(bytes.size()));
        return false;
    }
    return true;
}

bool DataChannelTransport::sendRfbPiece(const QByteArray &piece)
{
    if (!mSession) {
        qWarning("Error: unexpected call for uninitialized mXmppClient. Fn: sendMessageToVncServer");
        return false;
    }
    WebRtcHelper *helper = mSession->extension()->helper();
    if (!helper->sendChannelPayload(mSession->peerJid(), mSession->channelLabel(), piece, kSourceRfbData)) {
        qWarning("Data channel refused a piece of %d bytes", int(piece.size()));
        return false;
    }
    return true;
}

} // namespace SkvViewer
