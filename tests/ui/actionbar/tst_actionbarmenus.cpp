/*
 * Drives each menu of the bar through its items and checks what comes out: the bar signal and
 * arguments an item emits, the UI event that follows it on the monitoring channel, texts and
 * starting states, and the order a user reads, held against ActionItemTable's rows. It also covers
 * monitor items rebuilt from the window's display count, and how fit type, full screen, link
 * capabilities and the menu style set item states. Each test gets a fresh 1024 x 700 TestWindow
 * whose display count the test sets, with a bar as its child, and it reaches items through the
 * bar's menu getters. Events are caught by a UiEventLog made inside the test, which sees only what
 * is sent after its construction.
 */
#include "TestMain.h"

#include "ActionBarTestSupport.h"
#include "LogCapture.h"
#include "ui/actionbar/ActionBarResources.h"
#include "ui/actionbar/ActionItemTable.h"
#include "ui/actionbar/ActionsMenu.h"
#include "ui/actionbar/MenuIconProxyStyle.h"
#include "ui/actionbar/MultiScreenMenu.h"
#include "ui/actionbar/OptionsMenu.h"
#include "ui/actionbar/UiActionEvent.h"
#include "ui/actionbar/ViewMenu.h"
#include "ui/view/KeySequenceBuilder.h"

#include <QAction>
#include <QMetaMethod>
#include <QStyle>
#include <QToolButton>

#include <functional>
#include <memory>

using testsupport::TestWindow;
using testsupport::UiEventLog;

namespace {

using ActionOf = std::function<QAction *(ActionBarWidget &)>;

// Renders the icon at 32 x 32 in one pixel format, so icons from different files compare pixel by
// pixel.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Uses iconText, the label without the padding that several items' text carries (see
// itemTextsAndIconTexts).
QStringList iconTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *action : actions)
        texts << action->iconText();
    return texts;
}

// The items a user sees in a menu, separators as "-".
QStringList shownItems(const QMenu &menu)
{
    // Hidden items are left out, so the hidden Best Fit in the view menu never appears here.
    QStringList items;
    for (const QAction *action : menu.actions()) {
        if (!action->isVisible())
            continue;
        items << (action->isSeparator() ? QStringLiteral("-") : action->iconText());
    }
    return items;
}

// What shownItems should find in a menu: the table's rows placed in it.
QStringList tableItems(ActionItemTable::Menu menu)
{
    // Only rows of this menu placed as Shown count; a row marked SeparatorBefore adds a "-" ahead
    // of its label, matching how shownItems renders a separator action.
    QStringList items;
    for (const ActionItemTable::Row &row : ActionItemTable::rows()) {
        if (row.menu != menu || row.placement != ActionItemTable::Placement::Shown)
            continue;
        if (row.has(ActionItemTable::SeparatorBefore))
            items << QStringLiteral("-");
        items << QString::fromLatin1(row.label);
    }
    return items;
}

} // namespace

// Notes a signal in the shared timeline.
class SignalRecorder : public QObject
{
    Q_OBJECT
public:
    // The timeline is not owned: the log holding it must outlive the recorder, as it does in
    // itemsToSignalsAndEvents, where the recorder is declared after the log.
    explicit SignalRecorder(QStringList *timeline)
        : mTimeline(timeline)
    {
    }

public slots:
    void record() { mTimeline->append(QStringLiteral("signal")); }

private:
    QStringList *mTimeline;
};

// Registered so ActionOf and ActionItemTable::Menu can serve as data columns and QFETCH can read
// them back.
Q_DECLARE_METATYPE(ActionOf)
Q_DECLARE_METATYPE(ActionItemTable::Menu)

class TestActionBarMenus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void itemsToSignalsAndEvents_data();
    void itemsToSignalsAndEvents();
    void itemTextsAndIconTexts();
    void menusReadInTheirOrder_data();
    void menusReadInTheirOrder();
    void actionsMenuWithAndWithoutCtrlAltDel();
    void monitorItemsFollowDisplayCounts_data();
    void monitorItemsFollowDisplayCounts();
    void selectionFollowsCurrentDisplay();
    void monitorMenuWithoutWindowDoesNothing();
    void monitorMenuOpensOnlyWithDisplaysToChoose();
    void menuOpenFollowsShowAndHide();
    void fitTypeChecksItems_data();
    void fitTypeChecksItems();
    void fullScreenItemTwice();
    void fullScreenItemFollowsWindowState();
    void linkCapabilitiesGateCurtainAndBlockInput();
    void mainButtonsComeBackAfterInvalidLink();
    void helpReportsBeforeAsking();
    void uiEventRecordForCheckableItems();
    void menuStyleLeavesApplicationStyle();

