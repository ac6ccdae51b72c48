#pragma once

#include "ui/view/SkvViewerFitType.h"

#include <QIcon>
#include <QMenu>

class QAction;
class QActionGroup;

// The view menu: fit mode (Scaled, Original, and a Best Fit item that is
// never shown) and full screen.
class ViewMenu : public QMenu
{
    Q_OBJECT
public:
    explicit ViewMenu(QWidget *parent = nullptr);

    QAction *scaleAction() const { return mScale; }
    QAction *fitToOriginAction() const { return mFitToOrigin; }
    QAction *fullScreenAction() const { return mFullScreen; }
    QAction *bestFitAction() const { return mBestFit; }

    // Makes the Full Screen item show the window's real state (check mark,
    // icon, Best Fit greyed), without asking for a change.
    void setFullScreenState(bool fullScreen);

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
    void onFullScreenTriggered(bool checked);
    void showFullScreenIcon(bool fullScreen);

    QActionGroup *mFitGroup;
    QAction *mScale;
    QAction *mFitToOrigin;
    QAction *mFullScreen;
    QAction *mBestFit;
    QIcon mFullScreenIcon;
    QIcon mFullScreenActiveIcon;
};
