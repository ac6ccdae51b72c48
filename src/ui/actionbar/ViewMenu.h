#pragma once

#include "ui/actionbar/ActionItemTable.h"
#include "ui/view/SkvViewerFitType.h"

#include <QIcon>
#include <QMap>
#include <QMenu>

class QAction;
class QActionGroup;

// The view menu: fit mode (Scaled, Original, and a Best Fit item that is
// never shown) and full screen. The items come from ActionItemTable.
class ViewMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ViewMenu(QWidget *parent = nullptr);

    QAction *scaleAction() const { return item(ActionItemTable::Item::Scale); }
    QAction *fitToOriginAction() const { return item(ActionItemTable::Item::FitToOrigin); }
    QAction *fullScreenAction() const { return item(ActionItemTable::Item::FullScreen); }
    QAction *bestFitAction() const { return item(ActionItemTable::Item::BestFit); }

    // Makes the Full Screen item show the window's real state (check mark,
    // icon, Best Fit greyed), without asking for a change.
    void setFullScreenState(bool fullScreen);

    // The Full Screen item's trigger: its icon, sigFullScreen, then Best Fit
    // greyed while full screen is checked.
    void onFullScreenTriggered(bool checked);

signals:
    void sigScale();
    void sigFitToOrign();
    void sigFullScreen(bool checked);
    void sigBestFit();

public slots:
    void slotFitTypeChanged(SkvViewer::SkvViewerFitType currentFit, SkvViewer::SkvViewerFitType oldFit,
                            bool isBestFit);
    void grayBestFit(bool gray);

private:
    QAction *item(ActionItemTable::Item which) const { return mItems.value(which); }
    void showFullScreenIcon(bool fullScreen);

    QActionGroup *mFitGroup;
    QMap<ActionItemTable::Item, QAction *> mItems;
    QIcon mFullScreenIcon;
    QIcon mFullScreenActiveIcon;
};
