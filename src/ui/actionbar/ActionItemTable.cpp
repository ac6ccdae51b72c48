#include "ActionItemTable.h"

#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionBarWidget.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/actionbar/MultiScreenMenu.h"
#include "ui/actionbar/OptionsMenu.h"
#include "ui/actionbar/ViewMenu.h"
#include "ui/view/KeySequenceBuilder.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QIcon>
#include <QSet>

using namespace ActionBarResources;
using Key = SkvViewer::KeySequenceBuilder;

namespace {

using Route = ActionItemTable::Route;
using Row = ActionItemTable::Row;

template <typename Member>
struct ClassOf;
template <typename Class, typename... Args>
struct ClassOf<void (Class::*)(Args...)>
{
    using Type = Class;
};

// The item's trigger reaches `Target`, a signal or handler of its menu.
template <auto Target>
void bindTo(const Row &, QAction &item, QMenu &menu)
{
    using MenuClass = typename ClassOf<decltype(Target)>::Type;
    Q_ASSERT(qobject_cast<MenuClass *>(&menu));
    QObject::connect(&item, &QAction::triggered, static_cast<MenuClass *>(&menu), Target);
}

template <auto MenuSignal, auto BarSignal>
void forwardTo(QMenu &menu, ActionBarWidget &bar)
{
    using MenuClass = typename ClassOf<decltype(MenuSignal)>::Type;
    Q_ASSERT(qobject_cast<MenuClass *>(&menu));
    // Rows that share a command (All monitors and the Monitor items) share
    // one forward.
    QObject::connect(static_cast<MenuClass *>(&menu), MenuSignal, &bar, BarSignal, Qt::UniqueConnection);
}

// The trigger emits the menu's signal, which the bar re-emits as its own.
template <auto MenuSignal, auto BarSignal>
constexpr Route toBar()
{
    return {&bindTo<MenuSignal>, &forwardTo<MenuSignal, BarSignal>};
}

// The trigger goes to a handler of the menu, which emits the menu's signal.
template <auto Handler, auto MenuSignal, auto BarSignal>
constexpr Route throughHandler()
{
    return {&bindTo<Handler>, &forwardTo<MenuSignal, BarSignal>};
}

// The menu emits its signal; the bar does not forward it.
template <auto MenuSignal>
constexpr Route menuOnly()
{
    return {&bindTo<MenuSignal>, nullptr};
}

// The trigger sends the row's chord through the one key-sequence signal of
// the actions menu, which the bar re-emits.
void bindKeys(const Row &row, QAction &item, QMenu &menu)
{
    Q_ASSERT(qobject_cast<ActionsMenu *>(&menu));
    auto *actions = static_cast<ActionsMenu *>(&menu);
    QObject::connect(&item, &QAction::triggered, actions,
                     [actions, keys = row.keys] { emit actions->sigSendKeys(keys); });
}

constexpr Route sendsKeys()
{
    return {&bindKeys, &forwardTo<&ActionsMenu::sigSendKeys, &ActionBarWidget::sigSendKeys>};
}

} // namespace

