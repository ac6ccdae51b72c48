#pragma once

#include "rfb/RfbTransport.h"

class XmppClient;

namespace SkvViewer {

// The engine's transport over the data channel: a whole message goes out as
// one framebuffer-protocol payload of the XMPP session, each piece of a longer
// message as one payload to the session's peer and channel. The channel's
// protocol version (raw, or one type-1 packet per payload) is the WebRTC
// helper's business. Received bytes reach the engine through the session.
class DataChannelTransport : public RfbTransport
{
public:
    // The session whose channel carries the bytes; null detaches (nothing is sent).
    void attach(XmppClient *session) { mSession = session; }
    XmppClient *session() const { return mSession; }

    bool sendRfbData(const QByteArray &bytes) override;
    bool sendRfbPiece(const QByteArray &piece) override;

private:
    XmppClient *mSession = nullptr;
};

} // namespace SkvViewer
