#include "ViewMenu.h"

#include "ui/actionbar/ActionBarResources.h"

#include <QAction>
#include <QActionGroup>

using namespace ActionBarResources;

ViewMenu::ViewMenu(QWidget *parent)
    : QMenu(parent)
    , mFitGroup(new QActionGroup(this))
    , mFullScreenIcon(QString::fromLatin1(IconFullScreen))
    , mFullScreenActiveIcon(QString::fromLatin1(IconFullScreenActive))
{
    mFitGroup->setExclusive(true);
    mItems = ActionItemTable::populate(*this, ActionItemTable::Menu::View, mFitGroup);
}

void ViewMenu::onFullScreenTriggered(bool checked)
{
    showFullScreenIcon(checked);
    emit sigFullScreen(checked);
    grayBestFit(checked);
}

void ViewMenu::showFullScreenIcon(bool fullScreen)
{
    fullScreenAction()->setIcon(fullScreen ? mFullScreenActiveIcon : mFullScreenIcon);
}

void ViewMenu::setFullScreenState(bool fullScreen)
{
    fullScreenAction()->setChecked(fullScreen);
    showFullScreenIcon(fullScreen);
    grayBestFit(fullScreen);
}

void ViewMenu::grayBestFit(bool gray)
{
    if (QAction *bestFit = bestFitAction())
        bestFit->setEnabled(!gray);
}

void ViewMenu::slotFitTypeChanged(SkvViewer::SkvViewerFitType currentFit, SkvViewer::SkvViewerFitType oldFit,
                                  bool isBestFit)
{
    Q_UNUSED(oldFit)
    if (isBestFit) {
        bestFitAction()->setChecked(true);
        return;
    }
    switch (currentFit) {
    case SkvViewer::FitToOrigin:
        fitToOriginAction()->setChecked(true);
        break;
    case SkvViewer::Scale:
        scaleAction()->setChecked(true);
        break;
    default:
        qWarning("Invalid SkvViewerFitType %d", int(currentFit));
        break;
    }
}
