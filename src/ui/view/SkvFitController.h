#pragma once

#include "ui/view/SkvViewerFitType.h"

#include <QSize>
#include <Qt>

namespace SkvViewer {

// What a fit operation needs from the window.
struct FitInput
{
    QSize remoteSize;       // the remote desktop (0 x 0 while not streaming)
    QSize areaSize;         // the scroll area's outer size, frame included
    int scrollBarExtent = 0; // the style's scroll-bar thickness
    bool streaming = false;
    QSize initialMaximumSize = QSize(16777215, 16777215); // the view's maximum as the form built it
};

// What a fit operation does to the view.
struct FitResult
{
    QSize target;      // the size the image is scaled into
    QSize minimumSize;
    QSize maximumSize; // the target while streaming, else the initial maximum

    bool operator==(const FitResult &o) const
    {
        return target == o.target && minimumSize == o.minimumSize && maximumSize == o.maximumSize;
    }
};

// The window's fit operations without the window: target sizes from the fit
// type, the remote size and the available area, and the scroll-bar policy.
class SkvFitController
{
public:
    static QSize target(SkvViewerFitType type, const QSize &remote, const QSize &area, int scrollBarExtent);
    static FitResult fit(SkvViewerFitType type, const FitInput &input);
    // Both scroll bars: always off while scaled, else as needed.
    static Qt::ScrollBarPolicy scrollBarPolicy(SkvViewerFitType type);
    // The view menu offers "Original" and "Scaled" only.
    static bool hasMenuEntry(SkvViewerFitType type);
};

} // namespace SkvViewer
