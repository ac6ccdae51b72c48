#include "MultiScreenMenu.h"

#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/ViewPortStateSource.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QTimer>

using namespace ActionBarResources;

namespace {

const char kDisplayProperty[] = "id_display";

} // namespace

MultiScreenMenu::MultiScreenMenu(QWidget *parent)
    : QMenu(parent)
    , mGroup(new QActionGroup(this))
{
    mGroup->setExclusive(true);
    mSwitchScreen = new QAction(QIcon(QString::fromLatin1(IconShowNextMonitor)),
                                QCoreApplication::translate("MultiScreenMenu", LabelSwitchScreen), this);
    mSwitchScreen->setIconText(QString::fromLatin1(LabelSwitchScreen));
    addAction(mSwitchScreen);
    addSeparator();
    connect(mSwitchScreen, &QAction::triggered, this, &MultiScreenMenu::sigSwitchScreen);
    if (ActionBarWidget *owner = bar())
        connect(mSwitchScreen, &QAction::triggered, owner, &ActionBarWidget::uiActionTelemetry);

    QAction *all = addDisplayItem(QCoreApplication::translate("MultiScreenMenu", LabelAllMonitors),
                                  QString::fromLatin1(LabelAllMonitors), IconShowAllMonitors, 0);
    all->setChecked(true);

    // However the menu is opened, it shows the displays there are now; with
    // at most one there is nothing to choose and it closes again.
    connect(this, &QMenu::aboutToShow, this, [this] {
        rebuildDisplayActions();
        if (displayCount() <= 1)
            QTimer::singleShot(0, this, &QMenu::hide);
    });
}

ActionBarWidget *MultiScreenMenu::bar() const
{
    return qobject_cast<ActionBarWidget *>(parent());
}

QAction *MultiScreenMenu::addDisplayItem(const QString &text, const QString &iconText, const char *icon, int display)
{
    auto *item = new QAction(QIcon(QString::fromLatin1(icon)), text + QLatin1String(MenuItemSuffix), this);
    item->setIconText(iconText);
    item->setCheckable(true);
    item->setProperty(kDisplayProperty, display);
    addAction(item);
    mGroup->addAction(item);
    connect(item, &QAction::triggered, this, &MultiScreenMenu::displayItemClicked);
    if (ActionBarWidget *owner = bar())
        connect(item, &QAction::triggered, owner, &ActionBarWidget::uiActionTelemetry);
    mDisplayActions.append(item);
    return item;
}

int MultiScreenMenu::displayCount() const
{
    const ViewPortStateSource *source = ViewPortStateSource::find(this);
    return source ? source->readViewPortState().displayCount : -1;
}

void MultiScreenMenu::displayItemClicked(bool checked)
{
    Q_UNUSED(checked)
    const auto *item = qobject_cast<const QAction *>(sender());
    if (!item)
        return;
    bool ok = false;
    const int display = item->property(kDisplayProperty).toInt(&ok);
    if (ok)
        emit signalSetViewPortToDisplay(display);
}

void MultiScreenMenu::rebuildDisplayActions()
{
    const ViewPortStateSource *source = ViewPortStateSource::find(this);
    if (!source)
        return;
    const int count = source->readViewPortState().displayCount;

    while (mDisplayActions.size() > count + 1 && mDisplayActions.size() > 1) {
        QAction *item = mDisplayActions.takeLast();
        disconnect(item, &QAction::triggered, nullptr, nullptr);
        mGroup->removeAction(item);
        removeAction(item);
        item->deleteLater();
    }
    if (count <= 1) {
        if (ActionBarWidget *owner = bar())
            owner->displayMultiScreenButton(false);
        return;
    }
    for (int n = mDisplayActions.size(); n <= count; ++n) {
        const QString label = QString::fromLatin1(LabelMonitor);
        addDisplayItem(QCoreApplication::translate("MultiScreenMenu", LabelMonitor).arg(n), label.arg(n), IconMonitor,
                       n);
    }
    refreshSelection();
}

void MultiScreenMenu::refreshSelection()
{
    const ViewPortStateSource *source = ViewPortStateSource::find(this);
    if (!source)
        return;
    const ViewPortState state = source->readViewPortState();
    ActionBarWidget *owner = bar();
    if (state.displayCount <= 1) {
        if (owner)
            owner->displayMultiScreenButton(false);
        return;
    }
    if (owner)
        owner->displayMultiScreenButton(true);
    for (QAction *item : qAsConst(mDisplayActions)) {
        bool ok = false;
        const int display = item->property(kDisplayProperty).toInt(&ok);
        if (ok && display == state.currentDisplay)
            item->setChecked(true);
    }
}