private:
    std::unique_ptr<TestWindow> mWindow;
    ActionBarWidget *mBar = nullptr;
};

void TestActionBarMenus::initTestCase()
{
    // The key-sequence signal's chord then compares, and shows, by its keys.
    QMetaType::registerEqualsComparator<QVector<quint32>>();
    // For example, keys 0x1 and 0xff read as "0x1 0xff" in a failure message.
    QMetaType::registerConverter<QVector<quint32>, QString>([](const QVector<quint32> &keys) {
        QStringList text;
        for (quint32 key : keys)
            text << QStringLiteral("0x%1").arg(key, 0, 16);
        return text.join(QLatin1Char(' '));
    });
}

void TestActionBarMenus::init()
{
    mWindow = std::make_unique<TestWindow>();
    mWindow->resize(1024, 700);
    // The bar is the window's child, so resetting the window in cleanup deletes both.
    mBar = new ActionBarWidget(mWindow.get());
}

void TestActionBarMenus::cleanup()
{
    mWindow.reset();
    mBar = nullptr;
}

// Each row names an item, the bar signal it must emit with its arguments, and the name and type of
// the UI event built for it. Items are given as functions of the bar because every run of the test
// builds a new bar.
void TestActionBarMenus::itemsToSignalsAndEvents_data()
{
    QTest::addColumn<ActionOf>("action");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<QVariantList>("arguments");
    QTest::addColumn<QString>("eventName");
    QTest::addColumn<QString>("eventType");

    const auto actions = [](QAction *(ActionsMenu::*item)() const) {
        return ActionOf([item](ActionBarWidget &bar) { return (bar.actionsMenu()->*item)(); });
    };
    const auto view = [](QAction *(ViewMenu::*item)() const) {
        return ActionOf([item](ActionBarWidget &bar) { return (bar.viewMenu()->*item)(); });
    };
    // value returns null for an index past the list, which the test's QVERIFY(item) then reports.
    const auto display = [](int index) {
        return ActionOf([index](ActionBarWidget &bar) { return bar.multiScreenMenu()->displayActions().value(index); });
    };
    const QVariantList none;
    // Normalized so the lookup in the test finds it; the other signatures are already written in
    // normal form.
    const QByteArray sendKeys = QMetaObject::normalizedSignature("sigSendKeys(const QVector<quint32> &)");
    // One QVariant holds the whole chord, since the signal takes a single argument.
    const auto chord = [](QVector<quint32> keys) { return QVariantList{QVariant::fromValue(keys)}; };
    using Key = SkvViewer::KeySequenceBuilder;
    QTest::newRow("Ctrl+Alt+Del") << actions(&ActionsMenu::ctrlAltDelAction) << sendKeys
                                  << chord({Key::kControlL, Key::kAltL, Key::kDelete}) << "Send Ctrl+Alt+Del"
                                  << "execute";
    QTest::newRow("Lock Session") << actions(&ActionsMenu::lockSessionAction) << sendKeys
                                  << chord({Key::kSuperL, Key::kLetterL}) << "Lock Session"
                                  << "execute";
    QTest::newRow("Ctrl+Esc") << actions(&ActionsMenu::ctrlEscAction) << sendKeys
                              << chord({Key::kControlL, Key::kEscape}) << "Send Ctrl+Esc"
                              << "execute";
    QTest::newRow("Clipboard As Keys") << actions(&ActionsMenu::clipboardAsKeysAction)
                                       << QByteArray("sigClipboardAsKeys()") << none << "Send Clipboard As Keys"
                                       << "execute";
    QTest::newRow("Special Keys") << actions(&ActionsMenu::specialKeysAction) << QByteArray("sigSpecialKeys(bool)")
                                  << QVariantList{true} << "Send Special Keys"
                                  << "check";
    QTest::newRow("Curtain Mode") << actions(&ActionsMenu::curtainModeAction) << QByteArray("sigCurtainMode(bool)")
                                  << QVariantList{true} << "Curtain Mode"
                                  << "check";
    QTest::newRow("Block User Input") << actions(&ActionsMenu::userInputBlockAction)
                                      << QByteArray("sigUserInputBlockMode(bool)") << QVariantList{true}
                                      << "Block User Input"
                                      << "check";
    QTest::newRow("Record Screen") << actions(&ActionsMenu::recordScreenAction) << QByteArray("sigRecordScreen()")
                                   << none << "Record Screen"
                                   << "check";
    QTest::newRow("Scaled") << view(&ViewMenu::scaleAction) << QByteArray("sigScale()") << none << "Scaled"
                            << "check";
    QTest::newRow("Original") << view(&ViewMenu::fitToOriginAction) << QByteArray("sigFitToOrign()") << none
                              << "Original"
                              << "check";
    QTest::newRow("Full Screen") << view(&ViewMenu::fullScreenAction) << QByteArray("sigFullScreen()") << none
                                 << "Full Screen"
                                 << "check";
    QTest::newRow("Best Fit") << view(&ViewMenu::bestFitAction) << QByteArray("sigBestFit()") << none << "Best Fit"
                              << "check";
    QTest::newRow("Switch Screen") << ActionOf([](ActionBarWidget &bar) {
        return bar.multiScreenMenu()->switchScreenAction();
    }) << QByteArray("sigSwitchScreen()")
                                   << none << "Switch Screen"
                                   << "execute";
    // Display actions start with All monitors at index 0, so index 2 is Monitor 2 once the test
    // sets three displays.
    QTest::newRow("All monitors") << display(0) << QByteArray("signalSetViewPortToDisplay(int)") << QVariantList{0}
                                  << "All monitors"
                                  << "check";
    QTest::newRow("Monitor 2") << display(2) << QByteArray("signalSetViewPortToDisplay(int)") << QVariantList{2}
                               << "Monitor 2"
                               << "check";
}

