#include "OptionsMenu.h"

#include "ui/actionbar/ActionItemTable.h"

#include <QAction>

OptionsMenu::OptionsMenu(QWidget *parent)
    : QMenu(parent)
{
    mEnableAudio = ActionItemTable::populate(*this, ActionItemTable::Menu::Options)
                       .value(ActionItemTable::Item::EnableAudio);
}
