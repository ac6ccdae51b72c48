#pragma once

#include "ui/view/SkvViewerFitType.h"

#include <QRect>
#include <QRegion>

class QImage;
class QPainter;

namespace SkvViewer {

// Where and how the view shows its image: 1:1 for FitToOrigin, otherwise
// scaled (bilinear, see ViewScaler) into the fit target with the aspect ratio
// kept, always from the view's top-left corner. Only the exposed area is
// painted, so the cost follows what changed, not the size of the screen.
// An image already at the display's size is copied 1:1.
class ViewPainter
{
public:
    static QRect displayRect(const QSize &imageSize, SkvViewerFitType type, const QSize &fitTarget);
    // The view area whose pixels show (or blend) the given image area.
    static QRegion viewRegion(const QRegion &imageRegion, const QSize &imageSize, const QRect &displayRect);
    static void paint(QPainter &painter, const QImage &image, const QRect &displayRect, const QRegion &exposed);
};

} // namespace SkvViewer
