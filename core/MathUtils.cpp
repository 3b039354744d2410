/*
 * Three independent, stateless helpers: a triangle test free of divisions, a ground-plane angle
 * and a bounded float-to-int conversion.
 */
#include "core/MathUtils.h"

#include <climits>
#include <cmath>

bool isPointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c) {
    Vector3 e1 = b - a;
    Vector3 e2 = c - a;
    Vector3 v = p - a;
    float A = dot(e1, e1);
    float B = dot(e1, e2);
    float C = dot(e2, e2);
    float D = dot(v, e1);
    float E = dot(v, e2);
    // x and y are the weights of e1 and e2 times the determinant A * C - B * B, so their signs
    // suffice: perpendicular unit edges with both weights 0.25 give z = -0.5, inside.
    float x = D * C - E * B;
    float y = E * A - D * B;
    float z = x + y - (A * C - B * B);
    return std::signbit(z) && !std::signbit(x) && !std::signbit(y);
}

float getHeadingAngle(const Vector3& v) {
    Vector3 ground(v.x, 0.0f, v.z);
    float len = ground.length();
    if (len <= 0.01f)
        return 0.0f;
    ground.normalize();
    // Rounding can leave |z| a hair above 1; acos would give NaN.
    float angle = std::acos(clamp(-1.0f, 1.0f, -ground.z));
    // acos covers only 0 to pi, so the -x half is mirrored: (-1, 0, 0) gives -pi/2, then 3 pi/2.
    if (ground.x < 0.0f)
        angle = -angle;
    if (angle < 0.0f)
        angle += 6.2831855f;
    return angle;
}

int saturatingToInt(float v) {
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(v);
}
