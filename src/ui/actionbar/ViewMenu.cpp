#include "ViewMenu.h"

#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionBarWidget.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>

using namespace ActionBarResources;

namespace {

QAction *makeItem(QMenu *menu, const char *label, const char *icon)
{
    const QString text = QCoreApplication::translate("ViewMenu", label) + QLatin1String(MenuItemSuffix);
    auto *item = new QAction(QIcon(QString::fromLatin1(icon)), text, menu);
    item->setIconText(QString::fromLatin1(label));
    item->setCheckable(true);
    return item;
}

} // namespace

ViewMenu::ViewMenu(QWidget *parent)
    : QMenu(parent)
    , mFitGroup(new QActionGroup(this))
    , mFullScreenIcon(QString::fromLatin1(IconFullScreen))
    , mFullScreenActiveIcon(QString::fromLatin1(IconFullScreenActive))
{
    mScale = makeItem(this, LabelScaled, IconScaled);
    mScale->setChecked(true);
    mFitToOrigin = makeItem(this, LabelOriginal, IconOriginal);
    mFullScreen = makeItem(this, LabelFullScreen, IconFullScreen);
    mBestFit = makeItem(this, LabelBestFit, IconBestFit);
    mBestFit->setEnabled(false);
    mBestFit->setVisible(false);

    mFitGroup->setExclusive(true);
    mFitGroup->addAction(mScale);
    mFitGroup->addAction(mFitToOrigin);
    mFitGroup->addAction(mBestFit);

    addAction(mBestFit);
    addAction(mScale);
    addAction(mFitToOrigin);
    addSeparator();
    addAction(mFullScreen);

    connect(mScale, &QAction::triggered, this, &ViewMenu::sigScale);
    connect(mFitToOrigin, &QAction::triggered, this, &ViewMenu::sigFitToOrign);
    connect(mFullScreen, &QAction::triggered, this, &ViewMenu::onFullScreenTriggered, Qt::DirectConnection);
    connect(mFullScreen, &QAction::triggered, this, &ViewMenu::grayBestFit);
    connect(mBestFit, &QAction::triggered, this, &ViewMenu::sigBestFit);

    if (auto *bar = qobject_cast<ActionBarWidget *>(parent)) {
        for (QAction *item : {mScale, mFitToOrigin, mFullScreen, mBestFit})
            connect(item, &QAction::triggered, bar, &ActionBarWidget::uiActionTelemetry);
    }
}

void ViewMenu::onFullScreenTriggered(bool checked)
{
    showFullScreenIcon(checked);
    emit sigFullScreen(checked);
}

void ViewMenu::showFullScreenIcon(bool fullScreen)
{
    mFullScreen->setIcon(fullScreen ? mFullScreenActiveIcon : mFullScreenIcon);
}

void ViewMenu::setFullScreenState(bool fullScreen)
{
    mFullScreen->setChecked(fullScreen);
    showFullScreenIcon(fullScreen);
    grayBestFit(fullScreen);
}

void ViewMenu::grayBestFit(bool gray)
{
    if (mBestFit)
        mBestFit->setEnabled(!gray);
}

void ViewMenu::slotFitTypeChanged(SkvViewer::SkvViewerFitType currentFit, SkvViewer::SkvViewerFitType oldFit,
                                  bool isBestFit)
{
    Q_UNUSED(oldFit)
    if (isBestFit) {
        mBestFit->setChecked(true);
        return;
    }
    switch (currentFit) {
    case SkvViewer::FitToOrigin:
        mFitToOrigin->setChecked(true);
        break;
    case SkvViewer::Scale:
        mScale->setChecked(true);
        break;
    default:
        qWarning("Invalid SkvViewerFitType %d", int(currentFit));
        break;
    }
}
