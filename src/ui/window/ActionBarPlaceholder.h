#pragma once

#include <QWidget>

class QAction;

// Stands where the floating action bar goes until the bar lands: the
// signals the window binds and the actions-menu items it reads and sets.
// Shows nothing. To be replaced by ActionBarWidget.
class ActionBarPlaceholder : public QWidget
{
    Q_OBJECT
public:
    explicit ActionBarPlaceholder(QWidget *parent = nullptr);

    QAction *ctrlAltDelAction = nullptr;
    QAction *specialKeysAction = nullptr;
    QAction *curtainAction = nullptr;
    QAction *blockInputAction = nullptr;
    QAction *recordAction = nullptr;

    bool multiScreenButtonShown() const { return mMultiScreenShown; }
    bool mainButtonsEnabled() const { return mMainButtonsEnabled; }

    void displayMultiScreenButton(bool show) { mMultiScreenShown = show; }
    void setFullScreenMode(bool) {}
    void disableMainButtons() { mMainButtonsEnabled = false; }
    void enableActionsButton() { mMainButtonsEnabled = true; }
    void removeCtrlAltDel();
    void updatePosition() {}

signals:
    void sigCtrlAltDel();
    void sigCtrlEsc();
    void sigWinLock();
    void sigClipboardAsKeys();
    void sigSpecialKeys(bool checked);
    void sigCurtainMode(bool checked);
    void sigUserInputBlockMode(bool checked);
    void sigRecordScreen();
    void sigScale();
    void sigFitToOrign();
    void sigFullScreen();
    void sigSwitchScreen();
    void signalSetViewPortToDisplay(int displayNumber);
    void sigOptionFinished(int result);
    void sigShowAboutDialog();

public slots:
    void slotViewPortStateChanged() {}

private:
    bool mMultiScreenShown = true;
    bool mMainButtonsEnabled = false;
};
