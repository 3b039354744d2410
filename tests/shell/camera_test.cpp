// The camera's matrices and frustum, applying it to the driver, and the
// first-person controller's angles and directions.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakeGfxDriver.h"
#include "core/Config.h"
#include "shell/Camera.h"
#include "shell/CameraController1stPerson.h"

using inputtest::FakeGfxDriver;

namespace {

// Half of pi as a float, used both as a quarter turn of yaw and as a field of view of 90 degrees.
// It is slightly rounded, so its cosine is not exactly 0 and results need a tolerance.
constexpr float H = 1.5707963705062866f;

// Takes the expected vector first. A NaN component fails as well, because no comparison with NaN
// holds.
void expectNear(const Vector3& e, const Vector3& a, const std::string& what, float tol = 1e-5f) {
    EXPECT_NEAR(e.x, a.x, tol) << what;
    EXPECT_NEAR(e.y, a.y, tol) << what;
    EXPECT_NEAR(e.z, a.z, tol) << what;
}

bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Gives each test a Config with fresh settings, which controllers read when they are built.
// Controllers local to a test body are gone before the destructor deletes it.
struct ConfigFixture : ::testing::Test {
    ConfigFixture() { globalConfig = new Config(); }
    ~ConfigFixture() override {
        delete globalConfig;
        globalConfig = nullptr;
    }
};

} // namespace

// The aspect is height divided by width: 768 / 1024 = 0.75 and 1024 / 1280 = 0.8. If either size
// is zero, or there is no driver, it falls back to 0.75 instead of dividing by zero.
TEST(Camera, AspectFromTheBackBuffer) {
    struct Row {
        int w, h;
        float aspect;
    } rows[] = {{1024, 768, 0.75f}, {800, 600, 0.75f}, {1280, 1024, 0.8f}, {0, 0, 0.75f}, {640, 0, 0.75f}};
    EXPECT_EQ(0.75f, Camera(1.0f, 100).aspect); // no driver
    for (const Row& r : rows) {
        FakeGfxDriver gfx(r.w, r.h);
        // Set before the camera is built, because the constructor reads the size. It is cleared
        // again at the end of the round, before the driver it points to goes out of scope.
        globalGfxDriver = &gfx;
        Camera c(1.0f, 100);
        EXPECT_FLOAT_EQ(r.aspect, c.aspect) << r.w << "x" << r.h;
        globalGfxDriver = nullptr;
    }
}

TEST(Camera, StartsAtTheOriginLookingAlongX) {
    Camera c(1.4835298f, 20000);
    EXPECT_EQ(Vector3(0, 1, 0), c.up);
    EXPECT_EQ(Vector3(0, 0, 0), c.position);
    EXPECT_EQ(Vector3(1, 0, 0), c.direction);
    EXPECT_EQ(10.0f, c.nearPlane);
    EXPECT_EQ(20000.0f, c.farPlane);
    Matrix expected;
    // The same function with the same inputs must give the same bits, so the matrices are compared
    // exactly. The aspect is 0.75 because no driver is set.
    Matrix::makePerspective(expected, 1.4835298f, 0.75f, 10.0f, 20000.0f);
    EXPECT_EQ(expected, c.projection);
    // right = up x direction = (0, 0, -1); the columns hold right, up and
    // direction.
    const float rows[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(rows[i][j], c.view.m[i][j]) << i << "," << j;
}

TEST(Camera, ViewMatrixTakesWorldPointsIntoViewSpace) {
    Camera c(H, 20000);
    // Neither the target distance of 100 nor the up vector's length of 2 may survive: both vectors
    // are stored with length 1.
    c.lookAt(Vector3(100, 50, -20), Vector3(100, 50, 80), Vector3(0, 2, 0));
    EXPECT_EQ(Vector3(0, 0, 1), c.direction);
    EXPECT_EQ(Vector3(0, 1, 0), c.up);
    struct Row {
        Vector3 world, view;
    } rows[] = {
        {{100, 50, -20}, {0, 0, 0}},
        {{100, 50, 80}, {0, 0, 100}},
        {{100, 60, -20}, {0, 10, 0}},
        {{110, 50, -20}, {10, 0, 0}}, // left-handed: +x is to the right looking along +z
    };
    // The eye is subtracted first, then the rest is measured along right, up and direction. (100,
    // 60, -20) is 10 above the eye and becomes (0, 10, 0).
    for (const Row& r : rows)
        expectNear(r.view, c.view.transformPoint(r.world), r.world.toString());
}

TEST(Camera, UpPastTheVerticalKeepsTheHandedness) {
    Camera a(H, 20000), b(H, 20000);
    a.lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
    // Here up x direction is (-1, 0, 0), which would mirror the picture from left to right.
    // Negating it gives (1, 0, 0), the same as for the first camera, while y stays turned over.
    b.lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, -1, 0));
    // b's right vector is negated: +x still maps to the right.
    EXPECT_EQ(a.view.m[0][0], b.view.m[0][0]);
    EXPECT_NEAR(10.0f, b.view.transformPoint(Vector3(10, 0, 0)).x, 1e-5f);
    EXPECT_NEAR(-10.0f, b.view.transformPoint(Vector3(0, 10, 0)).y, 1e-5f);
}

