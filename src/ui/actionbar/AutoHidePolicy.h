#pragma once

#include <QPoint>
#include <QSize>

// Decides, on each auto-hide tick in full screen, whether the action bar
// slides out of sight or back. The pointer is taken in the window's own
// coordinates, so a window on any screen has its band at its own top edge.
struct AutoHidePolicy
{
    enum Action { Stay, SlideDown, SlideUp };

    struct Input
    {
        QPoint pointer;    // in window coordinates
        QSize windowSize;
        int barHeight = 0;
        bool slidUp = false;
        bool pinned = false;
        bool menuOpen = false;
        bool dragging = false;
    };

    // The band: the window's width, from its top edge down to the bar's
    // height.
    static bool inTopBand(const QPoint &pointer, const QSize &windowSize, int barHeight);
    static Action decide(const Input &input);
};