void TestActionBarMenus::itemsToSignalsAndEvents()
{
    QFETCH(ActionOf, action);
    QFETCH(QByteArray, signal);
    QFETCH(QVariantList, arguments);
    QFETCH(QString, eventName);
    QFETCH(QString, eventType);

    // Three displays with the second current, so the rebuilt list runs from All monitors to
    // Monitor 3 and both display rows find their item.
    mWindow->setDisplays(3, 1);
    mBar->multiScreenMenu()->rebuildDisplayActions();
    QAction *item = action(*mBar);
    QVERIFY(item);
    // Several items start disabled, and a disabled action ignores trigger, so the item is enabled
    // here.
    item->setEnabled(true);

    // QVERIFY2 prints the signature when the bar has no such signal.
    const int index = mBar->metaObject()->indexOfSignal(signal.constData());
    QVERIFY2(index >= 0, signal.constData());
    const QMetaMethod method = mBar->metaObject()->method(index);
    QSignalSpy spy(mBar, method);
    UiEventLog log;
    SignalRecorder recorder(&log.timeline);
    // Routing the signal into the log's timeline lets the order of command and event be checked as
    // one list.
    QVERIFY(connect(mBar, method, &recorder,
                    recorder.metaObject()->method(recorder.metaObject()->indexOfSlot("record()"))));
    // Triggering toggles checkable items, which is why the checkable rows expect true and the type
    // "check".
    item->trigger();

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0), arguments);
    QCOMPARE(log.events.size(), 1);
    const QJsonObject event = log.events.first();
    QCOMPARE(event.value("name").toString(), eventName);
    QCOMPARE(event.value("rule_name").toString(), eventName);
    QCOMPARE(event.value("category").toString(), QStringLiteral("UI"));
    QCOMPARE(event.value("rule_hit_count").toInt(), 1);
    // The channel marks every UI record as "info"; the bar's own type shows
    // in the record it builds.
    QCOMPARE(event.value("type").toString(), QStringLiteral("info"));
    // forAction reads the item's state after the trigger, and that state gives the expected type.
    QCOMPARE(UiActionEvent::forAction(*item).type, eventType);
    // The command goes out before its UI event.
    QCOMPARE(log.timeline, (QStringList{QStringLiteral("signal"), QStringLiteral("event:") + eventName}));
}

