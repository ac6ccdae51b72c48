#pragma once

#include <QtGlobal>

// One remote display as listed by DisplaysResult; index is its 1-based position.
struct RfbDisplayInfo
{
    quint16 index = 0;
    quint16 x = 0;
    quint16 y = 0;
    quint16 width = 0;
    quint16 height = 0;

    bool operator==(const RfbDisplayInfo &o) const
    {
        return index == o.index && x == o.x && y == o.y && width == o.width && height == o.height;
    }
};
