#include "platform/keyboard/X11KeyboardGrab.h"

#include <QDebug>
#include <QGuiApplication>

namespace platform {

X11KeyboardGrab::~X11KeyboardGrab()
{
    release();
}

bool X11KeyboardGrab::isSupported()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance())
        && QGuiApplication::platformName() == QLatin1String("xcb");
}

bool X11KeyboardGrab::grab(QWindow *window)
{
    if (!window || !isSupported())
        return false;
    if (mWindow && mWindow != window)
        release();
    if (!window->setKeyboardGrabEnabled(true)) {
        // Another client holds the keyboard (a menu of the desktop, say);
        // the keys then take the ordinary way.
        if (!mFailureLogged)
            qDebug("Keyboard grab refused; special keys stay with the desktop");
        mFailureLogged = true;
        mWindow = nullptr;
        return false;
    }
    mFailureLogged = false;
    mWindow = window;
    return true;
}

void X11KeyboardGrab::release()
{
    if (mWindow)
        mWindow->setKeyboardGrabEnabled(false);
    mWindow = nullptr;
}

} // namespace platform
