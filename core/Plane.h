// Planes n.p + d = 0 with a unit normal, and the six planes of a view frustum.
#pragma once

#include <cmath>

#include "core/Matrix.h"
#include "core/Vector3.h"

struct Ray;

struct Plane {
    float a, b, c, d;

    Plane() : a(1.0f), b(0.0f), c(0.0f), d(0.0f) {}
    // Divided by the length of (a, b, c); a zero normal is the caller's fault.
    Plane(float a, float b, float c, float d) {
        float len = std::sqrt(a * a + b * b + c * c);
        this->a = a / len;
        this->b = b / len;
        this->c = c / len;
        this->d = d / len;
    }

    Vector3 normal() const { return Vector3(a, b, c); }

    // For a triangle clockwise as seen by the viewer (Direct3D's front face)
    // the normal points toward the viewer.
    void fromPoints(const Vector3& p0, const Vector3& p1, const Vector3& p2) {
        Vector3 n = cross(p1 - p0, p2 - p0);
        n.normalize();
        a = n.x;
        b = n.y;
        c = n.z;
        d = -(n.x * p0.x + n.y * p0.y + n.z * p0.z);
    }

    void fromPointNormal(const Vector3& point, const Vector3& normal) {
        Vector3 n = normal;
        n.normalize();
        a = n.x;
        b = n.y;
        c = n.z;
        d = -(point.x * n.x + point.y * n.y + point.z * n.z);
    }

    // Signed: positive on the normal's side.
    float distance(const Vector3& p) const { return a * p.x + b * p.y + c * p.z + d; }

    // A ray going this way meets the front face.
    bool isFacing(const Vector3& direction) const {
        return a * direction.x + b * direction.y + c * direction.z <= 0.0f;
    }

    // Crossing strictly between the ray's start and end (0 < t < length);
    // point and t may be null.
    bool intersect(const Ray& ray, Vector3* point, float* t) const;
};

struct Frustum {
    enum { PLANE_LEFT, PLANE_RIGHT, PLANE_TOP, PLANE_BOTTOM, PLANE_NEAR, PLANE_FAR, PLANE_COUNT };

    // Normals point out: a point is inside when its distance to every plane
    // is at most 0.
    Plane planes[PLANE_COUNT];

    void fromMatrix(const Matrix& viewProjection);

    bool contains(const Vector3& p) const {
        for (const Plane& plane : planes)
            if (plane.distance(p) > 0.0f)
                return false;
        return true;
    }
};
