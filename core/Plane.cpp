/*
 * Finds where a ray crosses a plane and derives the six outward-facing frustum planes from a
 * view-projection matrix.
 */
#include "core/Plane.h"

#include <cmath>

#include "core/Ray.h"

bool Plane::intersect(const Ray& ray, Vector3* point, float* t) const {
    float denom = a * ray.dir.x + b * ray.dir.y + c * ray.dir.z;
    if (std::fabs(denom) < 1e-5f)
        return false;
    // With dir of unit length this is a distance: the plane z = 5 (c = 1, d = -5) and a ray from
    // the origin along +z give 5. The negated range test below also rejects NaN.
    float at = (-d - (a * ray.start.x + b * ray.start.y + c * ray.start.z)) / denom;
    if (!(at > 0.0f && at < ray.length))
        return false;
    if (point)
        *point = ray.start + at * ray.dir;
    if (t)
        *t = at;
    return true;
}

void Frustum::fromMatrix(const Matrix& vp) {
    const float(*m)[4] = vp.m;
    // Column j is (m0j, m1j, m2j, m3j).
    auto combine = [m](int j, float sign) {
        // Negated so that inside is at most 0: x + w >= 0 on the left becomes -(x + w) <= 0.
        return Plane(-(m[0][3] + sign * m[0][j]), -(m[1][3] + sign * m[1][j]), -(m[2][3] + sign * m[2][j]),
                     -(m[3][3] + sign * m[3][j]));
    };
    planes[PLANE_LEFT] = combine(0, 1.0f);
    planes[PLANE_RIGHT] = combine(0, -1.0f);
    planes[PLANE_TOP] = combine(1, -1.0f);
    planes[PLANE_BOTTOM] = combine(1, 1.0f);
    // Clip depth starts at 0 rather than -w, so the near plane needs column 2 alone.
    planes[PLANE_NEAR] = Plane(-m[0][2], -m[1][2], -m[2][2], -m[3][2]);
    planes[PLANE_FAR] = combine(2, -1.0f);
}
