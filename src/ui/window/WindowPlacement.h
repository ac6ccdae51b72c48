#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the window goes when the first picture of a session arrives: sized
// to the remote desktop when that fits on the window's screen, else scaled
// down with the desktop's aspect, and centred in the screen's available
// area. Plain arithmetic on the sizes the window reads, so tests can drive
// it with any screen.
class WindowPlacement
{
public:
    // The fit types the placement chooses (the view's FitToOrigin and Scale).
    static constexpr int kFitToOrigin = 2;
    static constexpr int kScale = 3;

    struct Window
    {
        QSize frame;         // frame geometry's size
        QSize geometry;      // client geometry's size
        int statusBarHeight = 0;
        bool maximizedOrFullScreen = false;
    };

    // What the window can show: the available area less the frame, the
    // status bar given back, never below 1 x 1.
    struct Area
    {
        QRect available;     // the screen's available geometry
        QSize margin;        // frame and status bar around the remote picture
        QSize size;          // available.size() - margin, at least 1 x 1
    };

    // A picture that fits is centred; a scaled one that is relatively
    // taller than the area goes to its top, a wider one to its left edge,
    // each centred along the other axis.
    enum Alignment { Centred, Top, Left };

    struct Plan
    {
        bool apply = false;  // false: nothing to do (a remote side of 0)
        int fitType = kFitToOrigin;
        bool resize = false; // false while maximized or full screen
        QSize clientSize;    // the size to resize the window to
        Alignment alignment = Centred;
    };

    static Area availableArea(const QRect &available, const Window &window);

    // The largest size with the target's aspect that fits in `bound`; a zero
    // or negative divisor counts as 1, and the result is at least 1 x 1.
    static QSize fitSizeKeepingAspect(const QSize &bound, const QSize &target);

    static Plan plan(const QSize &remote, const Area &area, const Window &window);

    // Top-left of a frame of `frameSize` (read after resizing, so the real
    // frame counts) placed as `alignment` says and kept inside the available
    // area; a frame larger than the area starts at the area's edge.
    static QPoint position(const QRect &available, const QSize &frameSize, Alignment alignment);
};
