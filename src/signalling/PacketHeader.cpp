/*
 * Converts the 15-byte header to and from its little-endian wire layout at fixed offsets: magic at
 * 0, type at 2, length at 3 and sequence at 7.
 */
#include "signalling/PacketHeader.h"

#include <QtEndian>

namespace wuqchannel {

bool PacketHeader::read(const char *data, qsizetype size, PacketHeader *header)
{
    // Only the size is checked here; IPacket::readHeader checks the magic.
    if (!data || size < Size)
        return false;
    const auto *bytes = reinterpret_cast<const uchar *>(data);
    header->magic = qFromLittleEndian<quint16>(bytes);
    header->type = bytes[2];
    header->length = qFromLittleEndian<quint32>(bytes + 3);
    header->sequence = qFromLittleEndian<quint64>(bytes + 7);
    return true;
}

void PacketHeader::write(char *out) const
{
    auto *bytes = reinterpret_cast<uchar *>(out);
    qToLittleEndian<quint16>(magic, bytes);
    bytes[2] = type;
    qToLittleEndian<quint32>(length, bytes + 3);
    qToLittleEndian<quint64>(sequence, bytes + 7);
}

} // namespace wuqchannel
