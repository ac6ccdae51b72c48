#pragma once

#include <QtGlobal>

// A parsed rectangle header. right and bottom are computed in 16 bits, as on
// the wire, so they wrap; bounds checks must use x + width in int instead.
struct RfbRect
{
    quint16 x = 0;
    quint16 y = 0;
    quint16 right = 0;
    quint16 bottom = 0;
    quint16 width = 0;
    quint16 height = 0;

    static RfbRect fromGeometry(quint16 x, quint16 y, quint16 width, quint16 height)
    {
        RfbRect r;
        r.x = x;
        r.y = y;
        r.width = width;
        r.height = height;
        r.right = quint16(x + width);
        r.bottom = quint16(y + height);
        return r;
    }

    bool isEmpty() const { return width == 0 || height == 0; }

    // True when the whole rectangle lies inside a w x h framebuffer (no 16-bit wrap).
    bool fitsIn(int w, int h) const { return int(x) + int(width) <= w && int(y) + int(height) <= h; }

    bool operator==(const RfbRect &o) const
    {
        return x == o.x && y == o.y && right == o.right && bottom == o.bottom && width == o.width && height == o.height;
    }
};
