/*
 * Header handling shared by every packet type: reading rejects short or unmarked input, and
 * writing sizes the buffer but fills only its first 15 bytes.
 */
#include "signalling/IPacket.h"

#include <QDebug>

namespace wuqchannel {

bool IPacket::readHeader(const QByteArray &in, PacketHeader *header)
{
    if (!PacketHeader::read(in.constData(), in.size(), header) || !header->hasMagic()) {
        qCritical("Invalid packet header.");
        return false;
    }
    return true;
}

bool IPacket::writeHeader(QByteArray &out, quint64 sequence)
{
    const int payload = payloadSize();
    if (payload < 0)
        return false;
    // For an 8-byte ping payload, out becomes 23 bytes, and the subclass then fills bytes 15
    // onwards.
    out.resize(payload + PacketHeader::Size);
    if (out.size() < PacketHeader::Size)
        return false;
    PacketHeader header;
    header.type = type();
    header.length = quint32(payload);
    header.sequence = sequence;
    header.write(out.data());
    return true;
}

} // namespace wuqchannel
