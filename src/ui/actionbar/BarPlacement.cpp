#include "BarPlacement.h"

BarPlacement::Snap BarPlacement::snap(int x, int leftX, int rightX, int centredX)
{
    if (x <= SnapDistance)
        return {Left, leftX};
    if (x >= rightX - SnapDistance)
        return {Right, rightX};
    if (x >= centredX - SnapDistance && x <= centredX + SnapDistance)
        return {Centered, centredX};
    return {Free, x};
}
