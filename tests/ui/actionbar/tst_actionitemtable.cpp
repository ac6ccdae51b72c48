// The action bar's item table against the menus the real bar builds from it:
// every row stands in its menu as the row says, the menus list their items in
// the rows' order (also once an item was taken out and put back), and a row's
// trigger reaches the menu's signal, the bar's signal (for a key-sequence row,
// with its chord) and the UI events.
#include "TestMain.h"

#include "ActionBarTestSupport.h"
#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionItemTable.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/actionbar/MultiScreenMenu.h"
#include "ui/actionbar/OptionsMenu.h"
#include "ui/actionbar/ViewMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QMetaMethod>

#include <memory>

using testsupport::TestWindow;
using testsupport::UiEventLog;
using Row = ActionItemTable::Row;

namespace {

// The display whose Monitor item stands for the Monitor row.
constexpr int kMonitor = 2;
// The remote displays of the bar's window: Monitor 1 to 3.
constexpr int kDisplays = 3;

QMenu *menuOf(ActionBarWidget &bar, ActionItemTable::Menu menu)
{
    switch (menu) {
    case ActionItemTable::Menu::Actions:
        return bar.actionsMenu();
    case ActionItemTable::Menu::View:
        return bar.viewMenu();
    case ActionItemTable::Menu::MultiScreen:
        return bar.multiScreenMenu();
    case ActionItemTable::Menu::Options:
        return bar.optionsMenu();
    }
    return nullptr;
}

QString iconTextOf(const Row &row)
{
    const QString label = QString::fromLatin1(row.label);
    return row.placement == ActionItemTable::Placement::PerDisplay ? label.arg(kMonitor) : label;
}

QAction *itemOf(ActionBarWidget &bar, const Row &row)
{
    for (QAction *item : menuOf(bar, row.menu)->findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (item->iconText() == iconTextOf(row))
            return item;
    }
    return nullptr;
}

// A menu's actions in order, hidden ones included: separators as "-",
// items by their icon text.
QStringList listed(const QMenu &menu)
{
    QStringList entries;
    for (const QAction *action : menu.actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->iconText());
    return entries;
}

// What the table says a menu lists: its rows in order, each after the
// separator it asks for, a per-display row once for each display; not the
// unplaced rows, nor those in `without`.
QStringList tableListing(ActionItemTable::Menu menu, const QList<ActionItemTable::Item> &without = {})
{
    QStringList entries;
    for (const Row &row : ActionItemTable::rows()) {
        if (row.menu != menu || row.placement == ActionItemTable::Placement::Unplaced || without.contains(row.item))
            continue;
        if (row.has(ActionItemTable::SeparatorBefore))
            entries << QStringLiteral("-");
        const QString label = QString::fromLatin1(row.label);
        if (row.placement != ActionItemTable::Placement::PerDisplay) {
            entries << label;
            continue;
        }
        for (int display = 1; display <= kDisplays; ++display)
            entries << label.arg(display);
    }
    return entries;
}

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Spies on every signal the class of `object` declares itself.
std::vector<std::unique_ptr<QSignalSpy>> spyOwnSignals(QObject *object)
{
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    const QMetaObject *meta = object->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        if (meta->method(i).methodType() == QMetaMethod::Signal)
            spies.push_back(std::make_unique<QSignalSpy>(object, meta->method(i)));
    }
    return spies;
}

QStringList emitted(const std::vector<std::unique_ptr<QSignalSpy>> &spies)
{
    QStringList names;
    for (const auto &spy : spies) {
        for (int i = 0; i < spy->count(); ++i)
            names << QString::fromLatin1(spy->signal());
    }
    return names;
}

} // namespace

Q_DECLARE_METATYPE(const Row *)
Q_DECLARE_METATYPE(ActionItemTable::Menu)

class TestActionItemTable : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowStandsInItsMenu_data();
    void rowStandsInItsMenu();
    void rowTriggersItsSignals_data();
    void rowTriggersItsSignals();
    void eachRouteHasABarSignalOfItsOwn();
    void menuListsItsRowsInOrder_data();
    void menuListsItsRowsInOrder();
    void itemPutBackStandsInItsRowsPlace_data();
    void itemPutBackStandsInItsRowsPlace();
    void itemsPutBackInAnyOrderStandInTheRowsOrder_data();
    void itemsPutBackInAnyOrderStandInTheRowsOrder();

private:
    void rows();
    void menus();
    // The items of a menu that populate() made, by their rows.
    QMap<ActionItemTable::Item, QAction *> itemsOf(ActionItemTable::Menu menu);
    // The bar signals that triggering the row's item emits.
    QStringList barSignalsOf(const Row &row);

    std::unique_ptr<TestWindow> mWindow;
    ActionBarWidget *mBar = nullptr;
};

