#pragma once

#include "ui/view/SkvViewerFitType.h"

#include <QRect>
#include <QRegion>

class QImage;
class QPainter;

namespace SkvViewer {

// Where and how the view shows its image: 1:1 for FitToOrigin, otherwise
// scaled (bilinear) into the fit target with the aspect ratio kept, always
// from the view's top-left corner. Only the exposed area is painted, so the
// cost follows what changed, not the size of the screen.
class ViewPainter
{
public:
    static QRect displayRect(const QSize &imageSize, SkvViewerFitType type, const QSize &fitTarget);
    // The view area that shows the given image area, with a pixel's margin
    // for the smoothing of scaled images.
    static QRegion viewRegion(const QRegion &imageRegion, const QSize &imageSize, const QRect &displayRect);
    static void paint(QPainter &painter, const QImage &image, const QRect &displayRect, const QRegion &exposed);
};

} // namespace SkvViewer