TEST(Camera, SetPositionKeepsDirectionAndUp) {
    Camera c(H, 20000);
    // The offset (3, 4, 0) has length 5, so the direction is (0.6, 0.8, 0). Moving the camera must
    // keep it rather than go on looking at the old target.
    c.lookAt(Vector3(0, 0, 0), Vector3(3, 4, 0), Vector3(0, 0, 5));
    Vector3 dir = c.direction, up = c.up;
    EXPECT_NEAR(0.6f, dir.x, 1e-6f);
    EXPECT_EQ(Vector3(0, 0, 1), up);
    c.setPosition(Vector3(7, 8, 9));
    EXPECT_EQ(Vector3(7, 8, 9), c.position);
    expectNear(dir, c.direction, "direction");
    EXPECT_EQ(up, c.up);
}

TEST(Camera, FrustumHoldsWhatTheViewSees) {
    Camera c(H, 1000); // 90 degrees vertically, aspect 0.75
    c.lookAt(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(0, 1, 0));
    struct Row {
        Vector3 p;
        bool inside;
    } rows[] = {
        {{0, 0, 500}, true},  {{0, 0, 5}, false},     {{0, 0, 1001}, false}, {{0, 0, -50}, false},
        {{0, 90, 100}, true}, {{0, 110, 100}, false}, {{120, 0, 100}, true}, {{140, 0, 100}, false},
    };
    // At a depth of 100 the view reaches 100 up and down, and 100 / 0.75 = 133.3 to each side, so
    // 90 and 120 are inside and 110 and 140 outside. In depth it runs from the near plane at 10 to
    // the far plane at 1000.
    for (const Row& r : rows)
        EXPECT_EQ(r.inside, c.frustum.contains(r.p)) << r.p.toString();
}

TEST(Camera, ApplyHandsItselfToTheDriverAndBecomesCurrent) {
    FakeGfxDriver gfx(800, 600);
    globalGfxDriver = &gfx;
    Camera c(1.2f, 5000);
    c.lookAt(Vector3(1, 2, 3), Vector3(1, 2, 13), Vector3(0, 1, 0));
    // Building and aiming a camera does not make it current; only apply() does. The test needs no
    // camera to be current when it starts.
    EXPECT_EQ(nullptr, globalCurrentCamera);
    c.apply();
    EXPECT_EQ(&c, globalCurrentCamera);
    EXPECT_EQ((std::vector<std::string>{"setPerspective", "setViewLookAt"}), gfx.log);
    EXPECT_EQ((std::vector<float>{1.2f, 0.75f, 10.0f, 5000.0f}), gfx.perspective);
    ASSERT_EQ(3u, gfx.lookAt.size());
    EXPECT_EQ(Vector3(1, 2, 3), gfx.lookAt[0]);
    // The driver gets the eye plus the unit direction, (1, 2, 3) + (0, 0, 1), and not the target
    // (1, 2, 13) passed to lookAt.
    EXPECT_EQ(Vector3(1, 2, 4), gfx.lookAt[1]);
    EXPECT_EQ(Vector3(0, 1, 0), gfx.lookAt[2]);
    // Moving a current camera does not reach the driver until applied again.
    c.setPosition(Vector3(0, 0, 0));
    EXPECT_EQ(2u, gfx.log.size());
    globalGfxDriver = nullptr;
    Camera other(1.0f, 10);
    // With no driver set, apply() has nowhere to send its values but must still make the camera
    // current.
    other.apply();
    EXPECT_EQ(&other, globalCurrentCamera);
}