void TestActionItemTable::init()
{
    mWindow = std::make_unique<TestWindow>();
    mWindow->resize(1024, 700);
    mBar = new ActionBarWidget(mWindow.get());
    // Three displays, the whole desktop shown: the monitor menu makes
    // Monitor 1 to 3 and the check mark stays on All monitors.
    mWindow->setDisplays(kDisplays, 0);
    mBar->multiScreenMenu()->rebuildDisplayActions();
}

void TestActionItemTable::cleanup()
{
    mWindow.reset();
    mBar = nullptr;
}

void TestActionItemTable::rows()
{
    QTest::addColumn<const Row *>("row");
    for (const Row &row : ActionItemTable::rows())
        QTest::newRow(qPrintable(iconTextOf(row))) << &row;
}

void TestActionItemTable::rowStandsInItsMenu_data()
{
    rows();
}

void TestActionItemTable::rowStandsInItsMenu()
{
    QFETCH(const Row *, row);
    QCOMPARE(ActionItemTable::row(row->item), row);
    QMenu *menu = menuOf(*mBar, row->menu);
    QAction *item = itemOf(*mBar, *row);
    QVERIFY(item);

    // Text: the translation under the menu's class name, the suffix after it.
    QString text = QCoreApplication::translate(menu->metaObject()->className(), row->label);
    if (row->placement == ActionItemTable::Placement::PerDisplay)
        text = text.arg(kMonitor);
    if (row->has(ActionItemTable::Suffix))
        text += QLatin1String(ActionBarResources::MenuItemSuffix);
    QCOMPARE(item->text(), text);
    if (row->icon)
        QCOMPARE(iconImage(item->icon()), iconImage(QIcon(QString::fromLatin1(row->icon))));
    else
        QVERIFY(item->icon().isNull());

    // State at creation.
    QCOMPARE(item->isCheckable(), row->has(ActionItemTable::Checkable));
    QCOMPARE(item->isChecked(), row->has(ActionItemTable::Checked));
    QCOMPARE(item->isEnabled(), !row->has(ActionItemTable::Disabled));
    QCOMPARE(item->isVisible(), row->placement != ActionItemTable::Placement::Hidden);
    QCOMPARE(item->actionGroup() != nullptr, row->has(ActionItemTable::Exclusive));
    if (item->actionGroup())
        QVERIFY(item->actionGroup()->isExclusive());

    // Place: in the menu unless unplaced, after a separator where the row
    // asks for one.
    const QList<QAction *> placed = menu->actions();
    const int index = placed.indexOf(item);
    QCOMPARE(index >= 0, row->placement != ActionItemTable::Placement::Unplaced);
    if (index >= 0) {
        const bool afterSeparator = index > 0 && placed.at(index - 1)->isSeparator();
        QCOMPARE(afterSeparator, row->has(ActionItemTable::SeparatorBefore));
    }
}

void TestActionItemTable::rowTriggersItsSignals_data()
{
    rows();
}

void TestActionItemTable::rowTriggersItsSignals()
{
    QFETCH(const Row *, row);
    QAction *item = itemOf(*mBar, *row);
    QVERIFY(item);
    item->setEnabled(true);
    const auto menuSpies = spyOwnSignals(menuOf(*mBar, row->menu));
    const auto barSpies = spyOwnSignals(mBar);
    QSignalSpy keys(mBar, &ActionBarWidget::sigSendKeys);
    UiEventLog log;
    item->trigger();

    QCOMPARE(emitted(menuSpies).size(), 1);
    // Forwarded rows reach exactly one signal of the bar, the others none.
    QCOMPARE(emitted(barSpies).size(), row->route.forward ? 1 : 0);
    // A key-sequence row sends its own chord, no other row sends keys.
    QCOMPARE(keys.count(), row->keys.isEmpty() ? 0 : 1);
    if (!row->keys.isEmpty())
        QCOMPARE(keys.at(0).at(0).value<QVector<quint32>>(), row->keys);
    QCOMPARE(log.names(), QStringList{iconTextOf(*row)});
}

QStringList TestActionItemTable::barSignalsOf(const Row &row)
{
    QAction *item = itemOf(*mBar, row);
    if (!item)
        return {};
    item->setEnabled(true);
    const auto spies = spyOwnSignals(mBar);
    item->trigger();
    return emitted(spies);
}

