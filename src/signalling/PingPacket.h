#pragma once

#include "signalling/IPacket.h"

#include <atomic>

namespace wuqchannel {

// Process-wide sequence of the ping packets written; the first one gets 0.
extern std::atomic<quint64> pingSequenceCounter;

// Type-2 packet: an 8-byte monotonic time stamp in microseconds.
class PingPacket : public IPacket
{
public:
    static constexpr int TimestampSize = 8;

    PingPacket();

    // Takes the next value of pingSequenceCounter as its sequence.
    bool serialize(QByteArray &out) override;
    bool parse(const QByteArray &in) override;
    int payloadSize() const override { return TimestampSize; }
    quint8 type() const override { return PacketTypePing; }
    bool isValid() const override { return mValid; }

    quint64 timestamp() const { return mTimestamp; }

private:
    quint64 mTimestamp = 0;
    bool mValid = true;
};

} // namespace wuqchannel