// The controller leaves its camera alive for whoever may still point to it;
// in these tests nobody does once the controller is gone.
struct OwnCameraController : CameraController1stPerson {
    // A derived destructor runs before that of its base, so the pointer is still there to delete.
    // This works only as long as the controller itself leaves the camera alone.
    ~OwnCameraController() override { delete camera; }
};

TEST_F(ConfigFixture, ControllerMakesItsCameraFromTheSettings) {
    // The settings have to be in place before the controller is built, since it creates its camera
    // in the constructor.
    globalConfig->fieldOfView = 1.1f;
    globalConfig->viewDistance = 3000;
    OwnCameraController cc;
    ASSERT_NE(nullptr, cc.camera);
    EXPECT_EQ(1.1f, cc.camera->fovY);
    EXPECT_EQ(3000.0f, cc.camera->farPlane);
    EXPECT_EQ(Vector3(1, 0, 0), cc.direction);
    EXPECT_EQ(Vector3(0, 1, 0), cc.up);
    EXPECT_EQ(Vector3(0, 0, 0), cc.eyeOffset);
    // A controller builds its camera without applying it, so no camera becomes current.
    EXPECT_EQ(nullptr, globalCurrentCamera);
}

// Yaw 0 looks along -z and a positive yaw turns towards +x. Without inversion the direction is
// (sin yaw cos pitch, -sin pitch, -cos yaw cos pitch); inverting flips the sign of the pitch, and
// up tilts along with it.
TEST_F(ConfigFixture, AnglesGiveDirectionAndUp) {
    struct Row {
        float yaw, pitch;
        bool invert;
        Vector3 direction, up;
    } rows[] = {
        {0, 0, false, {0, 0, -1}, {0, 1, 0}},
        {H, 0, false, {1, 0, 0}, {0, 1, 0}},
        {PI, 0, false, {0, 0, 1}, {0, 1, 0}},
        {-H, 0, false, {-1, 0, 0}, {0, 1, 0}},
        // A positive pitch looks down, or up when inverted.
        {0, 0.5f, false, {0, -std::sin(0.5f), -std::cos(0.5f)}, {0, std::cos(0.5f), -std::sin(0.5f)}},
        {0, 0.5f, true, {0, std::sin(0.5f), -std::cos(0.5f)}, {0, std::cos(0.5f), std::sin(0.5f)}},
        {H, -1.0f, false, {std::cos(1.0f), std::sin(1.0f), 0}, {-std::sin(1.0f), std::cos(1.0f), 0}},
    };
    for (const Row& r : rows) {
        globalConfig->invertMouse = r.invert;
        OwnCameraController cc;
        cc.setAngles(r.yaw, r.pitch);
        std::string what =
            std::to_string(r.yaw) + "," + std::to_string(r.pitch) + (r.invert ? " inverted" : "");
        Vector3 d;
        cc.getDirection(d);
        expectNear(r.direction, d, what);
        cc.getLookDirection(d);
        expectNear(r.direction, d, what);
        expectNear(r.up, cc.up, what);
        // The angles must reach the camera at once, without a call to setPosition in between.
        expectNear(r.direction, cc.camera->direction, what + " camera");
        expectNear(r.up, cc.camera->up, what + " camera");
    }
}

TEST_F(ConfigFixture, DirectionsGiveTheirUpVector) {
    // Normalised here to give the expected values. (0, 0.4, 1) becomes about (0, 0.371, 0.928),
    // and its up vector (0, 0.928, -0.371) stands at a right angle to it.
    Vector3 d04(0, 0.4f, 1), dm04(0, -0.4f, 1);
    d04.normalize();
    dm04.normalize();
    struct Row {
        Vector3 in;
        Vector3 direction, up;
    } rows[] = {
        {{0, 0, -1}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 5}, {0, 0, 1}, {0, 1, 0}},
        {{-2, 0, 0}, {-1, 0, 0}, {0, 1, 0}},
        // Straight up and down: no yaw of their own (0).
        {{0, 1, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, -1, 0}, {0, -1, 0}, {0, 0, -1}},
        // The start direction after a pitched step, whose yaw argument rounds
        // past -1.
        {{0, 0.4f, 1}, d04, {0, d04.z, -d04.y}},
        {{0, -0.4f, 1}, dm04, {0, dm04.z, -dm04.y}},
        {{0, -0.49f, -0.8717f},
         Vector3(0, -0.49f, -0.8717f) * (1.0f / Vector3(0, -0.49f, -0.8717f).length()),
         {0, 0.8717f / Vector3(0, -0.49f, -0.8717f).length(),
          -0.49f / Vector3(0, -0.49f, -0.8717f).length()}},
    };
    for (const Row& r : rows) {
        OwnCameraController cc;
        cc.setDirection(r.in);
        // An arc function given a value just past -1 returns NaN, which would spread into the up
        // vector and the view matrix, so both are checked for finite values.
        EXPECT_TRUE(finite(cc.up)) << r.in.toString();
        expectNear(r.direction, cc.direction, r.in.toString());
        expectNear(r.up, cc.up, r.in.toString());
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(std::isfinite(cc.camera->view.m[i][j])) << r.in.toString();
    }
}

