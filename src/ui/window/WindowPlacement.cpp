/*
 * Computes where and how large the viewer window goes for a remote picture. availableArea measures
 * how much of the screen the picture can have once the frame is taken off. plan then chooses the
 * fit type and the client size to resize to. position places the frame, given the frame size read
 * after that resize. The helpers guard against division by zero and sides below one pixel.
 */
#include "WindowPlacement.h"

#include <algorithm>

namespace {

double ratio(int numerator, int denominator)
{
    // A divisor of zero or less counts as 1, so ratio(5, 0) is 5.0.
    return double(numerator) / (denominator > 0 ? double(denominator) : 1.0);
}

QSize atLeastOne(const QSize &size)
{
    // A margin larger than the screen still leaves a 1 by 1 area.
    return QSize(std::max(1, size.width()), std::max(1, size.height()));
}

int clampedStart(int start, int areaStart, int areaLength, int length)
{
    // Area at 0, 100 wide, length 80, start 50: min(50, 20) = 20, so the span ends at the edge; a
    // length of 150 gives min(50, -50), and the max returns 0.
    return std::max(areaStart, std::min(start, areaStart + areaLength - length));
}

} // namespace

WindowPlacement::Area WindowPlacement::availableArea(const QRect &available, const Window &window)
{
    Area area;
    area.available = available;
    // The frame's extra size with the status bar counted in: frame 1040x880 around geometry
    // 1024x839 with a 20-pixel bar gives (16, 61).
    area.margin = QSize(window.frame.width() - window.geometry.width(),
                        window.frame.height() - (window.geometry.height() - window.statusBarHeight));
    area.size = atLeastOne(available.size() - area.margin);
    return area;
}

QSize WindowPlacement::fitSizeKeepingAspect(const QSize &bound, const QSize &target)
{
    const double widthPerHeight = ratio(target.width(), target.height());
    const double heightPerWidth = ratio(target.height(), target.width());
    QSize result = bound;
    // A bound relatively wider than the target keeps its height: bound 1000x500, target 1920x1080,
    // 2.0 > 1.78, width int(500 * 1.778) = 888, giving 888x500.
    if (ratio(bound.width(), bound.height()) > widthPerHeight)
        result.setWidth(int(bound.height() * widthPerHeight));
    else
        result.setHeight(int(bound.width() * heightPerWidth));
    return atLeastOne(result);
}

WindowPlacement::Plan WindowPlacement::plan(const QSize &remote, const Area &area, const Window &window)
{
    Plan plan;
    const int w = remote.width();
    const int h = remote.height();
    // A side of zero or less leaves apply false and nothing else set.
    if (w <= 0 || h <= 0)
        return plan;
    plan.apply = true;
    const bool fits = h <= area.size.height() && w <= area.size.width();
    // A maximized or full-screen window keeps its size; only the fit type is chosen.
    if (window.maximizedOrFullScreen) {
        plan.fitType = fits ? kFitToOrigin : kScale;
        return plan;
    }
    // Taken off the planned frame at the end so clientSize is in client terms.
    const QSize frameExtra = window.frame - window.geometry;
    plan.resize = true;
    QSize frame;
    if (fits) {
        frame = remote + area.margin;
        plan.fitType = kFitToOrigin;
        plan.alignment = Centred;
    } else {
        frame = fitSizeKeepingAspect(area.size, remote) + area.margin;
        plan.fitType = kScale;
        // A frame whose height-to-width exceeds the screen area's goes to the top, otherwise to
        // the left.
        plan.alignment = ratio(frame.height(), frame.width()) > ratio(area.available.height(), area.available.width())
                             ? Top
                             : Left;
    }
    plan.clientSize = atLeastOne(frame - frameExtra);
    return plan;
}

QPoint WindowPlacement::position(const QRect &available, const QSize &frameSize, Alignment alignment)
{
    // Starts centred on both axes; Top or Left then pins one axis, and clampedStart keeps the
    // frame inside the area.
    int x = available.left() + (available.width() - frameSize.width()) / 2;
    int y = available.top() + (available.height() - frameSize.height()) / 2;
    if (alignment == Top)
        y = available.top();
    else if (alignment == Left)
        x = available.left();
    return QPoint(clampedStart(x, available.left(), available.width(), frameSize.width()),
                  clampedStart(y, available.top(), available.height(), frameSize.height()));
}
