#pragma once

#include "signalling/PacketHeader.h"

#include <QByteArray>

namespace wuqchannel {

// A data-channel packet: the 15-byte header followed by the payload.
class IPacket
{
public:
    // Writes header and payload into out.
    virtual bool serialize(QByteArray &out) = 0;
    // Reads one packet and sets the valid flag.
    virtual bool parse(const QByteArray &in) = 0;
    virtual ~IPacket() = default;
    virtual int payloadSize() const = 0;
    virtual quint8 type() const = 0;
    virtual bool isValid() const = 0;
    virtual int totalSize() const { return payloadSize() + PacketHeader::Size; }

    quint64 sequence() const { return mSequence; }

protected:
    // Checks size and magic of a received packet and reads its header;
    // logs "Invalid packet header." when they are wrong.
    static bool readHeader(const QByteArray &in, PacketHeader *header);
    // Sizes out for the packet and writes the header; false if it cannot.
    bool writeHeader(QByteArray &out, quint64 sequence);

    quint64 mSequence = 0;
};

} // namespace wuqchannel
