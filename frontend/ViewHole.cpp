/*
 * Turns the first region named "3dview" into whole back-buffer pixels: its corners are put in
 * order, rounded outwards, widened and clipped, and hole is written only when true is returned.
 */
#include "frontend/ViewHole.h"

#include <algorithm>
#include <cmath>

#include "frontend/Gui.h"

bool gameViewHole(const Gui& screen, int backWidth, int backHeight, int hole[4]) {
    for (const GuiRect& region : screen.regions) {
        if (region.name != "3dview")
            continue;
        const Rect& r = region.rect;
        // The min and max below would let a NaN pass as an edge of the whole buffer.
        if (!std::isfinite(r.x1) || !std::isfinite(r.y1) || !std::isfinite(r.x2) || !std::isfinite(r.y2))
            return false;
        const float margin = 2.0f;
        // Edges 10.4 and 200.2 give left 8 and right 203.
        const float left = std::max(0.0f, std::floor(std::min(r.x1, r.x2)) - margin);
        const float top = std::max(0.0f, std::floor(std::min(r.y1, r.y2)) - margin);
        const float right = std::min(static_cast<float>(backWidth), std::ceil(std::max(r.x1, r.x2)) + margin);
        const float bottom =
            std::min(static_cast<float>(backHeight), std::ceil(std::max(r.y1, r.y2)) + margin);
        if (!(left < right && top < bottom))
            return false;
        hole[0] = static_cast<int>(left);
        hole[1] = static_cast<int>(top);
        hole[2] = static_cast<int>(right);
        hole[3] = static_cast<int>(bottom);
        return true;
    }
    return false;
}
