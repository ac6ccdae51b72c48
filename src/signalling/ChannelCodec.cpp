/*
 * Wraps framebuffer bytes for the data channel and unwraps them. The raw protocol passes bytes
 * through unchanged, while the packet protocol adds or checks a PacketHeader that carries a type
 * and a length. decode copies the payload out, whereas decodeView only points into the message, so
 * its result is valid only while the message stays alive and unchanged.
 */
#include "signalling/ChannelCodec.h"

#include "signalling/PacketHeader.h"
#include "signalling/RfbPacket.h"

#include <QDebug>

#include <cstring>

namespace wuqchannel {

namespace {
// Packet types a peer may send; only type 1 carries framebuffer bytes.
constexpr quint8 kLowestPacketType = 1;
// Types in this range pass validation in decodeView. Types outside it are refused with a log, and
// valid types other than RFB are refused without one.
constexpr quint8 kHighestPacketType = 5;
} // namespace

bool ChannelCodec::encode(ProtocolVersion protocol, DataSourceType srcType, const QByteArray &payload, QByteArray *message)
{
    if (protocol > kMaxProtocolVersion) {
        qCritical("Invalid protocol %d", int(protocol));
        return false;
    }
    // An unchanged source or the raw protocol sends the payload as it is, before the source type
    // is checked.
    if (srcType == kSourceUnchanged || protocol == kProtocolRaw) {
        *message = payload;
        return true;
    }
    if (srcType != kSourceRfbData) {
        qCritical("Invalid data source type %d", int(srcType));
        return false;
    }
    // RfbPacket builds the packet, and the result of serialize decides success.
    RfbPacket packet(payload);
    return packet.serialize(*message);
}

bool ChannelCodec::encodeRfbPiece(ProtocolVersion protocol, const char *data, int size, QByteArray *message)
{
    if (protocol > kMaxProtocolVersion) {
        qCritical("Invalid protocol %d", int(protocol));
        return false;
    }
    // Written in place: a message nobody else holds keeps its memory.
    const int headerSize = protocol == kProtocolRaw ? 0 : PacketHeader::Size;
    // The message becomes header plus data. For example, a 100-byte piece under the packet
    // protocol gives PacketHeader::Size + 100 bytes, and under the raw protocol gives exactly 100
    // bytes.
    message->resize(headerSize + size);
    if (headerSize > 0) {
        PacketHeader header;
        header.type = PacketTypeRfb;
        header.length = quint32(size);
        header.write(message->data());
    }
    // The copy is skipped for an empty piece, so data is never read when size is 0.
    if (size > 0)
        std::memcpy(message->data() + headerSize, data, size_t(size));
    return true;
}

bool ChannelCodec::decode(ProtocolVersion protocol, const QByteArray &message, QByteArray *rfbBytes)
{
    if (protocol == kProtocolRaw) {
        *rfbBytes = message; // shared, not copied
        return true;
    }
    const char *data = nullptr;
    int size = 0;
    if (!decodeView(protocol, message, &data, &size))
        return false;
    *rfbBytes = QByteArray(data, size);
    return true;
}

bool ChannelCodec::decodeView(ProtocolVersion protocol, const QByteArray &message, const char **data, int *size)
{
    if (protocol == kProtocolRaw) {
        *data = message.constData();
        *size = message.size();
        return true;
    }
    if (protocol != kProtocolPackets) {
        qCritical("Invalid protocol %d", int(protocol));
        return false;
    }
    PacketHeader header;
    if (!PacketHeader::read(message.constData(), message.size(), &header) || !header.hasMagic()) {
        qCritical("Invalid packet in data channel");
        return false;
    }
    // The range is checked before the RFB test, so an out-of-range type is logged while valid
    // packets of other types return false without a log.
    if (header.type < kLowestPacketType || header.type > kHighestPacketType) {
        qCritical("Invalid packet type in data channel");
        return false;
    }
    if (header.type != PacketTypeRfb)
        return false;
    // rest is computed in 64 bits so that comparing it with the 32-bit header length cannot
    // overflow.
    const qint64 rest = qint64(message.size()) - PacketHeader::Size;
    // A length of 0 means "the rest of the message".
    if (header.length != 0 && qint64(header.length) != rest) {
        qCritical("Invalid packet size. Expected: %lld, real: %lld", qint64(header.length), rest);
        return false;
    }
    *data = message.constData() + PacketHeader::Size;
    *size = int(rest);
    return true;
}

} // namespace wuqchannel
