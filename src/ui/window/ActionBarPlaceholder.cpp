/*
 * Creates the placeholder's actions, hidden, with only the record action enabled among the
 * checkable ones.
 */
#include "ActionBarPlaceholder.h"

#include <QAction>

namespace {

QAction *checkable(QWidget *parent, bool enabled)
{
    auto *action = new QAction(parent);
    action->setCheckable(true);
    action->setEnabled(enabled);
    return action;
}

} // namespace

ActionBarPlaceholder::ActionBarPlaceholder(QWidget *parent)
    : QWidget(parent)
    , ctrlAltDelAction(new QAction(this))
    , specialKeysAction(checkable(this, false))
    , curtainAction(checkable(this, false))
    , blockInputAction(checkable(this, false))
    , recordAction(checkable(this, true))
{
    hide();
}

void ActionBarPlaceholder::removeCtrlAltDel()
{
    delete ctrlAltDelAction;
    // Nulled so later reads find no action rather than a deleted one.
    ctrlAltDelAction = nullptr;
}
