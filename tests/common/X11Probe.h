#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace testsupport {

// Looks at the X display ($DISPLAY) through a connection of its own, as
// another program would. Keeps Xlib's names out of the tests.
class X11Probe
{
public:
    // The display named, or $DISPLAY.
    explicit X11Probe(const QString &displayName = QString());
    ~X11Probe();
    X11Probe(const X11Probe &) = delete;
    X11Probe &operator=(const X11Probe &) = delete;

    bool isOpen() const { return mDisplay != nullptr; }
    // The root's children that are viewable, bottom to top.
    QList<quint64> viewableStack();
    quint64 topmostViewable();
    // The window that has the input focus (0 for none).
    quint64 inputFocus();
    // The first image of the window's _NET_WM_ICON (ARGB32, colour of fully
    // transparent pixels cleared); null when the window has none.
    QImage windowIcon(quint64 window);
    // The top-level windows of the process with this id (_NET_WM_PID).
    QList<quint64> windowsOfProcess(qint64 pid);
    // The window's title as a window manager reads it (_NET_WM_NAME).
    QString windowName(quint64 window);

private:
    void *mDisplay = nullptr;
};

} // namespace testsupport