const std::vector<ActionItemTable::Row> &ActionItemTable::rows()
{
    using M = Menu;
    using P = Placement;
    static const std::vector<Row> table = {
        // The actions menu, key sequences first, each with its label and
        // chord here. Send Ctrl+Esc is made and bound like the others, but
        // nothing the user does reaches it.
        {Item::CtrlAltDel, M::Actions, QT_TRANSLATE_NOOP("ActionsMenu", "Send Ctrl+Alt+Del"), IconSendCtrlAltDel, 0,
         P::Shown, sendsKeys(), {Key::kControlL, Key::kAltL, Key::kDelete}},
        {Item::LockSession, M::Actions, QT_TRANSLATE_NOOP("ActionsMenu", "Lock Session"), IconLockComputer, 0,
         P::Shown, sendsKeys(), {Key::kSuperL, Key::kLetterL}},
        {Item::CtrlEsc, M::Actions, QT_TRANSLATE_NOOP("ActionsMenu", "Send Ctrl+Esc"), IconSendCtrlAltDel, 0,
         P::Unplaced, sendsKeys(), {Key::kControlL, Key::kEscape}},
        {Item::ClipboardAsKeys, M::Actions, LabelSendClipboardAsKeys, IconSendClipboardAsKeys, Disabled, P::Shown,
         toBar<&ActionsMenu::sigClipboardAsKeys, &ActionBarWidget::sigClipboardAsKeys>()},
        {Item::SpecialKeys, M::Actions, LabelSendSpecialKeys, IconSpecialKeys,
         Checkable | Disabled | Suffix | SeparatorBefore, P::Shown,
         toBar<&ActionsMenu::sigSpecialKeys, &ActionBarWidget::sigSpecialKeys>()},
        {Item::CurtainMode, M::Actions, LabelCurtainMode, IconCurtainMode, Checkable | Disabled | Suffix, P::Shown,
         toBar<&ActionsMenu::sigCurtainMode, &ActionBarWidget::sigCurtainMode>()},
        {Item::UserInputBlock, M::Actions, LabelBlockUserInput, IconBlockUserInput, Checkable | Disabled | Suffix,
         P::Shown, toBar<&ActionsMenu::sigUserInputBlockMode, &ActionBarWidget::sigUserInputBlockMode>()},
        {Item::RecordScreen, M::Actions, LabelRecordScreen, IconRecordScreen, Checkable, P::Shown,
         toBar<&ActionsMenu::sigRecordScreen, &ActionBarWidget::sigRecordScreen>()},

        // The view menu: the fit modes in one exclusive group, Best Fit
        // never shown; the full-screen handler swaps the item's icon.
        {Item::BestFit, M::View, LabelBestFit, IconBestFit, Checkable | Disabled | Suffix | Exclusive, P::Hidden,
         toBar<&ViewMenu::sigBestFit, &ActionBarWidget::sigBestFit>()},
        {Item::Scale, M::View, LabelScaled, IconScaled, Checkable | Checked | Suffix | Exclusive, P::Shown,
         toBar<&ViewMenu::sigScale, &ActionBarWidget::sigScale>()},
        {Item::FitToOrigin, M::View, LabelOriginal, IconOriginal, Checkable | Suffix | Exclusive, P::Shown,
         toBar<&ViewMenu::sigFitToOrign, &ActionBarWidget::sigFitToOrign>()},
        {Item::FullScreen, M::View, LabelFullScreen, IconFullScreen, Checkable | Suffix | SeparatorBefore, P::Shown,
         throughHandler<&ViewMenu::onFullScreenTriggered, &ViewMenu::sigFullScreen, &ActionBarWidget::sigFullScreen>()},

        // The monitor menu: the display items in one exclusive group, each
        // telling its display number ("id_display") to the menu's handler.
        {Item::SwitchScreen, M::MultiScreen, LabelSwitchScreen, IconShowNextMonitor, 0, P::Shown,
         toBar<&MultiScreenMenu::sigSwitchScreen, &ActionBarWidget::sigSwitchScreen>()},
        {Item::AllMonitors, M::MultiScreen, LabelAllMonitors, IconShowAllMonitors,
         Checkable | Checked | Suffix | Exclusive | SeparatorBefore, P::Shown,
         throughHandler<&MultiScreenMenu::displayItemClicked, &MultiScreenMenu::signalSetViewPortToDisplay,
                        &ActionBarWidget::signalSetViewPortToDisplay>()},
        {Item::Monitor, M::MultiScreen, LabelMonitor, IconMonitor, Checkable | Suffix | Exclusive, P::PerDisplay,
         throughHandler<&MultiScreenMenu::displayItemClicked, &MultiScreenMenu::signalSetViewPortToDisplay,
                        &ActionBarWidget::signalSetViewPortToDisplay>()},

        // The options menu, which no button opens.
        {Item::EnableAudio, M::Options, LabelEnableAudio, nullptr, Checkable | Checked | Disabled | Suffix, P::Shown,
         menuOnly<&OptionsMenu::sigEnableAudio>()},
    };
    return table;
}

