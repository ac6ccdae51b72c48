#pragma once

#include <QtGlobal>

namespace wuqchannel {

constexpr quint16 PacketHeaderMagic = 0xAB75;

enum PacketType : quint8 {
    PacketTypeRfb = 1,
    PacketTypePing = 2,
};

// The 15-byte little-endian header in front of every data-channel packet:
// magic (16 bits), type (8), payload length (32), sequence (64).
struct PacketHeader
{
    static constexpr int Size = 15;

    quint16 magic = PacketHeaderMagic;
    quint8 type = 0;
    quint32 length = 0;
    quint64 sequence = 0;

    // Reads the fields from the first Size bytes; false when fewer are given.
    static bool read(const char *data, qsizetype size, PacketHeader *header);
    // Writes exactly Size bytes.
    void write(char *out) const;
    bool hasMagic() const { return magic == PacketHeaderMagic; }
};

} // namespace wuqchannel
