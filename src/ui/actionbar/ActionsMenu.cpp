/*
 * Builds the actions menu's items from the Actions rows of ActionItemTable and keeps their state
 * in step with the connection link. setLinkCapabilities records what each new link allows, and the
 * curtain and input-block state slots then enable an item only when both the session and the link
 * allow it.
 */
#include "ActionsMenu.h"

#include <QAction>

ActionsMenu::ActionsMenu(QWidget *parent)
    : QMenu(parent)
{
    mItems = ActionItemTable::populate(*this, ActionItemTable::Menu::Actions);
}

QAction *ActionsMenu::ctrlAltDelAction() const
{
    return mCtrlAltDelInMenu ? item(ActionItemTable::Item::CtrlAltDel) : nullptr;
}

void ActionsMenu::setCtrlAltDelAvailable(bool available)
{
    if (available == mCtrlAltDelInMenu)
        return;
    mCtrlAltDelInMenu = available;
    ActionItemTable::setPlaced(*this, mItems, ActionItemTable::Item::CtrlAltDel, available);
}

void ActionsMenu::setLinkCapabilities(bool curtainMode, bool blockInput)
{
    mCurtainAllowed = curtainMode;
    mBlockInputAllowed = blockInput;
    curtainModeAction()->setEnabled(curtainMode);
    // Each new link starts both items unchecked, whatever the previous link left checked.
    curtainModeAction()->setChecked(false);
    userInputBlockAction()->setEnabled(blockInput);
    userInputBlockAction()->setChecked(false);
}

void ActionsMenu::slotCurtainModeStateChanged(bool enable, bool checked)
{
    // With mCurtainAllowed false and enable true, the item stays disabled but still takes the
    // checked state it is given.
    curtainModeAction()->setEnabled(enable && mCurtainAllowed);
    curtainModeAction()->setChecked(checked);
}

void ActionsMenu::slotUserInputBlockStateChanged(bool enable, bool checked)
{
    userInputBlockAction()->setEnabled(enable && mBlockInputAllowed);
    userInputBlockAction()->setChecked(checked);
}

void ActionsMenu::slotRecordingStateChanged(bool isActive)
{
    recordScreenAction()->setChecked(isActive);
}
