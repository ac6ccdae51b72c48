#pragma once

#include <QJsonObject>
#include <QString>

class QAction;

// The record of one user action on the action bar, sent on the
// security-monitoring channel.
struct UiActionEvent
{
    QString name;                          // the action's untranslated label
    QString type = QStringLiteral("execute"); // "execute", or "check"/"uncheck"

    // For a menu item after its trigger: its icon text, and for a checkable
    // item whether it is checked now.
    static UiActionEvent forAction(const QAction &action);

    QJsonObject toJson() const;
    // Hands the record to the security-monitoring provider.
    void send() const;
};