void TestActionBarMenus::itemTextsAndIconTexts()
{
    const QString suffix = QString::fromLatin1(ActionBarResources::MenuItemSuffix);
    QCOMPARE(suffix, QStringLiteral("        "));
    ActionsMenu *actions = mBar->actionsMenu();
    QCOMPARE(actions->ctrlAltDelAction()->text(), QStringLiteral("Send Ctrl+Alt+Del"));
    QCOMPARE(actions->recordScreenAction()->text(), QStringLiteral("Record Screen"));
    QCOMPARE(actions->specialKeysAction()->text(), QStringLiteral("Send Special Keys") + suffix);
    QCOMPARE(actions->curtainModeAction()->text(), QStringLiteral("Curtain Mode") + suffix);
    QCOMPARE(mBar->viewMenu()->fullScreenAction()->text(), QStringLiteral("Full Screen") + suffix);
    QCOMPARE(mBar->multiScreenMenu()->switchScreenAction()->text(), QStringLiteral("Switch Screen"));
    // All monitors exists from creation, before any display count is set.
    QCOMPARE(mBar->multiScreenMenu()->displayActions().first()->text(), QStringLiteral("All monitors") + suffix);
    // Two displays give All monitors, Monitor 1 and Monitor 2, so index 2 is Monitor 2.
    mWindow->setDisplays(2);
    mBar->multiScreenMenu()->rebuildDisplayActions();
    QCOMPARE(mBar->multiScreenMenu()->displayActions().at(2)->text(), QStringLiteral("Monitor 2") + suffix);
    QCOMPARE(mBar->optionsMenu()->enableAudioAction()->text(), QStringLiteral("Enable Audio") + suffix);

    // States at creation.
    QVERIFY(!actions->clipboardAsKeysAction()->isEnabled());
    QVERIFY(!actions->specialKeysAction()->isEnabled());
    QVERIFY(!actions->curtainModeAction()->isEnabled());
    QVERIFY(!actions->userInputBlockAction()->isEnabled());
    QVERIFY(actions->recordScreenAction()->isEnabled());
    QVERIFY(mBar->viewMenu()->scaleAction()->isChecked());
    QVERIFY(!mBar->viewMenu()->bestFitAction()->isVisible());
    QVERIFY(mBar->multiScreenMenu()->displayActions().first()->isChecked());
    QVERIFY(mBar->optionsMenu()->enableAudioAction()->isChecked());
    QVERIFY(!mBar->optionsMenu()->enableAudioAction()->isEnabled());
    // At creation the view menu shows exactly the table's Shown rows, with Best Fit left out as
    // hidden.
    QCOMPARE(shownItems(*mBar->viewMenu()), tableItems(ActionItemTable::Menu::View));
}

// What the user sees in each menu, top to bottom; the table's rows carry
// this order (tst_actionitemtable holds the menus to the table).
void TestActionBarMenus::menusReadInTheirOrder_data()
{
    using Menu = ActionItemTable::Menu;
    QTest::addColumn<Menu>("menu");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("actions") << Menu::Actions
                             << QStringList{"Send Ctrl+Alt+Del", "Lock Session", "Send Clipboard As Keys", "-",
                                            "Send Special Keys", "Curtain Mode", "Block User Input", "Record Screen"};
    QTest::newRow("view") << Menu::View << QStringList{"Scaled", "Original", "-", "Full Screen"};
    QTest::newRow("monitors") << Menu::MultiScreen
                              << QStringList{"Switch Screen", "-", "All monitors", "Monitor 1", "Monitor 2"};
    QTest::newRow("options") << Menu::Options << QStringList{"Enable Audio"};
}

void TestActionBarMenus::menusReadInTheirOrder()
{
    QFETCH(ActionItemTable::Menu, menu);
    QFETCH(QStringList, items);
    // Two displays, so the monitor menu has the Monitor 1 and Monitor 2 rows in the expected list.
    mWindow->setDisplays(2);
    mBar->multiScreenMenu()->rebuildDisplayActions();
    QMenu *shown = nullptr;
    switch (menu) {
    case ActionItemTable::Menu::Actions:
        shown = mBar->actionsMenu();
        break;
    case ActionItemTable::Menu::View:
        shown = mBar->viewMenu();
        break;
    case ActionItemTable::Menu::MultiScreen:
        shown = mBar->multiScreenMenu();
        break;
    case ActionItemTable::Menu::Options:
        shown = mBar->optionsMenu();
        break;
    }
    // shownItems skips hidden items; the view-menu check that follows uses iconTexts, which counts
    // them too.
    QCOMPARE(shownItems(*shown), items);
    // The hidden Best Fit stands first in the view menu.
    if (menu == ActionItemTable::Menu::View)
        QCOMPARE(iconTexts(mBar->viewMenu()->actions()).first(), QStringLiteral("Best Fit"));
}

