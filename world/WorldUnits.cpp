/*
 * Holds the level scale and converts between world positions, headings and tile-local steps, and
 * writes quad indices.
 */
#include "world/WorldUnits.h"

#include <cmath>

#include "core/MathUtils.h"

// Static initialisation on purpose: the products are computed in float from
// the one literal, which gives exactly 1125, 46.875, 62.5 and 7.75.
const float TILE_SIZE = 375.0f;
const float CEILING_HEIGHT = TILE_SIZE * 3.0f;
const float FINE_XZ_STEP = TILE_SIZE * 0.125f;
const float FLOOR_HEIGHT_STEP = (TILE_SIZE + TILE_SIZE) * 0.083333336f;
// Multiplied in double and rounded once to float; the product, about 7.7500001, lands on 7.75.
const float FINE_Y_STEP = static_cast<float>(TILE_SIZE * 0.020666666997333338);

namespace WorldUnits {

float wallVOf(const Vector3& p) {
    return wallV(p.y);
}

int headingFromDirection(const Vector3& d) {
    Vector3 f(d.x, 0.0f, d.z);
    // A nearly zero vector is left as it is, since normalizing would divide by almost nothing.
    if (f.length() > 1e-5f)
        f.normalize();
    float a = getHeadingAngle(f);
    // Counts whole 45-degree steps, then rounds up past half a step. An angle of 1.3 gives step 1
    // with 0.51 over, so 2; the return line reverses the turn and adds half a circle: (6 + 4) % 8
    // = 2.
    int k = static_cast<int>(a * 1.2732395f);
    float r = a - static_cast<float>(k) * 0.7853982f;
    if (r > 0.39269909f)
        k = (k + 1) % 8;
    return (((8 - k) % 8) + 4) % 8;
}

void directionFromHeading(Vector3* out, int heading) {
    // Heading 2 gives angle 2 pi, thus +x; heading 0 gives pi / 2, thus +z.
    int h = heading - 2;
    if (h < 0)
        h += 8;
    float a = 6.2831855f - static_cast<float>(h) * 0.7853982f;
    *out = Vector3(std::cos(a), 0.0f, std::sin(a));
}

// Far-off points would overflow the 16-bit result; they saturate instead of
// being converted out of range.
static float truncate16(float v) {
    // Negated so NaN enters here as well and becomes 0.
    if (!(v > -32768.0f))
        return v != v ? 0.0f : -32768.0f;
    if (v > 32767.0f)
        return 32767.0f;
    return static_cast<float>(static_cast<i16>(v));
}

void worldToTileLocal(Vector3* out, const Vector3& p, int tileX, int tileY) {
    const float inv = 1.0f / FINE_XZ_STEP;
    // For x = 800 in tile 2, (800 - 750) / 46.875 is about 1.07, stored as 1.
    out->x = truncate16((p.x - static_cast<float>(tileX) * TILE_SIZE) * inv);
    out->y = truncate16(p.y / FINE_Y_STEP);
    out->z = truncate16((p.z - static_cast<float>(tileY) * TILE_SIZE) * inv);
}

// Needs room for six more entries. Base 4 writes 4, 5, 7 and 4, 7, 6.
void addQuadIndices(u16* indices, int* count, int base) {
    u16* p = indices + *count;
    p[0] = static_cast<u16>(base);
    p[1] = static_cast<u16>(base + 1);
    p[2] = static_cast<u16>(base + 3);
    p[3] = static_cast<u16>(base);
    p[4] = static_cast<u16>(base + 3);
    p[5] = static_cast<u16>(base + 2);
    *count += 6;
}

} // namespace WorldUnits
