/*
 * RFB packets carry arbitrary bytes: serialize copies the payload behind the header, and parse
 * takes everything after the header, checking it against the declared length.
 */
#include "signalling/RfbPacket.h"

#include <QDebug>

#include <cstring>

namespace wuqchannel {

RfbPacket::RfbPacket(const QByteArray &payload)
    : mPayload(payload)
{
}

bool RfbPacket::serialize(QByteArray &out)
{
    // The sequence is 0 unless an earlier parse set it.
    if (!writeHeader(out, mSequence))
        return false;
    if (!mPayload.isEmpty())
        std::memcpy(out.data() + PacketHeader::Size, mPayload.constData(), size_t(mPayload.size()));
    return true;
}

bool RfbPacket::parse(const QByteArray &in)
{
    PacketHeader header;
    if (!readHeader(in, &header)) {
        mValid = false;
        return false;
    }
    mSequence = header.sequence;
    mPayload.clear();
    const qint64 rest = qint64(in.size()) - PacketHeader::Size;
    // A length of 0 means "the rest of the message".
    if (header.length != 0 && qint64(header.length) != rest) {
        qCritical("Invalid packet size. Expected: %lld, real: %lld", qint64(header.length), rest);
        mValid = false;
        return false;
    }
    // A 15-byte input yields an empty payload; 115 bytes give a 100-byte payload with a declared
    // length of 100 or 0, while a declared 50 fails above.
    mPayload = in.mid(PacketHeader::Size);
    mValid = true;
    return true;
}

} // namespace wuqchannel
