/*
 * Checks the vector, matrix, plane, frustum, box and ray code against values worked out by hand,
 * mostly in tables of cases with a small tolerance. The cases fix the conventions the rest depends
 * on: points are row vectors, so a product of matrices applies its left factor first; front faces
 * are clockwise as seen by the viewer; and a frustum's planes point outward. A ray's direction,
 * length and signs derive from its two ends by update(), so that call has to follow a change of
 * either end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Math.h"

namespace {

void expectNear(const Vector3& a, const Vector3& b, float tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

void expectIdentity(const Matrix& m, float tol) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], i == j ? 1.0f : 0.0f, tol) << "m" << i << j;
}

TEST(Vector3, NormalizeAndSetLength) {
    struct Case {
        // The vectors of length 0 and 1e-6 must come back as they went in, being too short to
        // divide by their length. The others end with length 1, so (3, 4, 0) is divided by 5.
        Vector3 in, expected;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-6f, 0, 0}, {1e-6f, 0, 0}},
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, -2, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        Vector3 v = c.in;
        v.normalize();
        expectNear(v, c.expected, 1e-7f, c.in.toString().c_str());
    }
    Vector3 v(0, 3, 4);
    v.setLength(10);
    expectNear(v, Vector3(0, 6, 8), 1e-5f, "setLength");
    Vector3 zero;
    zero.setLength(5);
    EXPECT_EQ(zero, Vector3(0, 0, 0));
}

TEST(Vector3, ToStringUsesFourDecimals) {
    EXPECT_EQ(Vector3(1, -2.5f, 0.12345f).toString(), "(1.0000, -2.5000, 0.1235)");
    EXPECT_EQ(Color(255, 0, 12.5f, 128).toString(), "(255.0000, 0.0000, 12.5000, 128.0000)");
}

TEST(Color, PackingTruncatesAndSaturates) {
    // The packed value holds alpha in the top byte, then red, green and blue, so (1, 2, 3, 4)
    // gives 0x04010203. Fractions are cut off, 200.5 becoming 0xC8, and NaN gives 0.
    struct Case {
        Color c;
        u32 packed;
    } cases[] = {
        {Color(255.9f, 0, 0, 255), 0xFFFF0000u},
        {Color(1, 2, 3, 4), 0x04010203u},
        {Color(127.9f, 0.99f, 200.5f, 0), 0x007F00C8u},
        // Out of range saturates instead of wrapping (256 would give 0).
        {Color(300, -5, 256, 255), 0xFFFF00FFu},
        {Color(NAN, 1e30f, -1e30f, -1), 0x0000FF00u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.c.toPacked(), c.packed) << c.c.toString();

    Color back;
    back.fromPacked(0x80FF1002u);
    EXPECT_EQ(back, Color(255, 16, 2, 128));
}

TEST(Matrix, RotationsFollowRowVectorConvention) {
    struct Case {
        Matrix m;
        Vector3 in, out;
    } cases[] = {
        {Matrix().makeRotationY(PI / 2), {1, 0, 0}, {0, 0, -1}},
        {Matrix().makeRotationX(PI / 2), {0, 1, 0}, {0, 0, 1}},
        {Matrix().makeRotationZ(PI / 2), {1, 0, 0}, {0, 1, 0}},
        {Matrix().makeTranslation({1, 2, 3}), {1, 1, 1}, {2, 3, 4}},
        // X first, then Y: (0,1,0) -X-> (0,0,1) -Y-> (1,0,0).
        {Matrix().makeRotationXYZ(PI / 2, PI / 2, 0), {0, 1, 0}, {1, 0, 0}},
        // then Z: (1,0,0) -Z-> (0,1,0).
        {Matrix().makeRotationXYZ(PI / 2, PI / 2, PI / 2), {0, 1, 0}, {0, 1, 0}},
    };
    for (const Case& c : cases)
        expectNear(c.m.transformPoint(c.in), c.out, 1e-6f, c.in.toString().c_str());

    Matrix m;
    Matrix copy = m.makeRotationZ(0.3f);
    EXPECT_EQ(copy, m);
}

TEST(Matrix, InverseOfAffineMatrices) {
    Matrix rot;
    rot.makeRotationXYZ(0.3f, -1.1f, 2.0f);
    Matrix inv = rot.inverse();
    // The inverse of a pure rotation is its transpose, hence the swapped indices.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(inv.m[i][j], rot.m[j][i], 1e-6f);

    Matrix t;
    t.makeTranslation({4, -5, 6});
    Matrix ti = t.inverse();
    expectIdentity(ti * t, 0);
    EXPECT_EQ(ti.m[3][0], -4);
    EXPECT_EQ(ti.m[3][1], 5);
    EXPECT_EQ(ti.m[3][2], -6);

    for (int k = 0; k < 20; ++k) {
        Matrix s, r, tr;
        // The scale differs by axis and is never zero, so an inverse exists for all twenty
        // matrices: x runs from 0.5 to 2.4 and z from 1 to 20. Multiplying from both sides checks
        // that the inverse holds in either order.
        s.makeScaling({0.5f + k * 0.1f, 2.0f, 1.0f + k});
        r.makeRotationXYZ(k * 0.7f, k * -0.3f, k * 1.3f);
        tr.makeTranslation({k * 10.0f, -3.0f, k * -7.0f});
        Matrix world = s * r * tr;
        expectIdentity(world * world.inverse(), 1e-4f);
        expectIdentity(world.inverse() * world, 1e-4f);
    }

    // operator* into an operand.
    Matrix a;
    a.makeRotationY(0.5f);
    Matrix b = a;
    // The result goes into a matrix that is also both operands, so the product must not read
    // elements it has already replaced. Two turns by 0.5 must equal one by 1.0.
    a = a * a;
    Matrix twice;
    twice.makeRotationY(1.0f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(a.m[i][j], twice.m[i][j], 1e-6f);
    EXPECT_NE(a, b);
}

TEST(Matrix, PerspectiveMapsNearAndFarToZeroAndOne) {
    Matrix p;
    // A value that is neither 0 nor 1 is put in first, so the check below shows that
    // makePerspective writes this element rather than relying on what the matrix held.
    p.m[3][3] = 7;
    EXPECT_TRUE(Matrix::makePerspective(p, PI / 3, 0.75f, 2.0f, 500.0f));
    EXPECT_EQ(p.m[3][3], 0.0f);
    EXPECT_EQ(p.m[2][3], 1.0f);
    // Half of the field of view PI / 3 is PI / 6, so h = 1 / tan(30 degrees), about 1.732. The x
    // scale is that times the ratio 0.75, about 1.299.
    float h = 1.0f / std::tan(PI / 6);
    EXPECT_NEAR(p.m[1][1], h, 1e-5f);
    EXPECT_NEAR(p.m[0][0], 0.75f * h, 1e-5f);
    EXPECT_NEAR(p.transformPoint({0, 0, 2.0f}).z, 0.0f, 1e-6f);
    EXPECT_NEAR(p.transformPoint({0, 0, 500.0f}).z, 1.0f, 1e-6f);
    // Depth is not linear: at z = 100 it is already about 0.984. The elements checked above make w
    // equal to z, and transformPoint has to divide by it to get these values.
    EXPECT_NEAR(p.transformPoint({3, 0, 100.0f}).z, (500.0f / 498.0f) * (1 - 2.0f / 100), 1e-5f);
}

TEST(Matrix, OrientationFacesTarget) {
    Vector3 pos(10, 2, -4), target(13, 2, 0);
    Matrix m;
    m.makeOrientation(pos, target);
    // Local -z goes toward the target.
    Vector3 ahead = m.transformPoint({0, 0, -5});
    expectNear(ahead, target, 1e-5f, "local -z");
    expectNear(m.transformPoint({0, 0, 0}), pos, 0, "origin");
    expectNear(m.transformPoint({0, 1, 0}) - pos, Vector3(0, 1, 0), 1e-6f, "up");
    // r = u x f: local +x is the right-hand side as seen from the target.
    Vector3 right = m.transformPoint({1, 0, 0}) - pos;
    // Local +z is (-0.6, 0, -0.8), pointing away from the target, and (0, 1, 0) x (-0.6, 0, -0.8)
    // = (-0.8, 0, 0.6).
    expectNear(right, Vector3(-0.8f, 0, 0.6f), 1e-6f, "right");
}

TEST(Quaternion, FromEulerSingleAxes) {
    const float a = 0.8f;
    // A turn about one axis puts sin(a / 2) on that axis and cos(a / 2) in w; for 0.8 that is
    // about 0.389 and 0.921.
    struct Case {
        float a1, a2, a3;
        Quaternion q;
    } cases[] = {
        {a, 0, 0, {std::sin(a / 2), 0, 0, std::cos(a / 2)}},
        {0, a, 0, {0, std::sin(a / 2), 0, std::cos(a / 2)}},
        {0, 0, a, {0, 0, std::sin(a / 2), std::cos(a / 2)}},
        {0, 0, 0, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        Quaternion q;
        q.fromEuler(c.a1, c.a2, c.a3);
        EXPECT_NEAR(q.x, c.q.x, 1e-6f);
        EXPECT_NEAR(q.y, c.q.y, 1e-6f);
        EXPECT_NEAR(q.z, c.q.z, 1e-6f);
        EXPECT_NEAR(q.w, c.q.w, 1e-6f);
    }
    Quaternion q;
    q.fromEuler(0.3f, 0.5f, 0.7f);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
}

TEST(Plane, ConstructionAndDistance) {
    Plane def;
    EXPECT_EQ(def.a, 1);
    EXPECT_EQ(def.d, 0);
    // All four coefficients are divided by the normal's length 5, d included, so 10 becomes 2;
    // scaling the normal alone would move the plane.
    Plane p(0, 3, 4, 10);
    EXPECT_NEAR(p.b, 0.6f, 1e-7f);
    EXPECT_NEAR(p.c, 0.8f, 1e-7f);
    EXPECT_NEAR(p.d, 2.0f, 1e-7f);
    EXPECT_NEAR(p.distance({0, 0, 0}), 2.0f, 1e-6f);

    // Clockwise as seen from -z (the viewer looking along +z): normal toward -z.
    Plane tri;
    tri.fromPoints({0, 0, 5}, {0, 1, 5}, {1, 0, 5});
    expectNear(tri.normal(), Vector3(0, 0, -1), 0, "normal");
    EXPECT_EQ(tri.d, 5);
    // isFacing takes a viewing direction, not a position: the dot product of the normal (0, 0, -1)
    // with (0, 0, 1) is -1, against the view, so the plane faces the viewer.
    EXPECT_TRUE(tri.isFacing({0, 0, 1}));
    EXPECT_FALSE(tri.isFacing({0, 0, -1}));
    EXPECT_TRUE(tri.isFacing({1, 0, 0}));     // n.dir == 0 counts as facing
    EXPECT_EQ(tri.distance({0, 0, 4}), 1.0f); // the viewer's side is positive

    Plane pn;
    pn.fromPointNormal({0, 2, 0}, {0, 5, 0});
    EXPECT_EQ(pn.b, 1);
    EXPECT_EQ(pn.d, -2);
    EXPECT_EQ(pn.distance({7, 3, -1}), 1);
}

Ray makeRay(Vector3 s, Vector3 e) {
    Ray r;
    r.start = s;
    r.end = e;
    r.update();
    return r;
}

TEST(Plane, IntersectExcludesBothEnds) {
    Plane p;
    p.fromPointNormal({0, 0, 10}, {0, 0, -1});
    // The plane is z = 10 and a hit needs 0 < t < length, so a ray that ends on the plane misses
    // and one that ends at 10.001 hits.
    struct Case {
        Vector3 end;
        bool hit;
    } cases[] = {
        {{0, 0, 10}, false},                            // t == length
        {{0, 0, 10.001f}, true},                        // t just below length
        {{0, 0, 20}, true},         {{0, 0, 5}, false}, // short of the plane
        {{10, 0, 0.00001f}, false},                     // parallel within 1e-5
    };
    for (const Case& c : cases) {
        Ray r = makeRay({0, 0, 0}, c.end);
        Vector3 pt(-1, -1, -1);
        float t = -1;
        EXPECT_EQ(p.intersect(r, &pt, &t), c.hit) << c.end.toString();
        if (c.hit) {
            EXPECT_NEAR(t, 10.0f, 1e-4f);
            EXPECT_NEAR(pt.z, 10.0f, 1e-4f);
        }
    }
    Ray from = makeRay({0, 0, 10}, {0, 0, 20}); // starts on the plane: t == 0
    EXPECT_FALSE(p.intersect(from, nullptr, nullptr));
    Ray nulls = makeRay({0, 0, 0}, {0, 0, 20});
    EXPECT_TRUE(p.intersect(nulls, nullptr, nullptr));
}

TEST(Frustum, PointsOnEachSideOfEachPlane) {
    Matrix proj;
    // With a field of view of 90 degrees and a ratio of 1, the half width at depth z is z. At z =
    // 50, x = 60 is therefore outside the right plane alone, by 10 / sqrt(2), about 7.07, while
    // (-40, 40, 45) is still inside.
    Matrix::makePerspective(proj, PI / 2, 1.0f, 1.0f, 100.0f);
    Frustum f;
    f.fromMatrix(proj); // view = identity: looking along +z
    struct Case {
        Vector3 p;
        int outside; // plane expected positive, -1 when inside all
    } cases[] = {
        {{0, 0, 50}, -1},
        {{-60, 0, 50}, Frustum::PLANE_LEFT},
        {{60, 0, 50}, Frustum::PLANE_RIGHT},
        {{0, 60, 50}, Frustum::PLANE_TOP},
        {{0, -60, 50}, Frustum::PLANE_BOTTOM},
        {{0, 0, 0.5f}, Frustum::PLANE_NEAR},
        {{0, 0, 150}, Frustum::PLANE_FAR},
        {{-40, 40, 45}, -1},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < Frustum::PLANE_COUNT; ++i) {
            float dist = f.planes[i].distance(c.p);
            if (i == c.outside)
                EXPECT_GT(dist, 0.0f) << c.p.toString() << " plane " << i;
            else
                EXPECT_LE(dist, 0.0f) << c.p.toString() << " plane " << i;
        }
        EXPECT_EQ(f.contains(c.p), c.outside < 0) << c.p.toString();
    }
    for (const Plane& p : f.planes)
        EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, 1e-6f);
}

TEST(BoundingBox, CenterExtendAndContainment) {
    BoundingBox box({1, 1, 1}, {1, 1, 1});
    box.extend({-2, 4, 1});
    box.extend({0, 0, 6});
    expectNear(box.min, Vector3(-2, 0, 1), 0, "min");
    expectNear(box.max, Vector3(1, 4, 6), 0, "max");
    expectNear(box.getCenter(), Vector3(-0.5f, 2, 3.5f), 0, "center");
    // Points on the boundary count as inside; this one is a corner, on three faces at once.
    EXPECT_TRUE(isPointInBox({-2, 4, 6}, box));
    EXPECT_TRUE(isPointInBox({0, 2, 3}, box));
    EXPECT_FALSE(isPointInBox({1.0001f, 2, 3}, box));
    EXPECT_FALSE(isPointInBox({0, -0.0001f, 3}, box));
}

TEST(MathUtils, PointInTriangleSignBits) {
    // A point on either leg counts as inside and one on the long edge as outside, because a zero
    // edge term is judged by its sign bit rather than by a comparison.
    const Vector3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
    struct Case {
        Vector3 p;
        bool inside;
    } cases[] = {
        {{1, 1, 0}, true},   {{5, 5, 0}, false},
        {{-1, 1, 0}, false}, {{2, 2, 0}, false}, // on the long edge: z == +0
        {{0, 0, 0}, true},                       // the vertex a: x and y are +0, z < 0
        {{2, 0, 0}, true},                       // on edge a-b: y == +0, counts as inside
        {{0, 2, 0}, true},                       // on edge a-c: x == +0
    };
    for (const Case& k : cases)
        EXPECT_EQ(isPointInTriangle(k.p, a, b, c), k.inside) << k.p.toString();
    // On the edge a-c the edge term x is zero; its sign bit decides. Signed
    // zeros in p make every product of D = v.e1 a -0, so x = -0.0 (outside).
    const Vector3 c2(0, -4, 0);
    EXPECT_TRUE(isPointInTriangle({0, -2, 0}, a, b, c2));
    EXPECT_FALSE(isPointInTriangle({-0.0f, -2, -0.0f}, a, b, c2));
}

TEST(MathUtils, HeadingAngleAndClamp) {
    // The angle is 0 toward -z and grows through +x, so (-3, 9, -3) gives 7 * PI / 4, about 5.498,
    // with y ignored. A vector with almost no horizontal part has no heading and gives 0; by its
    // direction alone (0.005, 0, 0.005) would be 3 * PI / 4.
    struct Case {
        Vector3 v;
        float angle;
    } cases[] = {
        {{0, 0, -1}, 0.0f},        {{1, 0, 0}, 1.5707964f}, {{0, 0, 1}, 3.1415927f},
        {{-1, 0, 0}, 4.712389f},   {{0, 5, 0.001f}, 0.0f},  {{0.005f, 0, 0.005f}, 0.0f},
        {{-3, 9, -3}, 5.4977875f},
    };
    for (const Case& c : cases) {
        float h = getHeadingAngle(c.v);
        EXPECT_NEAR(h, c.angle, 1e-6f) << c.v.toString();
        EXPECT_GE(h, 0.0f);
        EXPECT_LT(h, 6.2831855f);
    }
    EXPECT_EQ(getHeadingAngle({0, 5, 0.001f}), 0.0f);
    EXPECT_EQ(getHeadingAngle({0, 0, -7}), 0.0f);

    float lo = 0, hi = 10, v = 0;
    // clamp returns a reference to one of its arguments, so the addresses tell which one. A value
    // equal to a bound comes back as itself and not as the bound.
    EXPECT_EQ(&clamp(lo, hi, v), &v);
    v = 10;
    EXPECT_EQ(&clamp(lo, hi, v), &v);
    v = -1;
    EXPECT_EQ(&clamp(lo, hi, v), &lo);
    v = 11;
    EXPECT_EQ(&clamp(lo, hi, v), &hi);
    double dl = -1, dh = 1, dv = 0.5;
    EXPECT_EQ(clamp(dl, dh, dv), 0.5);
}

TEST(Ray, DefaultAndUpdate) {
    Ray r;
    EXPECT_EQ(r.start, Vector3(0, 0, 0));
    EXPECT_EQ(r.end, Vector3(1, 0, 0));
    EXPECT_EQ(r.length, 1.0f);
    EXPECT_FALSE(r.hasHit);
    EXPECT_FALSE(r.stopAtFirstHit);
    r.start = {1, 2, 3};
    r.end = {1, -2, 6};
    r.update();
    // The ends differ by (0, -4, 3), which has length 5. The zero x component has an infinite
    // inverse and sign 0; only the negative y gets 1.
    EXPECT_EQ(r.length, 5.0f);
    expectNear(r.dir, Vector3(0, -0.8f, 0.6f), 1e-7f, "dir");
    EXPECT_TRUE(std::isinf(r.invDir.x));
    EXPECT_EQ(r.signX, 0);
    EXPECT_EQ(r.signY, 1);
    EXPECT_EQ(r.signZ, 0);
}

TEST(Ray, TriangleHitsKeepNearest) {
    // Triangles in the plane z = k, clockwise as seen from the ray's start
    // (looking along +z), so their front faces the ray.
    auto front = [](float z) { return std::vector<Vector3>{{-1, -1, z}, {0, 1, z}, {1, -1, z}}; };
    auto back = [](float z) { return std::vector<Vector3>{{-1, -1, z}, {1, -1, z}, {0, 1, z}}; };
    Ray r = makeRay({0, 0, 0}, {0, 0, 10});

    auto t = back(3);
    EXPECT_FALSE(r.intersectTriangle(t[0], t[1], t[2], false));
    EXPECT_FALSE(r.hasHit);
    // The last argument lets the back of a triangle count; without it the same triangle is passed
    // through and nothing is recorded.
    EXPECT_TRUE(r.intersectTriangle(t[0], t[1], t[2], true));
    EXPECT_EQ(r.hitDistance, 3.0f);

    t = front(5); // farther: rejected
    EXPECT_FALSE(r.intersectTriangle(t[0], t[1], t[2], false));
    EXPECT_EQ(r.hitDistance, 3.0f);

    t = front(3); // equally near: replaces
    EXPECT_TRUE(r.intersectTriangle(t[0], t[1], t[2], false));
    EXPECT_EQ(r.hitTriangle[1], Vector3(0, 1, 3));

    t = front(2); // nearer: replaces
    EXPECT_TRUE(r.intersectTriangle(t[0], t[1], t[2], false));
    EXPECT_EQ(r.hitDistance, 2.0f);
    EXPECT_EQ(r.hitPoint, Vector3(0, 0, 2));
    EXPECT_EQ(r.hitTriangle[0], Vector3(-1, -1, 2));

    t = front(10); // exactly at the end
    // A fresh ray has no hit recorded, so the misses below come from the geometry and not from a
    // nearer hit.
    Ray r2 = makeRay({0, 0, 0}, {0, 0, 10});
    EXPECT_FALSE(r2.intersectTriangle(t[0], t[1], t[2], true));
    t = {{5, 5, 4}, {6, 7, 4}, {7, 5, 4}}; // plane crossed outside the triangle
    EXPECT_FALSE(r2.intersectTriangle(t[0], t[1], t[2], true));

    r2.clearHit();
    EXPECT_FALSE(r2.hasHit);
    EXPECT_EQ(r2.hitDistance, 0.0f);
}

struct MeshVertex {
    Vector3 position;
    Vector3 normal;
    float u, v;
};
// The mesh code steps from vertex to vertex by this size: two vectors of 12 bytes and two floats
// make 32, without padding.
static_assert(sizeof(MeshVertex) == 32);

TEST(Ray, MeshesWithBothStrides) {
    // Two quads' worth of triangles at z = 6 and z = 4, front faces toward -z.
    std::vector<Vector3> pos = {{-1, -1, 6}, {0, 1, 6}, {1, -1, 6}, {-1, -1, 4}, {0, 1, 4}, {1, -1, 4}};
    std::vector<MeshVertex> verts;
    for (const Vector3& p : pos)
        verts.push_back({p, {0, 0, -1}, 0.5f, 0.5f});
    const u16 indices[] = {0, 1, 2, 3, 4, 5};

    Ray a = makeRay({0, 0, 0}, {0, 0, 10});
    EXPECT_TRUE(a.intersectMesh(pos.data(), indices, 2, false));
    EXPECT_EQ(a.hitDistance, 4.0f);

    Ray b = makeRay({0, 0, 0}, {0, 0, 10});
    EXPECT_TRUE(b.intersectMesh(verts.data(), indices, 2, false));
    EXPECT_EQ(b.hitDistance, 4.0f);
    // The second call finds nothing nearer.
    EXPECT_FALSE(b.intersectMesh(verts.data(), indices, 1, false));

    Ray c = makeRay({0, 0, 0}, {0, 0, 10});
    // The triangle at z = 6 comes first in the index list, so the search ends there and never gets
    // to the nearer one at z = 4.
    c.stopAtFirstHit = true;
    EXPECT_TRUE(c.intersectMesh(verts.data(), indices, 2, false));
    EXPECT_EQ(c.hitDistance, 6.0f);
}

// A world ray with a hit already recorded is tested against an object under
// a rotated, scaled and translated matrix: the nearer of the two hits must
// survive, in world units, and the geometry must come back unchanged.
TEST(Ray, ObjectSpaceRoundTrip) {
    Matrix s, r, t;
    s.makeScaling({2, 2, 2});
    r.makeRotationY(PI / 2);
    t.makeTranslation({0, 0, 20});
    Matrix world = s * r * t;
    Matrix inverseWorld = world.inverse();
    // Local (x, y, z) lands at world (2z, 2y, 20 - 2x): the triangle at local
    // x = 1 lies in the world plane z = 18.
    const Vector3 objTri[3] = {{1, -1, -1}, {1, 1, 0}, {1, -1, 1}};
    const u16 idx[] = {0, 1, 2};

    // The triangle lies at distance 18, so a recorded hit at 10 must survive and one at 30 must be
    // replaced.
    for (float worldHit : {10.0f, 30.0f}) {
        Ray ray = makeRay({0, 0, 0}, {0, 0, 50});
        ray.hasHit = true;
        ray.hitDistance = worldHit;
        ray.hitPoint = {0, 0, worldHit};
        const Ray before = ray;

        Ray saved;
        // The ray itself is rewritten in object units and its world geometry kept in saved. The
        // scale of 2 turns the recorded hits into 5 and 15, to be compared with the triangle at 9.
        ray.toObjectSpace(inverseWorld, &saved);
        EXPECT_EQ(saved.start, before.start);
        EXPECT_EQ(saved.dir, before.dir);
        // The recorded hit, in object units (scale 2 halves it).
        Vector3 objHit = inverseWorld.transformPoint({0, 0, worldHit});
        EXPECT_NEAR(ray.hitDistance, (objHit - ray.start).length(), 1e-4f);
        EXPECT_NEAR(ray.hitDistance, worldHit / 2, 1e-4f);

        bool hit = ray.intersectMesh(objTri, idx, 1, true);
        ray.fromObjectSpace(world, &saved);

        // Exact comparison holds when the world geometry is put back from saved; transforming it
        // back could leave rounding errors.
        EXPECT_EQ(ray.start, before.start);
        EXPECT_EQ(ray.end, before.end);
        EXPECT_EQ(ray.dir, before.dir);
        EXPECT_EQ(ray.length, before.length);
        EXPECT_EQ(ray.signZ, before.signZ);
        EXPECT_TRUE(ray.hasHit);
        if (worldHit < 18) {
            EXPECT_FALSE(hit);
            EXPECT_NEAR(ray.hitDistance, worldHit, 1e-4f);
        } else {
            EXPECT_TRUE(hit);
            EXPECT_NEAR(ray.hitDistance, 18.0f, 1e-4f);
            // Recorded in object space and left there.
            expectNear(ray.hitPoint, Vector3(1, 0, 0), 1e-5f, "object-space hit point");
        }
    }
}

} // namespace
