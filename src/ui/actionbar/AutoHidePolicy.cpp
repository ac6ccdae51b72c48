/*
 * Chooses the bar's move from one snapshot of pointer, sizes and flags, and keeps no state between
 * calls.
 */
#include "AutoHidePolicy.h"

bool AutoHidePolicy::inTopBand(const QPoint &pointer, const QSize &windowSize, int barHeight)
{
    // The bottom edge is inclusive: with barHeight 40, y from 0 to 40 counts as inside the band.
    return pointer.x() >= 0 && pointer.x() < windowSize.width() && pointer.y() >= 0 && pointer.y() <= barHeight;
}

AutoHidePolicy::Action AutoHidePolicy::decide(const Input &input)
{
    if (inTopBand(input.pointer, input.windowSize, input.barHeight))
        return input.slidUp ? SlideDown : Stay;
    if (input.pinned || input.menuOpen || input.dragging || input.slidUp)
        return Stay;
    return SlideUp;
}