void TestActionItemTable::eachRouteHasABarSignalOfItsOwn()
{
    // Rows share a bar signal only when they share their route (the display
    // items, the key sequences); a row routed to another row's signal would
    // be a copy slip, and so would a key sequence sending another's chord.
    QMap<QString, const Row *> owner;
    QMap<QVector<quint32>, const Row *> chordOwner;
    for (const Row &row : ActionItemTable::rows()) {
        if (!row.keys.isEmpty()) {
            const Row *first = chordOwner.value(row.keys);
            QVERIFY2(!first,
                     qPrintable(QStringLiteral("%1 and %2 send one chord")
                                    .arg(QLatin1String(first ? first->label : ""), QLatin1String(row.label))));
            chordOwner.insert(row.keys, &row);
        }
        if (!row.route.forward)
            continue;
        const QStringList names = barSignalsOf(row);
        QCOMPARE(names.size(), 1);
        const Row *first = owner.value(names.first());
        QVERIFY2(!first || first->route.forward == row.route.forward,
                 qPrintable(QStringLiteral("%1 and %2 both emit %3")
                                .arg(QLatin1String(first ? first->label : ""), QLatin1String(row.label),
                                     names.first())));
        owner.insert(names.first(), &row);
    }
}

void TestActionItemTable::menus()
{
    QTest::addColumn<ActionItemTable::Menu>("menu");
    QTest::newRow("actions") << ActionItemTable::Menu::Actions;
    QTest::newRow("view") << ActionItemTable::Menu::View;
    QTest::newRow("monitors") << ActionItemTable::Menu::MultiScreen;
    QTest::newRow("options") << ActionItemTable::Menu::Options;
}

QMap<ActionItemTable::Item, QAction *> TestActionItemTable::itemsOf(ActionItemTable::Menu menu)
{
    QMap<ActionItemTable::Item, QAction *> items;
    for (const Row &row : ActionItemTable::rows()) {
        if (row.menu == menu && row.placement != ActionItemTable::Placement::PerDisplay)
            items.insert(row.item, itemOf(*mBar, row));
    }
    return items;
}

void TestActionItemTable::menuListsItsRowsInOrder_data()
{
    menus();
}

void TestActionItemTable::menuListsItsRowsInOrder()
{
    QFETCH(ActionItemTable::Menu, menu);
    QCOMPARE(listed(*menuOf(*mBar, menu)), tableListing(menu));
}

void TestActionItemTable::itemPutBackStandsInItsRowsPlace_data()
{
    QTest::addColumn<const Row *>("row");
    for (const Row &row : ActionItemTable::rows()) {
        if (row.placement == ActionItemTable::Placement::Shown || row.placement == ActionItemTable::Placement::Hidden)
            QTest::newRow(qPrintable(iconTextOf(row))) << &row;
    }
}

void TestActionItemTable::itemPutBackStandsInItsRowsPlace()
{
    QFETCH(const Row *, row);
    QMenu *menu = menuOf(*mBar, row->menu);
    const QMap<ActionItemTable::Item, QAction *> items = itemsOf(row->menu);
    ActionItemTable::setPlaced(*menu, items, row->item, false);
    QCOMPARE(listed(*menu), tableListing(row->menu, {row->item}));
    ActionItemTable::setPlaced(*menu, items, row->item, true);
    QCOMPARE(listed(*menu), tableListing(row->menu));
    // Once placed, placing again changes nothing.
    ActionItemTable::setPlaced(*menu, items, row->item, true);
    QCOMPARE(listed(*menu), tableListing(row->menu));
}

void TestActionItemTable::itemsPutBackInAnyOrderStandInTheRowsOrder_data()
{
    menus();
}

void TestActionItemTable::itemsPutBackInAnyOrderStandInTheRowsOrder()
{
    QFETCH(ActionItemTable::Menu, menu);
    QMenu *shown = menuOf(*mBar, menu);
    const QMap<ActionItemTable::Item, QAction *> items = itemsOf(menu);
    QList<ActionItemTable::Item> out;
    for (const Row &row : ActionItemTable::rows()) {
        if (items.contains(row.item) && row.placement != ActionItemTable::Placement::Unplaced)
            out << row.item;
    }
    for (ActionItemTable::Item item : qAsConst(out))
        ActionItemTable::setPlaced(*shown, items, item, false);
    QCOMPARE(listed(*shown), tableListing(menu, out));
    // Back from the last row to the first, then every second row first.
    for (int i = out.size() - 1; i >= 0; --i) {
        ActionItemTable::setPlaced(*shown, items, out.at(i), true);
        QCOMPARE(listed(*shown), tableListing(menu, out.mid(0, i)));
    }
    for (ActionItemTable::Item item : qAsConst(out))
        ActionItemTable::setPlaced(*shown, items, item, false);
    QList<ActionItemTable::Item> stillOut = out;
    for (int start : {1, 0}) {
        for (int i = start; i < out.size(); i += 2) {
            ActionItemTable::setPlaced(*shown, items, out.at(i), true);
            stillOut.removeOne(out.at(i));
            QCOMPARE(listed(*shown), tableListing(menu, stillOut));
        }
    }
}

OSPRAY_TEST_MAIN(TestActionItemTable)
#include "tst_actionitemtable.moc"
