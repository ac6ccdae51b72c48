/*
 * Opens its own Xlib connection to a display and answers questions about the root window's
 * top-level children. It reports which children are viewable in stacking order, which window has
 * input focus, which belong to a process by _NET_WM_PID, and their _NET_WM_NAME and _NET_WM_ICON.
 * Every query returns an empty value or 0 when the display could not be opened, and the destructor
 * closes the connection.
 */
#include "X11Probe.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace testsupport {

namespace {
Display *display(void *handle)
{
    // The connection is held as void* and cast back here.
    return static_cast<Display *>(handle);
}

// The 32-bit items of a property (Xlib hands them out as longs).
QList<unsigned long> longProperty(Display *dpy, Window window, const char *name, Atom type)
{
    QList<unsigned long> values;
    // With only_if_exists set, an atom that was never interned comes back as None; no window can
    // carry that property, so an empty list is the answer.
    const Atom property = XInternAtom(dpy, name, True);
    if (property == None)
        return values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    // The length is counted in 32-bit units, so up to 4 MiB is read; the items are accepted only
    // with the requested type and format 32.
    if (XGetWindowProperty(dpy, window, property, 0, 1 << 20, False, type, &actualType, &format, &count, &after, &data)
            == Success
        && actualType == type && format == 32) {
        // Xlib returns format-32 items as C longs, which may be wider than 32 bits, so only the
        // low 32 bits are kept.
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        for (unsigned long i = 0; i < count; ++i)
            values << (items[i] & 0xFFFFFFFFul);
    }
    if (data)
        XFree(data);
    return values;
}
} // namespace

X11Probe::X11Probe(const QString &displayName)
    : mDisplay(XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.toLocal8Bit().constData()))
{
}

X11Probe::~X11Probe()
{
    if (mDisplay)
        XCloseDisplay(display(mDisplay));
}

QList<quint64> X11Probe::viewableStack()
{
    QList<quint64> stack;
    if (!mDisplay)
        return stack;
    Display *dpy = display(mDisplay);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    // XQueryTree lists children from bottom to top of the stack, so the last viewable one is the
    // topmost.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return stack;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(dpy, children[i], &attributes) && attributes.map_state == IsViewable)
            stack << quint64(children[i]);
    }
    if (children)
        XFree(children);
    return stack;
}

quint64 X11Probe::topmostViewable()
{
    const QList<quint64> stack = viewableStack();
    return stack.isEmpty() ? 0 : stack.last();
}

quint64 X11Probe::inputFocus()
{
    if (!mDisplay)
        return 0;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display(mDisplay), &focus, &revert);
    // PointerRoot names no window, so it is reported as 0, the same as None.
    return focus == PointerRoot ? 0 : quint64(focus);
}

QImage X11Probe::windowIcon(quint64 window)
{
    if (!mDisplay)
        return QImage();
    const QList<unsigned long> values = longProperty(display(mDisplay), Window(window), "_NET_WM_ICON", XA_CARDINAL);
    if (values.size() < 2)
        return QImage();
    // _NET_WM_ICON holds width, height, then width*height ARGB pixels; a 16x16 icon needs 2 + 256
    // values.
    const int width = int(values.at(0));
    const int height = int(values.at(1));
    if (width <= 0 || height <= 0 || values.size() < 2 + width * height)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = QRgb(values.at(2 + y * width + x));
            // Pixels with zero alpha are stored as 0, so fully transparent pixels compare equal
            // whatever their colour bits.
            image.setPixel(x, y, qAlpha(pixel) == 0 ? 0 : pixel);
        }
    }
    return image;
}

QList<quint64> X11Probe::windowsOfProcess(qint64 pid)
{
    QList<quint64> windows;
    if (!mDisplay)
        return windows;
    Display *dpy = display(mDisplay);
    Window root = 0, parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return windows;
    for (unsigned int i = 0; i < count; ++i) {
        const QList<unsigned long> owner = longProperty(dpy, children[i], "_NET_WM_PID", XA_CARDINAL);
        // Only the first _NET_WM_PID value is compared; windows without the property are skipped.
        if (!owner.isEmpty() && qint64(owner.first()) == pid)
            windows << quint64(children[i]);
    }
    if (children)
        XFree(children);
    return windows;
}

QString X11Probe::windowName(quint64 window)
{
    if (!mDisplay)
        return QString();
    Display *dpy = display(mDisplay);
    const Atom property = XInternAtom(dpy, "_NET_WM_NAME", True);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", True);
    if (property == None || utf8 == None)
        return QString();
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    QString name;
    // Up to 16 MiB, in 32-bit units.
    if (XGetWindowProperty(dpy, Window(window), property, 0, 1 << 22, False, utf8, &actualType, &format, &count, &after, &data)
            == Success
        && actualType == utf8 && format == 8)
        name = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    if (data)
        XFree(data);
    return name;
}

} // namespace testsupport
