#include "ui/view/ViewPainter.h"

#include <QImage>
#include <QPainter>

#include <cmath>

namespace SkvViewer {

QRect ViewPainter::displayRect(const QSize &imageSize, SkvViewerFitType type, const QSize &fitTarget)
{
    if (imageSize.isEmpty())
        return QRect();
    if (type == FitToOrigin)
        return QRect(QPoint(0, 0), imageSize);
    return QRect(QPoint(0, 0), imageSize.scaled(fitTarget.expandedTo(QSize(0, 0)), Qt::KeepAspectRatio));
}

QRegion ViewPainter::viewRegion(const QRegion &imageRegion, const QSize &imageSize, const QRect &displayRect)
{
    if (imageSize.isEmpty() || displayRect.isEmpty())
        return QRegion();
    if (displayRect.size() == imageSize)
        return imageRegion.translated(displayRect.topLeft());
    const double sx = double(displayRect.width()) / imageSize.width();
    const double sy = double(displayRect.height()) / imageSize.height();
    QRegion region;
    for (const QRect &r : imageRegion) {
        const int left = int(std::floor(r.left() * sx)) - 1;
        const int top = int(std::floor(r.top() * sy)) - 1;
        const int right = int(std::ceil((r.right() + 1) * sx)) + 1;
        const int bottom = int(std::ceil((r.bottom() + 1) * sy)) + 1;
        region += QRect(QPoint(left, top), QPoint(right - 1, bottom - 1))
                      .translated(displayRect.topLeft())
                      .intersected(displayRect);
    }
    return region;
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
    // Scaled: the whole image's transform, clipped to the exposed area, so a
    // pixel looks the same whichever update painted it.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setClipRegion(area, Qt::IntersectClip);
    painter.drawImage(displayRect, image);
    painter.restore();
}

} // namespace SkvViewer