void TestActionBarMenus::actionsMenuWithAndWithoutCtrlAltDel()
{
    const QStringList all = tableItems(ActionItemTable::Menu::Actions);
    QVERIFY(all.contains(QStringLiteral("Send Ctrl+Alt+Del")));
    QCOMPARE(shownItems(*mBar->actionsMenu()), all);

    // Without Ctrl+Alt+Del the item is removed, not just hidden: the getter returns null and the
    // other items keep their order.
    mBar->setCtrlAltDelAvailable(false);
    QStringList without = all;
    without.removeOne(QStringLiteral("Send Ctrl+Alt+Del"));
    QCOMPARE(shownItems(*mBar->actionsMenu()), without);
    QVERIFY(!mBar->actionsMenu()->ctrlAltDelAction());

    // A later link to another kind of system brings it back in its place.
    mBar->setCtrlAltDelAvailable(true);
    QCOMPARE(shownItems(*mBar->actionsMenu()), all);
    QVERIFY(mBar->actionsMenu()->ctrlAltDelAction());
}

// Counts are applied one after another, each followed by a rebuild. Falling from 3 to 1 keeps
// Monitor 1, while 1 from the start gives only All monitors. The button is shown and enabled only
// in rows that end with more than one display.
void TestActionBarMenus::monitorItemsFollowDisplayCounts_data()
{
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<bool>("buttonShown");
    const QString all = QStringLiteral("All monitors");
    QTest::newRow("three") << QList<int>{3} << QStringList{all, "Monitor 1", "Monitor 2", "Monitor 3"} << true;
    QTest::newRow("falls 3 to 2") << QList<int>{3, 2} << QStringList{all, "Monitor 1", "Monitor 2"} << true;
    QTest::newRow("rises 2 to 4") << QList<int>{2, 4}
                                  << QStringList{all, "Monitor 1", "Monitor 2", "Monitor 3", "Monitor 4"} << true;
    QTest::newRow("falls to 1 keeps Monitor 1") << QList<int>{3, 1} << QStringList{all, "Monitor 1"} << false;
    QTest::newRow("falls to 0") << QList<int>{2, 0} << QStringList{all} << false;
    QTest::newRow("one from the start") << QList<int>{1} << QStringList{all} << false;
}

void TestActionBarMenus::monitorItemsFollowDisplayCounts()
{
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, items);
    QFETCH(bool, buttonShown);
    // Shown because isVisible on the monitor button is false while its window is hidden.
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    MultiScreenMenu *menu = mBar->multiScreenMenu();
    for (int count : counts) {
        mWindow->setDisplays(count);
        menu->rebuildDisplayActions();
    }
    QCOMPARE(iconTexts(menu->displayActions()), items);
    QStringList shown = shownItems(*menu);
    // The first two shown entries are Switch Screen and its separator, so the display items start
    // at index 2.
    QCOMPARE(shown.mid(2), items);
    QCOMPARE(mBar->form().multiScreenButton->isVisible(), buttonShown);
    QCOMPARE(mBar->form().multiScreenButton->isEnabled(), buttonShown);
    // Each item's id_display equals its index: 0 for All monitors and n for Monitor n.
    for (int i = 0; i < menu->displayActions().size(); ++i)
        QCOMPARE(menu->displayActions().at(i)->property("id_display").toInt(), i);
}

void TestActionBarMenus::selectionFollowsCurrentDisplay()
{
    MultiScreenMenu *menu = mBar->multiScreenMenu();
    mWindow->setDisplays(3, 2);
    menu->rebuildDisplayActions();
    QVERIFY(menu->displayActions().at(2)->isChecked());
    QVERIFY(!menu->displayActions().at(0)->isChecked());

    // A display without an item yet leaves the check mark where it was.
    mWindow->setDisplays(3, 5);
    // Display 5 has no item among the four built for three displays.
    mBar->slotViewPortStateChanged();
    QVERIFY(menu->displayActions().at(2)->isChecked());

    mWindow->setDisplays(3, 0);
    mBar->slotViewPortStateChanged();
    QVERIFY(menu->displayActions().at(0)->isChecked());
    QVERIFY(!menu->displayActions().at(2)->isChecked());
}

