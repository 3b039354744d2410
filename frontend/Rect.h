// A rectangle in back-buffer pixels: screen elements and the mouse-walk
// zones of the 3-D view.
#pragma once

struct Rect {
    float x1 = 0.0f; // left
    float y1 = 0.0f; // top
    float x2 = 0.0f; // right
    float y2 = 0.0f; // bottom

    // All four edges belong to the rectangle.
    bool contains(float x, float y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
};
