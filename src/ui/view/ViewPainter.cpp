/*
 * Places, maps and paints the view's image: displayRect puts it at the view's origin, at its own
 * size for FitToOrigin or else at the largest size that keeps its aspect ratio inside the fit
 * target; viewRegion turns changed image areas into view areas to repaint; paint draws only the
 * exposed part, copying 1:1 or scaling through ViewScaler.
 */
#include "ui/view/ViewPainter.h"

#include "ui/view/ViewScaler.h"

#include <QImage>
#include <QPainter>

namespace SkvViewer {

QRect ViewPainter::displayRect(const QSize &imageSize, SkvViewerFitType type, const QSize &fitTarget)
{
    if (imageSize.isEmpty())
        return QRect();
    if (type == FitToOrigin)
        return QRect(QPoint(0, 0), imageSize);
    // Example: a 1920x1080 image fit into a 960x800 target gives 960x540; negative target
    // dimensions are clamped to zero first.
    return QRect(QPoint(0, 0), imageSize.scaled(fitTarget.expandedTo(QSize(0, 0)), Qt::KeepAspectRatio));
}

QRegion ViewPainter::viewRegion(const QRegion &imageRegion, const QSize &imageSize, const QRect &displayRect)
{
    if (imageSize.isEmpty() || displayRect.isEmpty())
        return QRegion();
    if (displayRect.size() == imageSize)
        return imageRegion.translated(displayRect.topLeft());
    // When scaled, a changed image pixel also reaches the neighbouring shown pixels that blend it,
    // so the region is wider than a plain rescale of the image area.
    return ViewScaler::shownRegion(imageRegion, imageSize, displayRect.size()).translated(displayRect.topLeft());
}

void ViewPainter::paint(QPainter &painter, const QImage &image, const QRect &displayRect, const QRegion &exposed)
{
    if (image.isNull() || displayRect.isEmpty())
        return;
    const QRegion area = exposed.intersected(displayRect);
    if (area.isEmpty())
        return;
    if (displayRect.size() == image.size()) {
        // 1:1: plain copies of the exposed rectangles.
        for (const QRect &r : area)
            painter.drawImage(r.topLeft(), image, r.translated(-displayRect.topLeft()));
        return;
    }
    // Scaled: the exposed rows scaled whole, so each pixel comes out the same
    // whichever area is painted, then the exposed area copied.
    const QRect bounds = area.boundingRect().translated(-displayRect.topLeft());
    QImage shown(displayRect.size(), QImage::Format_RGB32);
    if (shown.isNull())
        return;
    ViewScaler::scale(image, displayRect.size(), bounds.top(), bounds.bottom(), shown);
    for (const QRect &r : area)
        painter.drawImage(r.topLeft(), shown, r.translated(-displayRect.topLeft()));
}

} // namespace SkvViewer
