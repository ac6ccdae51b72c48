#pragma once

#include <QJsonObject>
#include <QString>

namespace SkvViewer {

// What the agent answered to a curtain request; the handler reports it as
// the number, the window shows a refusal by it.
enum class CurtainResult : int {
    Ok = 0,
    InProgress = 1,
    Failed = -1, // any other answer
    Denied = -2,
    NotSupported = -3,
};

// The curtain request sent to the agent and its reply.
struct CurtainReply
{
    bool activate = false;
    CurtainResult result = CurtainResult::Failed;

    // {"action": "curtain_activate" or "curtain_deactivate", "orvo_user": user}.
    static QJsonObject request(bool activate, const QString &orvoUser);
    // The result of an "action_result" text.
    static CurtainResult resultOf(const QString &actionResult);
    // Whether a received action object is a curtain reply, and which.
    static bool parse(const QJsonObject &object, CurtainReply *reply);
};

} // namespace SkvViewer
