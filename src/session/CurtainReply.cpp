#include "session/CurtainReply.h"

#include "signalling/SignalKeys.h"

namespace SkvViewer {

QJsonObject CurtainReply::request(bool activate, const QString &orvoUser)
{
    return QJsonObject{
        {QLatin1String(SignalKeys::kAction),
         QLatin1String(activate ? SignalKeys::kCurtainActivate : SignalKeys::kCurtainDeactivate)},
        {QLatin1String(SignalKeys::kOrvoUser), orvoUser},
    };
}

CurtainResult CurtainReply::resultOf(const QString &actionResult)
{
    if (actionResult == QLatin1String(SignalKeys::kResultOk))
        return CurtainResult::Ok;
    if (actionResult == QLatin1String(SignalKeys::kResultInProgress))
        return CurtainResult::InProgress;
    if (actionResult == QLatin1String(SignalKeys::kResultDenied))
        return CurtainResult::Denied;
    if (actionResult == QLatin1String(SignalKeys::kResultNotSupported))
        return CurtainResult::NotSupported;
    return CurtainResult::Failed;
}

bool CurtainReply::parse(const QJsonObject &object, CurtainReply *reply)
{
    const QString action = object.value(QLatin1String(SignalKeys::kAction)).toString();
    if (action != QLatin1String(SignalKeys::kCurtainActivate) && action != QLatin1String(SignalKeys::kCurtainDeactivate))
        return false;
    if (!object.contains(QLatin1String(SignalKeys::kActionResult)))
        return false;
    reply->activate = action == QLatin1String(SignalKeys::kCurtainActivate);
    // A result that is not text counts as a failure.
    reply->result = resultOf(object.value(QLatin1String(SignalKeys::kActionResult)).toString());
    return true;
}

} // namespace SkvViewer
