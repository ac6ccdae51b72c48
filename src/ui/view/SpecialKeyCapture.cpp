#include "ui/view/SpecialKeyCapture.h"

#include "platform/keyboard/KeyboardGrab.h"

#include <QAction>
#include <QApplication>
#include <QWidget>
#include <QWindow>

namespace SkvViewer {

SpecialKeyCapture::SpecialKeyCapture(QWidget *view, std::unique_ptr<platform::KeyboardGrab> grab, QObject *parent)
    : QObject(parent)
    , mView(view)
    , mGrab(std::move(grab))
{
}

SpecialKeyCapture::~SpecialKeyCapture()
{
    release();
}

void SpecialKeyCapture::setSpecialKeysAction(QAction *action)
{
    disconnect(mToggled);
    mAction = action;
    if (action)
        mToggled = connect(action, &QAction::toggled, this, &SpecialKeyCapture::update);
    update();
}

bool SpecialKeyCapture::isActive() const
{
    return mAction && mAction->isCheckable() && mAction->isChecked() && mView && mView->hasFocus();
}

bool SpecialKeyCapture::isCapturing() const
{
    return mGrab && mGrab->isGrabbed();
}

void SpecialKeyCapture::update()
{
    if (!mGrab)
        return;
    const bool wanted = isActive() && mView->isVisible() && mView->isActiveWindow();
    if (!wanted) {
        // A popup menu took the keyboard with a grab of its own, which an
        // ungrab now would take away; the popup gives it back when it closes.
        if (QApplication::activePopupWidget() && mGrab->isGrabbed())
            return;
        release();
        return;
    }
    QWidget *window = mView->window();
    if (QWindow *handle = window ? window->windowHandle() : nullptr)
        mGrab->grab(handle);
}

void SpecialKeyCapture::release()
{
    if (mGrab && mGrab->isGrabbed())
        mGrab->release();
}

} // namespace SkvViewer
