#pragma once

#include "ui/actionbar/ActionBarForm.h"
#include "ui/actionbar/ActionItemTable.h"
#include "ui/actionbar/Transformer.h"
#include "ui/actionbar/VolumeLevelWidget.h"
#include "ui/view/SkvViewerFitType.h"

#include <QIcon>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>

class QMenu;
class QTimer;
class ActionsMenu;
class MultiScreenMenu;
class OptionsMenu;
class PositionController;
class ViewMenu;

// The floating tool bar of the viewer window: a drag handle and icon buttons
// for full screen, the actions, view and monitor menus, volume, options, help,
// pin and fold. It turns clicks and menu choices into signals for the window
// and the session, and reports each user action as a UI event. It is a child
// of the window, which it finds as its parent widget.
class ActionBarWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr int AutoHideInterval = 500;
    static constexpr int RevealDelay = 100;

    explicit ActionBarWidget(QWidget *parent = nullptr);
    ~ActionBarWidget() override;

    const ActionBarForm &form() const { return ui; }
    ActionsMenu *actionsMenu() const { return mActionsMenu; }
    ViewMenu *viewMenu() const { return mViewMenu; }
    MultiScreenMenu *multiScreenMenu() const { return mMultiScreenMenu; }
    OptionsMenu *optionsMenu() const { return mOptionsMenu; }
    PositionController *positionController() const { return mPositionController; }
    VolumeLevelWidget *volumePopup() const { return mVolumePopup; }
    QTimer *autoHideTimer() const { return mAutoHideTimer; }

    bool isMenuOpen() const { return mMenuOpen; }
    bool isPinned() const { return mPinned; }
    bool isFolded() const { return mFolded; }
    bool isFullScreenMode() const { return mFullScreen; }

    // Shows the monitor button when the remote side has more than one
    // display (and hides its menu otherwise); re-placed once the layout has
    // taken the new width.
    void displayMultiScreenButton(bool show);
    // The buttons that act on a session (actions, view, monitor, options):
    // off while the link is unusable, on again with a usable one.
    void setMainButtonsEnabled(bool enabled);
    // What the connection link allows (curtain mode, blocking the remote
    // user's input) and whether the remote system has Ctrl+Alt+Del (not OS
    // type 4); called with each new link.
    void setLinkCapabilities(bool curtainMode, bool blockInput);
    void setCtrlAltDelAvailable(bool available);

    // The window entered (true) or left (false) full screen. The bar also
    // follows its window's state changes by itself, so this is idempotent.
    void setFullScreenMode(bool fullScreen);

    // Tests and the two-screen check give the pointer's position.
    void setCursorPositionSource(std::function<QPoint()> source);

signals:
    // A key-sequence item was chosen: the chord to send (KeySequenceBuilder).
    void sigSendKeys(const QVector<quint32> &keySyms);
    void sigClipboardAsKeys();
    void sigSpecialKeys(bool checked);
    void sigCurtainMode(bool checked);
    void sigUserInputBlockMode(bool checked);
    void sigRecordScreen();
    void sigScale();
    void sigFitToOrign();
    void sigFullScreen();
    void sigBestFit();
    void sigSwitchScreen();
    void signalSetViewPortToDisplay(int displayNumber);
    void sigOptionFinished(int result);
    void sigEnableAudio(bool enable);
    void sigShowAboutDialog();
    void sigVolumeChanged(int volume);
    void sigMute(bool isMute);
    void sigEmitKey(int scanCode, bool keyDown);

private slots:
    void on_actionsButton_clicked();
    void on_viewButton_clicked();
    void on_optionsButton_clicked();
    void on_multiScreenButton_clicked();
    void on_helpButton_clicked();
    void grayBestFitAction(bool gray);
    void on_fullScreenButton_clicked();
    void on_collapseButton_clicked();
    void on_pinButton_clicked();
    void on_volumeButton_clicked();
    void onMute(bool isMute);
    void onAboutToHideMenu();

public slots:
    void slotViewPortStateChanged();
    void slotFitTypeChanged(SkvViewer::SkvViewerFitType currentFit, SkvViewer::SkvViewerFitType oldFit,
                            bool isBestFit);
    void slotEnableAudioAction();
    void slotDisableAudioAction();
    void slotCurtainModeStateChanged(bool enable, bool checked);
    void slotUserInputBlockStateChanged(bool enable, bool checked);
    void slotRecordingStateChanged(bool isActive);

    void updatePosition();
    // Reports the UI event of the menu item that sent the trigger.
    void uiActionTelemetry();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Forwards the menus' signals to the bar's (ActionItemTable's routes).
    void setupMenus();
    QMenu *menu(ActionItemTable::Menu which) const;
    void setupVolumePopup();
    void connectButtons();
    void autoHideStep();
    void onFoldDone();
    QList<QWidget *> middleButtons() const;
    bool middleButtonWanted(const QWidget *button) const;
    void applyVisibility(QWidget *button);
    void popupUnder(QWidget *button, QMenu *menu);

    ActionBarForm ui;
    ActionsMenu *mActionsMenu = nullptr;
    ViewMenu *mViewMenu = nullptr;
    MultiScreenMenu *mMultiScreenMenu = nullptr;
    OptionsMenu *mOptionsMenu = nullptr;
    PositionController *mPositionController = nullptr;
    QTimer *mAutoHideTimer = nullptr;
    QPointer<VolumeLevelWidget> mVolumePopup;
    QPointer<Transformer> mTransformer;
    std::function<QPoint()> mCursorPosition;

    bool mMenuOpen = false;
    bool mPinned = false;
    bool mFolded = false;
    bool mFullScreen = false;
    bool mMainButtonsEnabled = true;
    bool mMultiScreenWanted = true;
    bool mVolumeWanted = false;

    QIcon mFullScreenIcon;
    QIcon mFullScreenActiveIcon;
    QIcon mUnfoldIcon;
    QIcon mUnpinnedIcon;
    QIcon mVolumeIcon;
    QString mVolumeButtonStyle;
};
