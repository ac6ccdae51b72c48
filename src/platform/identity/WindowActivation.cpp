#include "WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>

namespace platform {

bool WindowActivation::bringToTop(quintptr windowHandle)
{
    if (windowHandle == 0)
        return false;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow *window : windows) {
        if (window->winId() == WId(windowHandle)) {
            window->raise();
            window->requestActivate();
            return true;
        }
    }
    return false;
}

} // namespace platform
