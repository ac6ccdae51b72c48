#include "ui/view/FullScreenToggle.h"

#include <QWidget>

namespace SkvViewer {

bool FullScreenToggle::toggle(QWidget *window, QWidget *statusBar)
{
    if (!window)
        return false;
    const bool leaving = window->windowState().testFlag(Qt::WindowFullScreen);
    if (statusBar)
        statusBar->setVisible(leaving);
    window->setWindowState(leaving ? window->windowState() & ~Qt::WindowFullScreen
                                   : window->windowState() | Qt::WindowFullScreen);
    return !leaving;
}

} // namespace SkvViewer
