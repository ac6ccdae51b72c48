// Another program on the X display, for the bring-to-top tests (plain Xlib).
//
//   platform-x11peer windows   maps two overlapping windows, prints
//                              "windows <lower> <upper>" (decimal ids)
//   platform-x11peer wm        plays an EWMH window manager: announces
//                              _NET_ACTIVE_WINDOW, maps what asks to be
//                              mapped, refuses every other client's restacking
//                              and raises a window only on _NET_ACTIVE_WINDOW,
//                              printing "activate <id> source <n>"; prints
//                              "ready" once it manages the screen
//
// Both run until their standard input closes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

// Counts X errors seen so far; runWindowManager reads it to tell whether claiming the root window
// failed.
int gErrors = 0;
int onError(Display *, XErrorEvent *)
{
    ++gErrors;
    // Returning instead of using Xlib's default handler keeps the program running after an X
    // error.
    return 0;
}

bool stdinOpen()
{
    // A zero timeout makes this a non-blocking check: with nothing readable, input is still open;
    // otherwise a read of 0 (end of file) or an error means it closed, and any text read is
    // discarded.
    pollfd p = {STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0)
        return true;
    char buffer[64];
    return read(STDIN_FILENO, buffer, sizeof buffer) > 0;
}

// Waits for X events or for standard input to close; false when it closed.
bool waitForEvents(Display *display)
{
    // XPending also flushes queued requests, so mapping and property changes reach the server
    // while the loop waits; each round waits at most a second on the X connection and standard
    // input together.
    while (XPending(display) == 0) {
        pollfd p[2] = {{ConnectionNumber(display), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        poll(p, 2, 1000);
        if ((p[1].revents & (POLLIN | POLLHUP)) && !stdinOpen())
            return false;
    }
    return true;
}

int runWindows(Display *display)
{
    const Window root = DefaultRootWindow(display);
    const int screen = DefaultScreen(display);
    Window windows[2];
    for (int i = 0; i < 2; ++i) {
        // Two 320 by 240 windows at (40,40) and (120,100) overlap, and the second is mapped after
        // the first, so it starts on top.
        windows[i] = XCreateSimpleWindow(display, root, 40 + 80 * i, 40 + 60 * i, 320, 240, 0, BlackPixel(display, screen),
                                         i == 0 ? 0xC03030 : 0x3030C0);
        XStoreName(display, windows[i], i == 0 ? "peer lower" : "peer upper");
        // StructureNotifyMask delivers MapNotify, which tells when each window is really mapped,
        // also when a window manager maps it for them.
        XSelectInput(display, windows[i], StructureNotifyMask);
        XMapWindow(display, windows[i]);
    }
    int mapped = 0;
    // The ids are printed only after both windows are mapped, so the test can read the stack as
    // soon as it sees them; input closing first ends with 1.
    while (mapped < 2) {
        if (!waitForEvents(display))
            return 1;
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            ++mapped;
    }
    std::printf("windows %lu %lu\n", windows[0], windows[1]);
    std::fflush(stdout);
    // Events are only drained here, keeping the connection and its windows alive until input
    // closes.
    while (waitForEvents(display)) {
        XEvent event;
        XNextEvent(display, &event);
    }
    return 0;
}

int runWindowManager(Display *display)
{
    const Window root = DefaultRootWindow(display);
    XSetErrorHandler(onError);
    // Only one client may select SubstructureRedirectMask on the root, so with another manager
    // present this raises an error; XSync makes that error arrive before gErrors is checked.
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (gErrors) {
        std::fprintf(stderr, "another window manager runs\n");
        return 1;
    }
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
    const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    // The check window points to itself and the root points to it, which is how
    // _NET_SUPPORTING_WM_CHECK marks a live manager; _NET_SUPPORTED then lists the two atoms
    // handled.
    const Window checkWindow = XCreateSimpleWindow(display, root, -10, -10, 1, 1, 0, 0, 0);
    XChangeProperty(display, checkWindow, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&checkWindow), 1);
    XChangeProperty(display, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(&checkWindow), 1);
    const Atom hints[] = {check, activeWindow};
    XChangeProperty(display, root, supported, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(hints),
                    2);
    // The properties are on the server before "ready" is printed, so the test finds the manager in
    // place once it reads that line.
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    while (waitForEvents(display)) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapRequest) {
            XMapWindow(display, event.xmaprequest.window);
        } else if (event.type == ConfigureRequest) {
            // Size and place as asked; the stacking order is the manager's.
            const XConfigureRequestEvent &request = event.xconfigurerequest;
            XWindowChanges changes = {};
            changes.x = request.x;
            changes.y = request.y;
            changes.width = request.width;
            changes.height = request.height;
            changes.border_width = request.border_width;
            // Masking value_mask drops any sibling or stack-mode part of the request, so clients
            // cannot restack themselves, and only the fields the client asked to change are
            // applied.
            XConfigureWindow(display, request.window, request.value_mask & (CWX | CWY | CWWidth | CWHeight | CWBorderWidth),
                             &changes);
        } else if (event.type == ClientMessage && event.xclient.message_type == activeWindow) {
            // data.l[0] carries the source the requester gave; the test expects 2.
            std::printf("activate %lu source %ld\n", event.xclient.window, event.xclient.data.l[0]);
            std::fflush(stdout);
            XRaiseWindow(display, event.xclient.window);
        }
        // Each event's effect is done on the server before the next wait.
        XSync(display, False);
    }
    // Removing the announcement when input closes keeps the root from pointing at a manager that
    // no longer runs.
    XDeleteProperty(display, root, check);
    XDeleteProperty(display, root, supported);
    XDestroyWindow(display, checkWindow);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Exits 2 on bad usage and 1 when no display is reachable; XOpenDisplay with null uses the
    // DISPLAY environment variable.
    if (argc != 2 || (std::strcmp(argv[1], "windows") != 0 && std::strcmp(argv[1], "wm") != 0)) {
        std::fprintf(stderr, "usage: platform-x11peer windows|wm\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    const int result = std::strcmp(argv[1], "wm") == 0 ? runWindowManager(display) : runWindows(display);
    XCloseDisplay(display);
    return result;
}
