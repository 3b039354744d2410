/*
 * Tests a segment against triangles and keeps the nearest hit across calls. An object is tested by
 * moving the ray with toObjectSpace, intersecting its mesh, then calling fromObjectSpace. The hit
 * state carries through, its distance measured anew in each space, so that hits on differently
 * scaled objects stay comparable. clearHit starts a new search.
 */
#include "core/Ray.h"

#include <cstring>

#include "core/MathUtils.h"
#include "core/Plane.h"

Ray::Ray() : start(0.0f, 0.0f, 0.0f), end(1.0f, 0.0f, 0.0f) {
    update();
    clearHit();
}

void Ray::update() {
    Vector3 delta = end - start;
    length = delta.length();
    // Dividing by the length makes t along dir a distance, which is what hitDistance and the range
    // test against length expect.
    dir = delta * (1.0f / length);
    invDir = Vector3(1.0f / dir.x, 1.0f / dir.y, 1.0f / dir.z);
    signX = invDir.x < 0.0f ? 1 : 0;
    signY = invDir.y < 0.0f ? 1 : 0;
    signZ = invDir.z < 0.0f ? 1 : 0;
}

void Ray::transform(const Matrix& m) {
    start = m.transformPoint(start);
    end = m.transformPoint(end);
    update();
}

void Ray::clearHit() {
    // This option is reset along with the hit, so a caller that wants it must set it after
    // clearHit.
    stopAtFirstHit = false;
    hasHit = false;
    hitDistance = 0.0f;
    hitPoint = Vector3(0.0f, 0.0f, 0.0f);
    hitTriangle[0] = Vector3(0.0f, 0.0f, 0.0f);
}

bool Ray::intersectTriangle(const Vector3& a, const Vector3& b, const Vector3& c, bool twoSided) {
    Plane plane;
    plane.fromPoints(a, b, c);
    if (!twoSided && !plane.isFacing(dir))
        return false;
    Vector3 point;
    float t;
    if (!plane.intersect(*this, &point, &t))
        return false;
    if (!isPointInTriangle(point, a, b, c))
        return false;
    // hasHit is checked first because hitDistance is 0, not some far value, before the first hit.
    if (hasHit && !(t <= hitDistance))
        return false;
    hitDistance = t;
    hitPoint = point;
    hasHit = true;
    hitTriangle[0] = a;
    hitTriangle[1] = b;
    hitTriangle[2] = c;
    return true;
}

bool Ray::intersectStrided(const u8* vertices, u32 stride, const u16* indices, u16 triangleCount,
                           bool twoSided) {
    auto position = [vertices, stride](u16 index) {
        Vector3 p;
        // Copying the bytes needs no alignment of the vertex data; index 2 with stride 32 reads at
        // byte 64.
        std::memcpy(&p, vertices + size_t(index) * stride, sizeof(Vector3));
        return p;
    };
    bool any = false;
    for (u32 i = 0; i < triangleCount; ++i) {
        if (intersectTriangle(position(indices[3 * i]), position(indices[3 * i + 1]),
                              position(indices[3 * i + 2]), twoSided))
            any = true;
        // A hit from an earlier call counts too: the loop then ends after one triangle.
        if (hasHit && stopAtFirstHit)
            break;
    }
    return any;
}

void Ray::copyGeometry(const Ray& from) {
    start = from.start;
    end = from.end;
    length = from.length;
    dir = from.dir;
    invDir = from.invDir;
    signX = from.signX;
    signY = from.signY;
    signZ = from.signZ;
}

void Ray::toObjectSpace(const Matrix& inverseWorld, Ray* saved) {
    if (saved)
        saved->copyGeometry(*this);
    Vector3 point;
    // Must be taken before transform replaces start and dir: under an inverse scale of 0.5, a hit
    // 10 away becomes 5 away.
    if (hasHit)
        point = inverseWorld.transformPoint(start + hitDistance * dir);
    transform(inverseWorld);
    if (hasHit)
        hitDistance = (point - start).length();
}

void Ray::fromObjectSpace(const Matrix& world, const Ray* saved) {
    Vector3 point;
    if (hasHit)
        point = world.transformPoint(start + hitDistance * dir);
    // The saved copy brings back the exact world geometry, without the rounding of a transform
    // there and back.
    if (saved)
        copyGeometry(*saved);
    else
        transform(world);
    if (hasHit)
        hitDistance = (point - start).length();
}
