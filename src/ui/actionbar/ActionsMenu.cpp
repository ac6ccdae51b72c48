#include "ActionsMenu.h"

#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionBarWidget.h"

#include <QAction>
#include <QCoreApplication>

using namespace ActionBarResources;

ActionsMenu::ActionsMenu(QWidget *parent)
    : QMenu(parent)
{
    mCtrlAltDel = makeItem(LabelSendCtrlAltDel, IconSendCtrlAltDel, false);
    mLockSession = makeItem(LabelLockSession, IconLockComputer, false);
    mCtrlEsc = makeItem(LabelSendCtrlEsc, IconSendCtrlAltDel, false);
    mClipboardAsKeys = makeItem(LabelSendClipboardAsKeys, IconSendClipboardAsKeys, false);
    mClipboardAsKeys->setEnabled(false);
    mSpecialKeys = makeItem(LabelSendSpecialKeys, IconSpecialKeys, true);
    mCurtainMode = makeItem(LabelCurtainMode, IconCurtainMode, true);
    mUserInputBlock = makeItem(LabelBlockUserInput, IconBlockUserInput, true);
    mRecordScreen = makeItem(LabelRecordScreen, IconRecordScreen, false);
    for (QAction *item : {mSpecialKeys, mCurtainMode, mUserInputBlock, mRecordScreen}) {
        item->setCheckable(true);
        item->setChecked(false);
    }
    for (QAction *item : {mSpecialKeys, mCurtainMode, mUserInputBlock})
        item->setEnabled(false);

    addAction(mCtrlAltDel);
    addAction(mLockSession);
    addAction(mClipboardAsKeys);
    addSeparator();
    addAction(mSpecialKeys);
    addAction(mCurtainMode);
    addAction(mUserInputBlock);
    addAction(mRecordScreen);

    connect(mCtrlAltDel, &QAction::triggered, this, &ActionsMenu::sigCtrlAltDel);
    connect(mLockSession, &QAction::triggered, this, &ActionsMenu::sigWinLock);
    connect(mCtrlEsc, &QAction::triggered, this, &ActionsMenu::sigCtrlEsc);
    connect(mClipboardAsKeys, &QAction::triggered, this, &ActionsMenu::sigClipboardAsKeys);
    connect(mSpecialKeys, &QAction::triggered, this, &ActionsMenu::sigSpecialKeys);
    connect(mCurtainMode, &QAction::triggered, this, &ActionsMenu::sigCurtainMode);
    connect(mUserInputBlock, &QAction::triggered, this, &ActionsMenu::sigUserInputBlockMode);
    connect(mRecordScreen, &QAction::triggered, this, &ActionsMenu::sigRecordScreen);

    // After the commands, so that a command goes out before its UI event.
    if (auto *bar = qobject_cast<ActionBarWidget *>(parent)) {
        for (QAction *item : {mCtrlAltDel, mLockSession, mCtrlEsc, mClipboardAsKeys, mSpecialKeys, mCurtainMode,
                              mUserInputBlock, mRecordScreen})
            connect(item, &QAction::triggered, bar, &ActionBarWidget::uiActionTelemetry);
    }
}

QAction *ActionsMenu::makeItem(const char *label, const char *icon, bool suffix)
{
    QString text = QCoreApplication::translate("ActionsMenu", label);
    if (suffix)
        text += QLatin1String(MenuItemSuffix);
    auto *item = new QAction(QIcon(QString::fromLatin1(icon)), text, this);
    item->setIconText(QString::fromLatin1(label));
    return item;
}

QAction *ActionsMenu::ctrlAltDelAction() const
{
    return mCtrlAltDelInMenu ? mCtrlAltDel : nullptr;
}

void ActionsMenu::setCtrlAltDelAvailable(bool available)
{
    if (available == mCtrlAltDelInMenu)
        return;
    mCtrlAltDelInMenu = available;
    if (available)
        insertAction(mLockSession, mCtrlAltDel);
    else
        removeAction(mCtrlAltDel);
}

void ActionsMenu::setLinkCapabilities(bool curtainMode, bool blockInput)
{
    mCurtainAllowed = curtainMode;
    mBlockInputAllowed = blockInput;
    mCurtainMode->setEnabled(curtainMode);
    mCurtainMode->setChecked(false);
    mUserInputBlock->setEnabled(blockInput);
    mUserInputBlock->setChecked(false);
}

void ActionsMenu::slotCurtainModeStateChanged(bool enable, bool checked)
{
    mCurtainMode->setEnabled(enable && mCurtainAllowed);
    mCurtainMode->setChecked(checked);
}

void ActionsMenu::slotUserInputBlockStateChanged(bool enable, bool checked)
{
    mUserInputBlock->setEnabled(enable && mBlockInputAllowed);
    mUserInputBlock->setChecked(checked);
}

void ActionsMenu::slotRecordingStateChanged(bool isActive)
{
    mRecordScreen->setChecked(isActive);
}