// A bar over a plain widget has no ViewPortStateSource to read: rebuilding and the state slot
// leave the items as they were, and displayCount stays -1.
void TestActionBarMenus::monitorMenuWithoutWindowDoesNothing()
{
    QWidget plain;
    auto *bar = new ActionBarWidget(&plain);
    const QStringList before = iconTexts(bar->multiScreenMenu()->displayActions());
    bar->multiScreenMenu()->rebuildDisplayActions();
    bar->slotViewPortStateChanged();
    QCOMPARE(iconTexts(bar->multiScreenMenu()->displayActions()), before);
    QCOMPARE(bar->multiScreenMenu()->displayCount(), -1);
}

void TestActionBarMenus::monitorMenuOpensOnlyWithDisplaysToChoose()
{
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    MultiScreenMenu *menu = mBar->multiScreenMenu();

    // Opened by any road, the menu shows the displays there are now.
    mWindow->setDisplays(3);
    // No rebuild is called; opening the menu is what brings its items up to three displays plus
    // All monitors, four in all.
    menu->popup(mWindow->mapToGlobal(QPoint(10, 40)));
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->displayActions().size(), 4);
    QVERIFY(mBar->isMenuOpen());
    menu->hide();
    QVERIFY(!mBar->isMenuOpen());

    mWindow->setDisplays(1);
    menu->popup(mWindow->mapToGlobal(QPoint(10, 40)));
    // With one display the popup does not stay open, and the bar never counts a menu as open.
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(!mBar->isMenuOpen());
    QVERIFY(!mBar->form().multiScreenButton->isVisible());

    // The button's click does not open it either.
    QMetaObject::invokeMethod(mBar, "on_multiScreenButton_clicked");
    // Invoking the slot by name through the meta-object reaches it without clicking the button;
    // still no menu opens.
    QVERIFY(!menu->isVisible());
    QVERIFY(!mBar->isMenuOpen());
}

void TestActionBarMenus::menuOpenFollowsShowAndHide()
{
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    // Cast so that the initializer list has a single element type.
    for (QMenu *menu : {static_cast<QMenu *>(mBar->actionsMenu()), static_cast<QMenu *>(mBar->viewMenu())}) {
        menu->popup(mWindow->mapToGlobal(QPoint(10, 40)));
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(mBar->isMenuOpen());
        menu->hide();
        QVERIFY(!mBar->isMenuOpen());
    }
    // Through the buttons.
    mBar->form().actionsButton->click();
    // The button's click opens the actions menu, and the open flag follows it just as it did with
    // popup.
    QTRY_VERIFY(mBar->actionsMenu()->isVisible());
    QVERIFY(mBar->isMenuOpen());
    mBar->actionsMenu()->hide();
    QVERIFY(!mBar->isMenuOpen());
}

void TestActionBarMenus::fitTypeChecksItems_data()
{
    // fit is the enum's int value. Original is checked before each call, so the rows with a
    // warning expect Original still checked, while fit 0 with bestFit gives Best Fit.
    QTest::addColumn<int>("fit");
    QTest::addColumn<bool>("bestFit");
    QTest::addColumn<QString>("checked");
    QTest::addColumn<QString>("warning");
    QTest::newRow("origin") << 2 << false << "Original" << QString();
    QTest::newRow("scale") << 3 << false << "Scaled" << QString();
    QTest::newRow("best fit") << 0 << true << "Best Fit" << QString();
    QTest::newRow("height") << 0 << false << "Original" << "Invalid SkvViewerFitType 0";
    QTest::newRow("width") << 1 << false << "Original" << "Invalid SkvViewerFitType 1";
}

void TestActionBarMenus::fitTypeChecksItems()
{
    QFETCH(int, fit);
    QFETCH(bool, bestFit);
    QFETCH(QString, checked);
    QFETCH(QString, warning);
    ViewMenu *view = mBar->viewMenu();
    view->fitToOriginAction()->setChecked(true);
    // ignoreMessage keeps the expected warning from showing and fails the test if it is never
    // logged.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, warning.toLatin1().constData());
    mBar->slotFitTypeChanged(SkvViewer::SkvViewerFitType(fit), SkvViewer::Scale, bestFit);
    QStringList checkedItems;
    for (QAction *item : {view->scaleAction(), view->fitToOriginAction(), view->bestFitAction()})
        if (item->isChecked())
            checkedItems << item->iconText();
    // Exactly one of the three items may be checked.
    QCOMPARE(checkedItems, QStringList{checked});
}

