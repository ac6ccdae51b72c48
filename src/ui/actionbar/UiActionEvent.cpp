#include "UiActionEvent.h"

#include "telemetry/VantorLogger.h"

#include <QAction>

UiActionEvent UiActionEvent::forAction(const QAction &action)
{
    UiActionEvent event;
    event.name = action.iconText();
    if (action.isCheckable())
        event.type = action.isChecked() ? QStringLiteral("check") : QStringLiteral("uncheck");
    return event;
}

QJsonObject UiActionEvent::toJson() const
{
    return QJsonObject{
        {QStringLiteral("category"), QStringLiteral("UI")},
        {QStringLiteral("type"), type},
        {QStringLiteral("name"), name},
        {QStringLiteral("rule_name"), name},
        {QStringLiteral("rule_hit_count"), 1},
    };
}

void UiActionEvent::send() const
{
    telemetry::vantor::VantorLogger::instance().logInfo(toJson());
}
