#include "ui/view/SkvFitController.h"

namespace SkvViewer {

namespace {

double divisor(int value)
{
    return value > 0 ? double(value) : 1.0;
}

} // namespace

QSize SkvFitController::target(SkvViewerFitType type, const QSize &remote, const QSize &area, int scrollBarExtent)
{
    const int rw = remote.width(), rh = remote.height();
    int aw = area.width(), ah = area.height();
    switch (type) {
    case FitToOrigin:
        return remote;
    case Scale: {
        const double k = rw / divisor(rh);
        const double a = aw / divisor(ah);
        if (a > k)
            return QSize(int(ah * k), ah);
        return QSize(aw, int(aw * double(rh) / divisor(rw)));
    }
    case FitToWidth: {
        const double r = rh / divisor(rw);
        if (ah < int(aw * r))
            aw -= scrollBarExtent; // a vertical scroll bar will be needed
        return QSize(aw, int(aw * r));
    }
    case FitToHeight: {
        const double r = rw / divisor(rh);
        if (aw < int(ah * r))
            ah -= scrollBarExtent; // a horizontal scroll bar will be needed
        return QSize(int(ah * r), ah);
    }
    }
    return remote;
}

FitResult SkvFitController::fit(SkvViewerFitType type, const FitInput &input)
{
    FitResult result;
    // A tiny area less a scroll bar must not give the widget a negative size.
    result.target = target(type, input.remoteSize, input.areaSize, input.scrollBarExtent).expandedTo(QSize(0, 0));
    result.minimumSize = result.target;
    result.maximumSize = input.streaming ? result.target : input.initialMaximumSize;
    return result;
}

Qt::ScrollBarPolicy SkvFitController::scrollBarPolicy(SkvViewerFitType type)
{
    return type == Scale ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded;
}

bool SkvFitController::hasMenuEntry(SkvViewerFitType type)
{
    return type == FitToOrigin || type == Scale;
}

} // namespace SkvViewer
