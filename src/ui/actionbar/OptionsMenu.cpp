#include "OptionsMenu.h"

#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionBarWidget.h"

#include <QAction>
#include <QCoreApplication>

using namespace ActionBarResources;

OptionsMenu::OptionsMenu(QWidget *parent)
    : QMenu(parent)
{
    mEnableAudio = new QAction(
        QCoreApplication::translate("OptionsMenu", LabelEnableAudio) + QLatin1String(MenuItemSuffix), this);
    mEnableAudio->setIconText(QString::fromLatin1(LabelEnableAudio));
    mEnableAudio->setCheckable(true);
    mEnableAudio->setChecked(true);
    mEnableAudio->setEnabled(false);
    addAction(mEnableAudio);
    connect(mEnableAudio, &QAction::triggered, this, &OptionsMenu::sigEnableAudio);
    if (auto *bar = qobject_cast<ActionBarWidget *>(parent))
        connect(mEnableAudio, &QAction::triggered, bar, &ActionBarWidget::uiActionTelemetry);
}