void TestActionBarMenus::fullScreenItemTwice()
{
    QAction *item = mBar->viewMenu()->fullScreenAction();
    QSignalSpy menuSpy(mBar->viewMenu(), &ViewMenu::sigFullScreen);
    QSignalSpy barSpy(mBar, &ActionBarWidget::sigFullScreen);
    const QImage off = iconImage(QIcon(QString::fromLatin1(ActionBarResources::IconFullScreen)));
    const QImage on = iconImage(QIcon(QString::fromLatin1(ActionBarResources::IconFullScreenActive)));
    QVERIFY(off != on);

    // The tool button and the menu item switch the same checked state: the click turns it on and
    // the trigger below turns it off. Each step swaps the icon and emits once from the menu and
    // once from the bar.
    mBar->form().fullScreenButton->click();
    QVERIFY(item->isChecked());
    QCOMPARE(iconImage(item->icon()), on);
    item->trigger();
    QVERIFY(!item->isChecked());
    QCOMPARE(iconImage(item->icon()), off);
    // Best Fit stays out of sight (a hidden item also counts as disabled).
    QVERIFY(!mBar->viewMenu()->bestFitAction()->isVisible());
    QCOMPARE(menuSpy.count(), 2);
    QCOMPARE(menuSpy.at(0).at(0).toBool(), true);
    QCOMPARE(menuSpy.at(1).at(0).toBool(), false);
    QCOMPARE(barSpy.count(), 2);
}

void TestActionBarMenus::fullScreenItemFollowsWindowState()
{
    mWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(mWindow.get()));
    QAction *item = mBar->viewMenu()->fullScreenAction();
    const QImage on = iconImage(QIcon(QString::fromLatin1(ActionBarResources::IconFullScreenActive)));
    QSignalSpy requests(mBar, &ActionBarWidget::sigFullScreen);

    // Entered and left without the item (as the view's Escape does).
    mWindow->showFullScreen();
    QTRY_VERIFY(mBar->isFullScreenMode());
    QVERIFY(item->isChecked());
    QCOMPARE(iconImage(item->icon()), on);
    QCOMPARE(iconImage(mBar->form().fullScreenButton->icon()), on);
    QVERIFY(mBar->autoHideTimer()->isActive());

    mWindow->showNormal();
    QTRY_VERIFY(!mBar->isFullScreenMode());
    QVERIFY(!item->isChecked());
    QVERIFY(!mBar->autoHideTimer()->isActive());
    // The window changing state by itself sends no full-screen request to the view.
    QCOMPARE(requests.count(), 0);

    // The window telling the bar as well changes nothing further.
    mBar->setFullScreenMode(false);
    QVERIFY(!item->isChecked());
}

void TestActionBarMenus::linkCapabilitiesGateCurtainAndBlockInput()
{
    ActionsMenu *menu = mBar->actionsMenu();
    // From the results below, the first flag allows Curtain Mode and the second allows Block User
    // Input.
    mBar->setLinkCapabilities(true, false);
    QVERIFY(menu->curtainModeAction()->isEnabled());
    QVERIFY(!menu->userInputBlockAction()->isEnabled());

    // A curtain answer re-enables both items, but only what the link allows.
    mBar->slotCurtainModeStateChanged(true, true);
    mBar->slotUserInputBlockStateChanged(true, true);
    // Both slots got true for both arguments, yet Block User Input stays disabled because this
    // link does not allow it; its check mark is still set.
    QVERIFY(menu->curtainModeAction()->isEnabled());
    QVERIFY(menu->curtainModeAction()->isChecked());
    QVERIFY(!menu->userInputBlockAction()->isEnabled());
    QVERIFY(menu->userInputBlockAction()->isChecked());

    // A new link without the curtain bit takes the item away again.
    mBar->setLinkCapabilities(false, true);
    // The new link clears both check marks, not just the enabled states.
    QVERIFY(!menu->curtainModeAction()->isEnabled());
    QVERIFY(!menu->curtainModeAction()->isChecked());
    QVERIFY(menu->userInputBlockAction()->isEnabled());
    QVERIFY(!menu->userInputBlockAction()->isChecked());

    // Record Screen's check mark follows the recording state in both directions.
    mBar->slotRecordingStateChanged(true);
    QVERIFY(menu->recordScreenAction()->isChecked());
    mBar->slotRecordingStateChanged(false);
    QVERIFY(!menu->recordScreenAction()->isChecked());
}

