#pragma once

#include "signalling/DataSourceType.h"
#include "signalling/ProtocolVersion.h"

#include <QByteArray>

namespace wuqchannel {

// Turns bytes into data-channel messages and back, under data-channel
// protocol 0 (raw) or 1 (one packet per message). Malformed input is logged
// at critical level and refused; nothing is buffered across messages.
class ChannelCodec
{
public:
    // One outgoing message from payload; false (logged) for an unknown
    // protocol or a data source that protocol 1 does not frame.
    static bool encode(ProtocolVersion protocol, DataSourceType srcType, const QByteArray &payload, QByteArray *message);

    // One outgoing message of framebuffer-protocol bytes straight from a
    // piece of a longer buffer, copied once: the bytes themselves under
    // protocol 0, a type-1 packet under protocol 1 (the same bytes encode
    // gives for the piece), written into *message's own memory when nobody
    // else holds it. False (logged) for an unknown protocol.
    static bool encodeRfbPiece(ProtocolVersion protocol, const char *data, int size, QByteArray *message);

    // The framebuffer-protocol bytes of one received message; false when the
    // message delivers nothing (malformed, or a packet of another type).
    static bool decode(ProtocolVersion protocol, const QByteArray &message, QByteArray *rfbBytes);

    // What decode gives, as a view into message (no copy): data and size of
    // the framebuffer-protocol bytes, valid while message is.
    static bool decodeView(ProtocolVersion protocol, const QByteArray &message, const char **data, int *size);
};

} // namespace wuqchannel
