// The TURN parameter text of a connection link.
#include "signalling/TurnParams.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    QStringList stun;
    QList<TurnParams::TurnServer> turn;
    TurnParams::parse(text, &stun, &turn);
    const QStringList urls = TurnParams::iceServerUrls(text);
    // Each TURN server that parse returns must carry both a user name and a password.
    for (const TurnParams::TurnServer &server : turn) {
        if (server.user.isEmpty() || server.password.isEmpty())
            std::abort();
    }
    // iceServerUrls reads the same text on its own and may not yield more URLs than parse found
    // servers.
    if (urls.size() > stun.size() + turn.size())
        std::abort();
    return 0;
}
