#include "MultiScreenMenu.h"

#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/ViewPortStateSource.h"

#include <QAction>
#include <QActionGroup>
#include <QTimer>

namespace {

const char kDisplayProperty[] = "id_display";

} // namespace

MultiScreenMenu::MultiScreenMenu(QWidget *parent)
    : QMenu(parent)
    , mGroup(new QActionGroup(this))
{
    mGroup->setExclusive(true);
    const QMap<ActionItemTable::Item, QAction *> items =
        ActionItemTable::populate(*this, ActionItemTable::Menu::MultiScreen, mGroup);
    mSwitchScreen = items.value(ActionItemTable::Item::SwitchScreen);
    QAction *all = items.value(ActionItemTable::Item::AllMonitors);
    all->setProperty(kDisplayProperty, 0);
    mDisplayActions.append(all);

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

QAction *MultiScreenMenu::addMonitorItem(int display)
{
    const ActionItemTable::Row &monitor = *ActionItemTable::row(ActionItemTable::Item::Monitor);
    QAction *item = ActionItemTable::addItem(monitor, *this, mGroup, display);
    item->setProperty(kDisplayProperty, display);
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
    for (int n = mDisplayActions.size(); n <= count; ++n)
        addMonitorItem(n);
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