const ActionItemTable::Row *ActionItemTable::row(Item item)
{
    for (const Row &row : rows()) {
        if (row.item == item)
            return &row;
    }
    return nullptr;
}

QMap<ActionItemTable::Item, QAction *> ActionItemTable::populate(QMenu &menu, Menu which, QActionGroup *group)
{
    QMap<Item, QAction *> items;
    for (const Row &row : rows()) {
        if (row.menu == which && row.placement != Placement::PerDisplay)
            items.insert(row.item, addItem(row, menu, group));
    }
    return items;
}

QAction *ActionItemTable::addItem(const Row &row, QMenu &menu, QActionGroup *group, int number)
{
    // Labels are marked for translation under the class name of their menu.
    QString text = QCoreApplication::translate(menu.metaObject()->className(), row.label);
    QString iconText = QString::fromLatin1(row.label);
    if (number >= 0) {
        text = text.arg(number);
        iconText = iconText.arg(number);
    }
    if (row.has(Suffix))
        text += QLatin1String(MenuItemSuffix);

    auto *item = new QAction(row.icon ? QIcon(QString::fromLatin1(row.icon)) : QIcon(), text, &menu);
    item->setIconText(iconText);
    if (row.has(Checkable)) {
        item->setCheckable(true);
        item->setChecked(row.has(Checked));
    }
    if (row.has(Disabled))
        item->setEnabled(false);
    if (row.placement == Placement::Hidden)
        item->setVisible(false);
    Q_ASSERT(!row.has(Exclusive) || group);
    if (row.has(Exclusive) && group)
        group->addAction(item);

    if (row.has(SeparatorBefore))
        menu.addSeparator();
    if (row.placement != Placement::Unplaced)
        menu.addAction(item);

    // The chord and its route come together.
    Q_ASSERT(row.keys.isEmpty() == (row.route.bind != &bindKeys));
    row.route.bind(row, *item, menu);
    // After the command, so that a command goes out before its UI event.
    if (auto *bar = qobject_cast<ActionBarWidget *>(menu.parent()))
        QObject::connect(item, &QAction::triggered, bar, &ActionBarWidget::uiActionTelemetry);
    return item;
}

void ActionItemTable::setPlaced(QMenu &menu, const QMap<Item, QAction *> &items, Item which, bool placed)
{
    const Row *own = row(which);
    QAction *item = items.value(which);
    Q_ASSERT(own && item && (own->placement == Placement::Shown || own->placement == Placement::Hidden));
    const QList<QAction *> inMenu = menu.actions();
    const int at = inMenu.indexOf(item);
    if ((at >= 0) == placed)
        return;
    if (!placed) {
        // A deleted action leaves the menu.
        if (own->has(SeparatorBefore) && at > 0 && inMenu.at(at - 1)->isSeparator())
            delete inMenu.at(at - 1);
        menu.removeAction(item);
        return;
    }
    QSet<QAction *> earlier;
    for (const Row &other : rows()) {
        if (&other == own)
            break;
        if (items.contains(other.item))
            earlier.insert(items.value(other.item));
    }
    // The first action that is neither an earlier row's item nor the
    // separator before one: the item goes before it, or last.
    QAction *next = nullptr;
    for (int i = 0; i < inMenu.size() && !next; ++i) {
        QAction *action = inMenu.at(i);
        const bool separatesEarlier =
            action->isSeparator() && i + 1 < inMenu.size() && earlier.contains(inMenu.at(i + 1));
        if (!earlier.contains(action) && !separatesEarlier)
            next = action;
    }
    if (own->has(SeparatorBefore))
        menu.insertSeparator(next);
    menu.insertAction(next, item);
}
