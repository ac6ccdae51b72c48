#pragma once

#include <QImage>
#include <QPainter>

#include <cmath>

namespace enginetest {

// What rfbengine-xpainter shows on an X display: a smooth photo-like top
// (which Tight servers send as JPEG) over a flat, two-colour bottom band.
inline QImage xPainterScene(int width = 640, int height = 480)
{
    QImage image(width, height, QImage::Format_RGB32);
    const int photoHeight = height * 3 / 4;
    for (int y = 0; y < photoHeight; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double fx = x / 53.0, fy = y / 37.0;
            const int r = int(128 + 90 * std::sin(fx) * std::cos(fy * 0.8));
            const int g = int(120 + 80 * std::sin((fx + fy) * 0.5));
            const int b = int(128 + 100 * std::cos(fx * 0.3 - fy * 0.6));
            row[x] = qRgb(r, g, b);
        }
    }
    QPainter painter(&image);
    painter.fillRect(0, photoHeight, width, height - photoHeight, QColor(240, 240, 240));
    for (int x = 16; x + 80 < width; x += 112)
        painter.fillRect(x, photoHeight + 16, 80, 24, QColor(30, 90, 200));
    return image;
}

} // namespace enginetest