void TestActionBarMenus::mainButtonsComeBackAfterInvalidLink()
{
    const ActionBarForm &form = mBar->form();
    // The monitor button is shown so that it takes part in the enable round.
    mBar->displayMultiScreenButton(true);
    mBar->setMainButtonsEnabled(false);
    for (QToolButton *button : {form.actionsButton, form.viewButton, form.multiScreenButton, form.optionsButton})
        QVERIFY(!button->isEnabled());
    mBar->setMainButtonsEnabled(true);
    for (QToolButton *button : {form.actionsButton, form.viewButton, form.multiScreenButton, form.optionsButton})
        QVERIFY(button->isEnabled());

    // The monitor button stays off while there is one display.
    mBar->displayMultiScreenButton(false);
    mBar->setMainButtonsEnabled(false);
    mBar->setMainButtonsEnabled(true);
    QVERIFY(!form.multiScreenButton->isEnabled());
}

void TestActionBarMenus::helpReportsBeforeAsking()
{
    UiEventLog log;
    // The handler writes into the same timeline, so the list shows the event was sent before the
    // about dialog was asked for.
    connect(mBar, &ActionBarWidget::sigShowAboutDialog, this, [&log] { log.timeline << QStringLiteral("about"); });
    mBar->form().helpButton->click();
    QCOMPARE(log.timeline, (QStringList{"event:show about", "about"}));
}

void TestActionBarMenus::uiEventRecordForCheckableItems()
{
    // The text carries the eight-space suffix and the icon text does not; the record's name and
    // rule_name come from the icon text.
    QAction item(QStringLiteral("Curtain Mode        "), nullptr);
    item.setIconText(QStringLiteral("Curtain Mode"));
    // Not checkable gives execute; checkable and checked gives check; unchecked gives uncheck.
    QCOMPARE(UiActionEvent::forAction(item).type, QStringLiteral("execute"));
    item.setCheckable(true);
    item.setChecked(true);
    QCOMPARE(UiActionEvent::forAction(item).type, QStringLiteral("check"));
    item.setChecked(false);
    const QJsonObject record = UiActionEvent::forAction(item).toJson();
    QCOMPARE(record, (QJsonObject{{"category", "UI"},
                                  {"type", "uncheck"},
                                  {"name", "Curtain Mode"},
                                  {"rule_name", "Curtain Mode"},
                                  {"rule_hit_count", 1}}));

    // A trigger from something that is not a menu item is not reported.
    UiEventLog log;
    // Called straight through the meta-object, so no menu action is behind the call.
    QMetaObject::invokeMethod(mBar, "uiActionTelemetry");
    QVERIFY(log.events.isEmpty());
}

void TestActionBarMenus::menuStyleLeavesApplicationStyle()
{
    // The QPointer turns null if the application style is deleted, which the checks after the
    // window goes rely on.
    QPointer<QStyle> appStyle = QApplication::style();
    const int buttonMargin = appStyle->pixelMetric(QStyle::PM_ButtonMargin);
    {
        MenuIconProxyStyle style;
        // Only the small icon size changes; other metrics match the application style, and the
        // base is a separate style object.
        QCOMPARE(style.pixelMetric(QStyle::PM_SmallIconSize), 25);
        QCOMPARE(style.pixelMetric(QStyle::PM_ButtonMargin), buttonMargin);
        QVERIFY(style.baseStyle() != appStyle.data());
    }
    const QStyle *menuStyle = mBar->actionsMenu()->style();
    QCOMPARE(menuStyle->pixelMetric(QStyle::PM_SmallIconSize, nullptr, mBar->actionsMenu()), 25);
    // Deleting the window deletes the menus and their proxy style; QProxyStyle owns its base, so
    // the application style must be left alive and unchanged.
    mWindow.reset();
    QVERIFY(appStyle);
    QCOMPARE(QApplication::style(), appStyle.data());
    QCOMPARE(appStyle->pixelMetric(QStyle::PM_ButtonMargin), buttonMargin);
}

OSPRAY_TEST_MAIN(TestActionBarMenus)
#include "tst_actionbarmenus.moc"
