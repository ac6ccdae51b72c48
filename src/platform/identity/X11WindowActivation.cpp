#include "X11WindowActivation.h"

#include <QByteArray>
#include <QDebug>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace platform {

namespace {

// Collects the X errors of its connection while it lives, instead of Xlib's
// default handler, which ends the process. The handler is process-wide;
// Qt's own connection reports its errors through XCB, not through it.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display *display)
        : mDisplay(display)
    {
        XSync(mDisplay, False);
        sErrors = 0;
        mPrevious = XSetErrorHandler(&ErrorTrap::onError);
    }
    ~ErrorTrap()
    {
        XSync(mDisplay, False);
        XSetErrorHandler(mPrevious);
    }
    // Whether an error came back for the requests sent since the last call.
    bool failed()
    {
        XSync(mDisplay, False);
        const bool any = sErrors != 0;
        sErrors = 0;
        return any;
    }

private:
    static int onError(Display *, XErrorEvent *event)
    {
        ++sErrors;
        qDebug("X error %d on request %d for window 0x%lx", int(event->error_code), int(event->request_code),
               static_cast<unsigned long>(event->resourceid));
        return 0;
    }

    static int sErrors;
    Display *mDisplay;
    XErrorHandler mPrevious = nullptr;
};

int ErrorTrap::sErrors = 0;

// The one window of a window property (a 32-bit WINDOW value), or 0.
Window windowProperty(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    Window value = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data)
            == Success
        && type == XA_WINDOW && format == 32 && count == 1)
        value = Window(reinterpret_cast<unsigned long *>(data)[0]);
    if (data)
        XFree(data);
    return value;
}

// A running EWMH window manager names its check window on the root and on
// the check window itself (a stale root property after it ended does not
// count), and lists the hints it honours in _NET_SUPPORTED. The errors of a
// stale check window end here.
bool managerActivatesWindows(Display *display, Window root, Atom activeWindow, ErrorTrap &trap)
{
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Window manager = windowProperty(display, root, check);
    const bool running = manager != 0 && windowProperty(display, manager, check) == manager;
    if (trap.failed() || !running)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool listed = false;
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    if (XGetWindowProperty(display, root, supported, 0, 4096, False, XA_ATOM, &type, &format, &count, &after, &data)
            == Success
        && type == XA_ATOM && format == 32) {
        const auto *atoms = reinterpret_cast<unsigned long *>(data);
        for (unsigned long i = 0; i < count && !listed; ++i)
            listed = Atom(atoms[i]) == activeWindow;
    }
    if (data)
        XFree(data);
    return listed;
}

// The ancestor of the window that is a child of the root: what the stacking
// order of the screen holds.
Window topLevelOf(Display *display, Window window, Window root)
{
    for (int depth = 0; depth < 64; ++depth) {
        Window treeRoot = 0, parent = 0;
        Window *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &treeRoot, &parent, &children, &count))
            return window;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return window;
        window = parent;
    }
    return window;
}

} // namespace

bool X11WindowActivation::activate(quintptr windowId)
{
    if (windowId == 0 || windowId > kMaxWindowId)
        return false;
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        qDebug("BringWindowToTop: no X display");
        return false;
    }
    bool done = false;
    {
        ErrorTrap trap(display);
        const Window window = Window(windowId);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || trap.failed()) {
            qDebug("BringWindowToTop: no window 0x%lx", static_cast<unsigned long>(window));
        } else {
            const Window root = attributes.root;
            const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
            if (managerActivatesWindows(display, root, activeWindow, trap)) {
                XEvent event = {};
                event.xclient.type = ClientMessage;
                event.xclient.window = window;
                event.xclient.message_type = activeWindow;
                event.xclient.format = 32;
                event.xclient.data.l[0] = kSourcePager;
                event.xclient.data.l[1] = CurrentTime;
                event.xclient.data.l[2] = None;
                XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
            } else {
                XRaiseWindow(display, topLevelOf(display, window, root));
                if (attributes.map_state == IsViewable)
                    XSetInputFocus(display, window, RevertToParent, CurrentTime);
            }
            done = !trap.failed();
        }
    }
    XCloseDisplay(display);
    return done;
}

} // namespace platform
