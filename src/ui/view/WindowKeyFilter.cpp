/*
 * Filters every event of the application, handing key presses and releases of one window's widgets
 * to a key handler, taking that window's shortcut overrides, and passing its activation changes to
 * an activation handler; the filter stays installed for the object's lifetime.
 */
#include "ui/view/WindowKeyFilter.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace SkvViewer {

WindowKeyFilter::WindowKeyFilter(QWidget *window, KeyHandler keyHandler, ActivationHandler activationHandler,
                                 QObject *parent)
    : QObject(parent)
    , mWindow(window)
    , mKeyHandler(std::move(keyHandler))
    , mActivationHandler(std::move(activationHandler))
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(this);
}

WindowKeyFilter::~WindowKeyFilter()
{
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool WindowKeyFilter::belongsToWindow(QObject *watched) const
{
    // window() is the top-level widget, so widgets of dialogs, which are top-levels of their own,
    // do not match; a destroyed window leaves mWindow null and then nothing matches.
    if (!mWindow || !watched || !watched->isWidgetType())
        return false;
    return static_cast<QWidget *>(watched)->window() == mWindow;
}

bool WindowKeyFilter::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // Keys the handler declines go on to their widget as usual.
        if (belongsToWindow(watched) && mKeyHandler && mKeyHandler(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::ShortcutOverride:
        // Keys are the remote side's: no local shortcut takes them first.
        if (belongsToWindow(watched)) {
            event->accept();
            return true;
        }
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        if (watched == mWindow && mActivationHandler)
            mActivationHandler(event->type() == QEvent::WindowActivate);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace SkvViewer
