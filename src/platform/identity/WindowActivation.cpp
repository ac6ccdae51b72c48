#include "WindowActivation.h"

#include "X11WindowActivation.h"

#include <QGuiApplication>
#include <QWindow>

namespace platform {

bool WindowActivation::bringToTop(quintptr windowHandle)
{
    if (windowHandle == 0)
        return false;
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow *window : windows) {
            if (window->handle() && window->winId() == WId(windowHandle)) {
                window->raise();
                window->requestActivate();
                return true;
            }
        }
    }
    return X11WindowActivation::activate(windowHandle);
}

} // namespace platform
