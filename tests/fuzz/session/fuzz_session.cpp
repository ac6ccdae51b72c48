// What the session reads from outside: the link's server part (first byte 'L'),
// an action object from the agent (first byte 'A') and the plug-in's channel
// statistics (any other first byte), the rest of the input being the text.
// Nothing may crash, and what is read must hold together.
#include "session/CurtainReply.h"
#include "session/RfbHandler.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>

using SkvViewer::RfbHandler;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    switch (data[0]) {
    case 'L': {
        KvrLink::ServerPart address;
        if (KvrLink::parseServerPart(QString::fromUtf8(text), &address)) {
            if (address.token.size() != 32 || address.company.isEmpty() || address.company.contains(QLatin1Char('.'))
                || !address.agentJid.endsWith(QLatin1String("/windows")))
                std::abort();
        }
        break;
    }
    case 'A': {
        SkvViewer::CurtainReply reply;
        const QJsonObject object = QJsonDocument::fromJson(text).object();
        if (SkvViewer::CurtainReply::parse(object, &reply) && (int(reply.result) < -3 || int(reply.result) > 1))
            std::abort();
        break;
    }
    default: {
        const RfbHandler::ChannelVerdict verdict = RfbHandler::judgeChannel(QJsonDocument::fromJson(text).object());
        if (!verdict.hasPair && (verdict.active || verdict.readable || verdict.writable || verdict.relay))
            std::abort();
        break;
    }
    }
    return 0;
}
