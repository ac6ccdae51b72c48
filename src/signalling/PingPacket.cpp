/*
 * Ping packets carry a monotonic microsecond time stamp: construction records the time, serialize
 * stamps a fresh process-wide sequence, and parse accepts only an exact 8-byte payload.
 */
#include "signalling/PingPacket.h"

#include <QDebug>
#include <QtEndian>

#include <chrono>

namespace wuqchannel {

std::atomic<quint64> pingSequenceCounter{0};

PingPacket::PingPacket()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Nanoseconds are divided by 1000, so 2,500,000 ns since the clock's epoch gives 2500.
    mTimestamp = quint64(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) / 1000;
}

bool PingPacket::serialize(QByteArray &out)
{
    // Each call takes a new number, so serializing one packet twice sends two sequences.
    mSequence = pingSequenceCounter.fetch_add(1);
    if (!writeHeader(out, mSequence))
        return false;
    qToLittleEndian<quint64>(mTimestamp, reinterpret_cast<uchar *>(out.data()) + PacketHeader::Size);
    return true;
}

bool PingPacket::parse(const QByteArray &in)
{
    PacketHeader header;
    if (!readHeader(in, &header)) {
        mValid = false;
        return false;
    }
    const qint64 rest = qint64(in.size()) - PacketHeader::Size;
    // The declared and the real payload must both be 8, so a 23-byte input whose header says 8
    // passes.
    if (header.length != TimestampSize || rest != TimestampSize) {
        qCritical("Invalid packet size. Expected: %lld, real: %lld", qint64(header.length), rest);
        mValid = false;
        return false;
    }
    mSequence = header.sequence;
    mTimestamp = qFromLittleEndian<quint64>(reinterpret_cast<const uchar *>(in.constData()) + PacketHeader::Size);
    mValid = true;
    return true;
}

} // namespace wuqchannel
