#pragma once

#include <QMap>
#include <QVector>

#include <vector>

class ActionBarWidget;
class QAction;
class QActionGroup;
class QMenu;

// Every item of the action bar's menus, one row each: which menu, its label
// and icon, its state at creation, where it stands and where its trigger
// goes. The menus build their items from it and the bar forwards their
// signals from it. The rows' order is the menus' order: an item taken out of
// its menu and put back finds its place from it too.
//
// To add an item that sends a key sequence: an Item and a row below
// (ActionItemTable.cpp) with its label, icon and chord, routed by
// sendsKeys(); the menu, the bar and the window send every chord through one
// signal. Then update and translate the .ts files (README, Translations).
//
// To add any other menu item: its label (QT_TRANSLATE_NOOP under the class
// name of its menu, the context the menu looks it up in) and icon in
// ActionBarResources.h; an Item and a row below, in menu order; the menu's
// signal and the bar's signal the row names (ActionsMenu.h,
// ActionBarWidget.h); the window's reaction to the bar's signal. An accessor
// on the menu only when someone needs the QAction. Then the .ts files.
class ActionItemTable
{
public:
    enum class Menu { Actions, View, MultiScreen, Options };

    enum class Item {
        CtrlAltDel,
        LockSession,
        CtrlEsc,
        ClipboardAsKeys,
        SpecialKeys,
        CurtainMode,
        UserInputBlock,
        RecordScreen,
        BestFit,
        Scale,
        FitToOrigin,
        FullScreen,
        SwitchScreen,
        AllMonitors,
        Monitor,
        EnableAudio,
    };

    enum Flag : unsigned {
        Checkable = 1u << 0,
        Checked = 1u << 1,         // at creation
        Disabled = 1u << 2,        // at creation
        Suffix = 1u << 3,          // MenuItemSuffix after the translation, room for the check mark
        SeparatorBefore = 1u << 4, // a separator goes into the menu before the item
        Exclusive = 1u << 5,       // in the menu's exclusive group
    };

    enum class Placement {
        Shown,
        Hidden,     // in the menu, never visible
        Unplaced,   // made and bound, never placed in the menu
        PerDisplay, // not made with the menu: the monitor menu makes one per remote display
    };

    struct Row;

    // Where a trigger goes: `bind` joins the item's trigger to the menu's
    // signal (or to the menu's handler that emits it); `forward` joins that
    // menu signal to the bar's signal of the same meaning (null: the bar does
    // not forward it).
    struct Route
    {
        void (*bind)(const Row &row, QAction &item, QMenu &menu);
        void (*forward)(QMenu &menu, ActionBarWidget &bar);
    };

    struct Row
    {
        Item item;
        Menu menu;
        // An ActionBarResources label, or for a key-sequence item its text
        // marked right in the row: the item shows its translation and keeps
        // the label itself as icon text, the name of its UI event.
        const char *label;
        const char *icon; // null: none
        unsigned flags;
        Placement placement;
        Route route;
        // The X11 key symbols the item sends as one chord (KeySequenceBuilder),
        // for the rows routed by sendsKeys(); empty for the others.
        QVector<quint32> keys = {};

        bool has(Flag flag) const { return (flags & flag) != 0; }
    };

    // In menu order within each menu.
    static const std::vector<Row> &rows();
    // Null for an item without a row.
    static const Row *row(Item item);

    // Makes the items of one menu from its rows (PerDisplay rows excepted),
    // places and binds them and reports their triggers as UI events when the
    // menu's parent is the bar.
    static QMap<Item, QAction *> populate(QMenu &menu, Menu which, QActionGroup *group = nullptr);
    // One item: made, placed, put into `group` when exclusive, bound and,
    // after its command, reported. `number` fills the label's %1.
    static QAction *addItem(const Row &row, QMenu &menu, QActionGroup *group, int number = -1);
    // Takes a placed item (Shown or Hidden) out of its menu, or puts it back
    // where its row stands: after the items of the rows before it that are in
    // the menu. The separator the row asks for goes and comes with it.
    // `items`: the menu's items as populate() made them.
    static void setPlaced(QMenu &menu, const QMap<Item, QAction *> &items, Item item, bool placed);
};
