// Data-channel messages from the remote side: the receive path under both
// protocols, the packet parsers, and a round trip of what they accept.
#include "signalling/ChannelCodec.h"
#include "signalling/PingPacket.h"
#include "signalling/RfbPacket.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The parsers log every malformed message; keep the run quiet.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    for (ProtocolVersion protocol : {ProtocolVersion(0), ProtocolVersion(1), ProtocolVersion(2)}) {
        QByteArray out;
        const bool delivered = wuqchannel::ChannelCodec::decode(protocol, input, &out);
        if (delivered && out.size() > input.size())
            std::abort();
    }
    wuqchannel::RfbPacket rfb;
    if (rfb.parse(input)) {
        QByteArray again;
        if (!rfb.serialize(again))
            std::abort();
        wuqchannel::RfbPacket back;
        if (!back.parse(again) || back.payload() != rfb.payload() || back.sequence() != rfb.sequence())
            std::abort();
    }
    wuqchannel::PingPacket ping;
    if (ping.parse(input) && input.size() != 23)
        std::abort();
    return 0;
}
