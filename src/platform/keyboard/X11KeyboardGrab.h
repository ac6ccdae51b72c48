#pragma once

#include "platform/keyboard/KeyboardGrab.h"

#include <QPointer>
#include <QWindow>

namespace platform {

// An active X11 keyboard grab on the window, made through Qt's own X
// connection (QWindow::setKeyboardGrabEnabled), so that the grabbed keys
// arrive as ordinary key events. On other platforms nothing is grabbed.
class X11KeyboardGrab : public KeyboardGrab
{
public:
    X11KeyboardGrab() = default;
    ~X11KeyboardGrab() override;

    bool grab(QWindow *window) override;
    void release() override;
    bool isGrabbed() const override { return !mWindow.isNull(); }

    static bool isSupported();

private:
    QPointer<QWindow> mWindow;
    bool mFailureLogged = false;
};

} // namespace platform