TEST_F(ConfigFixture, DirectionAndAnglesAgree) {
    // setDirection of what setAngles produced gives back the same up vector.
    const float yaws[] = {0.3f, -2.0f, 1.0f, 3.0f};
    const float pitches[] = {0.2f, -0.7f, 1.3f, 0.0f};
    for (float yaw : yaws)
        for (float pitch : pitches) {
            OwnCameraController a, b;
            a.setAngles(yaw, pitch);
            // The second controller sees only the direction and has to work yaw and pitch out
            // again. The up vector depends on those recovered angles, so it gets the wider
            // tolerance below.
            b.setDirection(a.direction);
            std::string what = std::to_string(yaw) + "," + std::to_string(pitch);
            expectNear(a.direction, b.direction, what);
            expectNear(a.up, b.up, what, 1e-4f);
        }
}

TEST_F(ConfigFixture, UnusableDirectionsAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vector3 bad[] = {{0, 0, 0}, {1e-6f, 0, 0}, {nan, 0, 1}, {0, inf, 0}, {1, 1, -inf}};
    for (const Vector3& d : bad) {
        OwnCameraController cc;
        // Starts from angles other than the defaults, so that falling back to the start direction
        // would show up as a change.
        cc.setAngles(0.5f, 0.1f);
        Vector3 dir = cc.direction, up = cc.up;
        cc.setDirection(d);
        // Compared exactly, because an ignored direction must not even cause a recalculation that
        // rounds differently. A vector of length 1e-6 counts as too short to have a direction,
        // like the zero vector.
        EXPECT_EQ(dir, cc.direction) << d.toString();
        EXPECT_EQ(up, cc.up) << d.toString();
    }
}

TEST_F(ConfigFixture, UnusableAnglesAreIgnored) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float bad[][2] = {{nan, 0}, {0, nan}, {inf, 0.2f}, {0.3f, -inf}};
    for (const auto& a : bad) {
        OwnCameraController cc;
        cc.setAngles(0.5f, 0.1f);
        Vector3 dir = cc.direction, up = cc.up;
        // One bad angle rejects the pair: in the last row the usable yaw of 0.3 must not be taken
        // over when the pitch is infinite.
        cc.setAngles(a[0], a[1]);
        std::string what = std::to_string(a[0]) + "," + std::to_string(a[1]);
        EXPECT_EQ(dir, cc.direction) << what;
        EXPECT_EQ(up, cc.up) << what;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_TRUE(std::isfinite(cc.camera->view.m[i][j])) << what;
    }
}

TEST_F(ConfigFixture, PositionFollowsWithTheEyeOffset) {
    FakeGfxDriver gfx(800, 600);
    globalGfxDriver = &gfx;
    CameraController1stPerson cc;
    // Set before setPosition, which adds it: (100, 0, 200) becomes an eye at (100, 190, 200) for
    // controller and camera alike.
    cc.eyeOffset = Vector3(0, 190, 0);
    cc.setAngles(0, 0);
    cc.setPosition(Vector3(100, 0, 200));
    EXPECT_EQ(Vector3(100, 190, 200), cc.position);
    EXPECT_EQ(Vector3(100, 190, 200), cc.camera->position);
    expectNear(Vector3(0, 0, -1), cc.camera->direction, "direction");
    // The controller never applies its camera.
    EXPECT_TRUE(gfx.log.empty());
    EXPECT_EQ(nullptr, globalCurrentCamera);
    cc.camera->apply();
    EXPECT_EQ(cc.camera, globalCurrentCamera);
    // The camera looks along -z, so the target is one unit ahead of the eye: 200 - 1 = 199.
    EXPECT_EQ(Vector3(100, 190, 199), gfx.lookAt[1]);
    globalGfxDriver = nullptr;
}
