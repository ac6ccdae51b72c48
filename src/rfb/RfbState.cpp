/*
 * Gives each protocol state its log name and groups the states for the engine. The name function
 * maps integer values to text, and the predicates test state values as a range or a list.
 */
#include "rfb/RfbState.h"

namespace SkvViewer {
namespace RfbStates {

QString name(int state)
{
    switch (state) {
    case 0:
        return QStringLiteral("Start");
    case 1:
        return QStringLiteral("Handshake");
    case 2:
        return QStringLiteral("Authenticate");
    case 3:
        return QStringLiteral("ClientInit");
    case 4:
        return QStringLiteral("StreamingRequest");
    case 5:
        return QStringLiteral("Streaming");
    case 6:
        return QStringLiteral("Connecting");
    default:
        return QString();
    }
}

bool isActive(RfbState state)
{
    // This relies on Handshake through Streaming being the consecutive values 1 to 5, which leaves
    // Start and Connecting outside.
    return state >= RfbState::Handshake && state <= RfbState::Streaming;
}

bool isHandshake(RfbState state)
{
    return state == RfbState::Start || state == RfbState::Handshake || state == RfbState::Authenticate
        || state == RfbState::ClientInit;
}

bool canTalkToServer(RfbState state)
{
    return state == RfbState::StreamingRequest || state == RfbState::Streaming;
}

} // namespace RfbStates
} // namespace SkvViewer
