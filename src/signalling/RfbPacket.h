/*
 * Declares the RFB packet, which holds its payload by value and starts valid with sequence 0 until
 * parse says otherwise.
 */
#pragma once

#include "signalling/IPacket.h"

namespace wuqchannel {

// Type-1 packet: a piece of framebuffer-protocol bytes.
class RfbPacket : public IPacket
{
public:
    RfbPacket() = default;
    explicit RfbPacket(const QByteArray &payload);

    bool serialize(QByteArray &out) override;
    bool parse(const QByteArray &in) override;
    // This is both the length written into the header and the count of bytes copied after it.
    int payloadSize() const override { return mPayload.size(); }
    quint8 type() const override { return PacketTypeRfb; }
    bool isValid() const override { return mValid; }

    const QByteArray &payload() const { return mPayload; }

private:
    QByteArray mPayload;
    bool mValid = true;
};

} // namespace wuqchannel
