#pragma once

#include "ui/actionbar/ActionItemTable.h"

#include <QMap>
#include <QMenu>
#include <QVector>

class QAction;

// The actions menu: key sequences, typing the clipboard, special-key
// capture, curtain mode, blocking the remote user's input and recording.
// "Send Ctrl+Esc" is made and bound but never placed in the menu. The items
// come from ActionItemTable.
class ActionsMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ActionsMenu(QWidget *parent = nullptr);

    // Null while the item is out of the menu (see setCtrlAltDelAvailable).
    QAction *ctrlAltDelAction() const;
    QAction *lockSessionAction() const { return item(ActionItemTable::Item::LockSession); }
    QAction *ctrlEscAction() const { return item(ActionItemTable::Item::CtrlEsc); }
    QAction *clipboardAsKeysAction() const { return item(ActionItemTable::Item::ClipboardAsKeys); }
    QAction *specialKeysAction() const { return item(ActionItemTable::Item::SpecialKeys); }
    QAction *curtainModeAction() const { return item(ActionItemTable::Item::CurtainMode); }
    QAction *userInputBlockAction() const { return item(ActionItemTable::Item::UserInputBlock); }
    QAction *recordScreenAction() const { return item(ActionItemTable::Item::RecordScreen); }

    // Remote systems of one kind (OS type 4) have no Ctrl+Alt+Del: the item
    // leaves the menu; a later link of another kind brings it back, in its
    // row's place.
    void setCtrlAltDelAvailable(bool available);

    // What the connection link allows. An allowed item is enabled and
    // unchecked, one that is not allowed is disabled and unchecked; the state
    // slots below never enable an item the link does not allow.
    void setLinkCapabilities(bool curtainMode, bool blockInput);
    bool curtainModeAllowed() const { return mCurtainAllowed; }
    bool blockInputAllowed() const { return mBlockInputAllowed; }

signals:
    // Every key-sequence item: the chord its row names.
    void sigSendKeys(const QVector<quint32> &keySyms);
    void sigClipboardAsKeys();
    void sigSpecialKeys(bool checked);
    void sigCurtainMode(bool checked);
    void sigUserInputBlockMode(bool checked);
    void sigRecordScreen();

public slots:
    void slotCurtainModeStateChanged(bool enable, bool checked);
    void slotUserInputBlockStateChanged(bool enable, bool checked);
    void slotRecordingStateChanged(bool isActive);

private:
    QAction *item(ActionItemTable::Item which) const { return mItems.value(which); }

    QMap<ActionItemTable::Item, QAction *> mItems;
    bool mCtrlAltDelInMenu = true;
    bool mCurtainAllowed = false;
    bool mBlockInputAllowed = false;
};
