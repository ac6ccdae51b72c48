#pragma once

#include "ui/actionbar/ActionItemTable.h"

#include <QList>
#include <QMenu>

class QAction;
class QActionGroup;
class ActionBarWidget;

// The monitor menu: Switch Screen, then one exclusive item per view port:
// "All monitors" (display 0) and "Monitor n" for each remote display. The
// display items follow the window's view-port state (ViewPortStateSource).
// The items come from ActionItemTable, the Monitor items from its Monitor row.
class MultiScreenMenu : public QMenu
{
    Q_OBJECT
public:
    explicit MultiScreenMenu(QWidget *parent = nullptr);

    QAction *switchScreenAction() const { return mSwitchScreen; }
    // "All monitors" first, then the Monitor items in menu order.
    QList<QAction *> displayActions() const { return mDisplayActions; }

    // The remote display count, or -1 when no window above the menu tells it.
    int displayCount() const;

    // Drops the items of displays that are gone, adds the missing ones and
    // moves the check mark; hides the bar's monitor button when there is at
    // most one display.
    void rebuildDisplayActions();
    // Shows or hides the bar's monitor button and checks the item of the
    // display shown; an unknown display leaves the check mark where it was.
    void refreshSelection();

signals:
    void sigSwitchScreen();
    void signalSetViewPortToDisplay(int displayNumber);

public slots:
    void displayItemClicked(bool checked);

private:
    // Monitor n, from the Monitor row.
    QAction *addMonitorItem(int display);
    ActionBarWidget *bar() const;

    QActionGroup *mGroup;
    QAction *mSwitchScreen;
    QList<QAction *> mDisplayActions;
};
