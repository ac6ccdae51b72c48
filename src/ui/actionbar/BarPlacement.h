#pragma once

// Where the action bar sits on the window's top edge.
enum PlacementMode { Free = 0, Left = 1, Right = 2, Centered = 3 };

// The placement arithmetic of the action bar, without widgets.
struct BarPlacement
{
    // A bar dropped within this many pixels of a place sticks there.
    static constexpr int SnapDistance = 20;

    static int rightX(int windowWidth, int barWidth) { return windowWidth - barWidth; }
    // Each half is truncated on its own (1025 and 272 give 512 - 136).
    static int centredX(int windowWidth, int barWidth) { return windowWidth / 2 - barWidth / 2; }

    struct Snap
    {
        PlacementMode mode;
        int x;
    };
    // The first rule that holds: near the left edge, near the right place,
    // near the centred place; otherwise the bar stays free where it is.
    static Snap snap(int x, int leftX, int rightX, int centredX);
};
