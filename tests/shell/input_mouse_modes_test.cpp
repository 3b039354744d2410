// Mouse ranges and the mode stack: what the position means in each mode,
// clamping, sensitivity, and the order of the calls on a push or a pop.
#include <gtest/gtest.h>

#include <limits>

#include "FakeGfxDriver.h"
#include "InputTestSupport.h"
#include "core/Config.h"
#include "shell/MouseControl.h"
#include "shell/MouseRange.h"

using inputtest::BareDriver;
using inputtest::CapturedLog;
using inputtest::FakeGfxDriver;

namespace {

// Compared with EXPECT_EQ below, so it has to match the view range's limit to the last bit; a
// rounded 1.4208 would fail.
constexpr double PITCH_LIMIT = 1.4207963705062867;

// Logs the driver calls a mode makes, interleaved with the graphics driver's.
class RecordingDriver : public BareDriver {
  public:
    explicit RecordingDriver(std::vector<std::string>& log) : log_(log) {}
    void setMouseRange(MouseRange* r, u32 unused) override {
        // The modes hand out single instances, so the address of a range is enough to tell whose
        // it is. Null or a test's own range logs as "range(?)".
        log_.push_back(r == &MouseControl::ViewMouseMode::instance()->range       ? "range(view)"
                       : r == &MouseControl::CursorMouseMode::instance()->range   ? "range(cursor)"
                       : r == &MouseControl::MovementMouseMode::instance()->range ? "range(movement)"
                                                                                  : "range(?)");
        // The call is logged first and then passed on, so the base class still installs the range
        // and the tests can read real positions afterwards.
        BareDriver::setMouseRange(r, unused);
    }
    void setMousePosition(const double p[3]) override {
        char text[96];
        // %g drops trailing zeros, which is why the expected text reads "setPos(0,0,0)" or
        // "setPos(320,200,0)". Three numbers of at most 13 characters each fit the buffer easily.
        std::snprintf(text, sizeof(text), "setPos(%g,%g,%g)", p[0], p[1], p[2]);
        log_.push_back(text);
        BareDriver::setMousePosition(p);
    }

  private:
    // The graphics fake's own list, shared so that one sequence shows the order of calls across
    // both drivers. It must outlive this object.
    std::vector<std::string>& log_;
};

struct ModeFixture : ::testing::Test {
    // The input driver takes a reference into gfx, so gfx must be built first; that follows from
    // the order in which the members are declared, not from the order written here.
    ModeFixture() : gfx(new FakeGfxDriver(800, 600)), driver(new RecordingDriver(gfx->log)) {
        // The globals have to stand before init(), which sizes the cursor range from the graphics
        // driver and scales sensitivities by the configured mouse speed.
        globalConfig = new Config();
        globalGfxDriver = gfx;
        globalInputDriver = driver;
        MouseControl::init();
        // Drops whatever init() caused, so the first takeCalls() in a test returns only that
        // test's calls.
        gfx->log.clear();
    }
    ~ModeFixture() override {
        globalInputDriver = nullptr;
        globalGfxDriver = nullptr;
        // The input driver goes before gfx because it still refers to gfx's log.
        delete driver;
        delete gfx;
        delete globalConfig;
        globalConfig = nullptr;
    }
    // Empties the list as it reads it: each call returns what happened since the one before.
    std::vector<std::string> takeCalls() {
        std::vector<std::string> c = gfx->log;
        gfx->log.clear();
        return c;
    }
    // The qualified call bypasses RecordingDriver's override, so placing the mouse for a test
    // leaves no "setPos" entry among the expected calls.
    void setPosition(double x, double y) {
        const double p[3] = {x, y, 0.0};
        driver->BareDriver::setMousePosition(p);
    }
    double positionAxis(int axis) {
        double p[3];
        driver->getMousePosition(p);
        return p[axis];
    }

    // Declared first, so the captured log is already open when the constructor body runs init(),
    // which writes a line, and closes only after the destructor body has finished.
    CapturedLog log;
    FakeGfxDriver* gfx;
    RecordingDriver* driver;
};

} // namespace

TEST(MouseRange, ValidateClampsOnlyAxesWithExtent) {
    MouseRange r;
    EXPECT_FALSE(r.clampX || r.clampY || r.clampZ);
    EXPECT_EQ(1.0, r.sensitivityX);
    EXPECT_FALSE(r.absolute || r.useSystemCursor);
    r.minX = -1;
    r.maxX = 1;
    // Equal bounds give no extent: validate() leaves the axis unclamped and zeroes its bounds, so
    // minY turns from 5 into 0. The reversed z bounds below are treated the same way.
    r.minY = 5;
    r.maxY = 5;
    r.minZ = 3;
    r.maxZ = -3;
    r.validate();
    EXPECT_TRUE(r.clampX);
    EXPECT_FALSE(r.clampY);
    EXPECT_FALSE(r.clampZ);
    EXPECT_EQ(0.0, r.minY);
    EXPECT_EQ(0.0, r.maxZ);
    Vector3 size = r.getSize();
    EXPECT_EQ(2.0f, size.x);
    EXPECT_EQ(0.0f, size.y);
    // Only x is clamped, from -5 to -1; the zeroed bounds of y and z must not pull 100 and -100 to
    // 0.
    double p[3] = {-5, 100, -100};
    r.clampPosition(p);
    EXPECT_EQ(-1.0, p[0]);
    EXPECT_EQ(100.0, p[1]);
    EXPECT_EQ(-100.0, p[2]);
    MouseRange copy;
    copy.setSensitivity(4, 5, 6);
    // Limits and clamp flags are taken over from r, while the copy keeps its own sensitivity of 4.
    copy.setLimits(r);
    EXPECT_TRUE(copy.clampX);
    EXPECT_EQ(1.0, copy.maxX);
    EXPECT_EQ(4.0, copy.sensitivityX);
}

TEST(MouseRange, DriverMovesRelativeOrAbsoluteAndClamps) {
    BareDriver d;
    const double delta[3] = {10, -4, 2};
    const double start[3] = {1, 1, 1};
    d.setMousePosition(start);
    d.moveMouse(delta); // no range: nothing
    double p[3];
    d.getMousePosition(p);
    EXPECT_EQ(1.0, p[0]);

    MouseRange r;
    r.minX = 0;
    r.maxX = 15;
    r.validate();
    r.setSensitivity(2, 0.5, 1);
    d.setMouseRange(&r, 0);
    d.setMousePosition(start);
    // x: 1 + 10 * 2 = 21, clamped to 15. y: 1 - 4 * 0.5 = -1, free because y has no extent. z: 1 +
    // 2 * 1 = 3.
    d.moveMouse(delta);
    d.getMousePosition(p);
    EXPECT_EQ(15.0, p[0]);
    EXPECT_EQ(-1.0, p[1]);
    EXPECT_EQ(3.0, p[2]);
    // In an absolute range the scaled motion replaces the position instead of adding to it: 20
    // clamped to 15, then -2 and 2.
    r.absolute = true;
    d.moveMouse(delta);
    d.getMousePosition(p);
    EXPECT_EQ(15.0, p[0]);
    EXPECT_EQ(-2.0, p[1]);
    EXPECT_EQ(2.0, p[2]);
    // Setting the position never clamps; setting a range does.
    const double distant[3] = {100, 0, 0};
    d.setMousePosition(distant);
    EXPECT_EQ(100.0, d.getMousePosition(p)[0]);
    d.setMouseRange(&r, 0);
    EXPECT_EQ(15.0, d.getMousePosition(p)[0]);
    // Removing the range also resets the position, here from 15 to 0.
    d.setMouseRange(nullptr, 0);
    EXPECT_EQ(0.0, d.getMousePosition(p)[0]);
}

TEST(MouseRange, PositionAxisThatIsNoNumberBecomesZero) {
    BareDriver d;
    MouseRange r;
    r.minY = -1;
    r.maxY = 1;
    r.validate();
    d.setMouseRange(&r, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Infinity on y becomes 0 and not the limit 1, so a value that is not finite is replaced
    // rather than clamped.
    const double bad[3] = {nan, inf, -inf};
    d.setMousePosition(bad);
    double p[3];
    d.getMousePosition(p);
    EXPECT_EQ(0.0, p[0]);
    EXPECT_EQ(0.0, p[1]);
    EXPECT_EQ(0.0, p[2]);
    // Motion moves it again from there.
    const double delta[3] = {10, 0.5, 0};
    d.moveMouse(delta);
    d.getMousePosition(p);
    EXPECT_EQ(10.0, p[0]);
    EXPECT_EQ(0.5, p[1]);
    // Finite values are taken as they are, unclamped.
    const double distant[3] = {512, 384, nan};
    d.setMousePosition(distant);
    d.getMousePosition(p);
    EXPECT_EQ(512.0, p[0]);
    EXPECT_EQ(384.0, p[1]);
    EXPECT_EQ(0.0, p[2]);
}

TEST(MouseRange, PickRayThroughTheCursor) {
    BareDriver d;
    Matrix projection;
    // The field of view is a right angle, so the tangent of its half is 1 and y needs no scaling;
    // 0.75 is height over width, 600 / 800.
    Matrix::makePerspective(projection, 1.5707963705062866f, 0.75f, 10.0f, 20000.0f);
    Vector3 ray;
    d.getPickRay(&ray, &projection);
    EXPECT_EQ(Vector3(0, 0, 1), ray); // no range
    MouseRange r;
    r.maxX = 800;
    r.maxY = 600;
    r.validate();
    d.setMouseRange(&r, 0);
    // Pixel (600,150) lies at 2 * 600 / 800 - 1 = 0.5 across and 1 - 2 * 150 / 600 = 0.5 up, since
    // screen y grows downwards. Dividing x by the aspect gives the ray (0.667, 0.5, 1) before
    // normalising.
    struct Row {
        double x, y;
        float ex, ey; // before normalising
    } rows[] = {
        {400, 300, 0, 0},
        {0, 0, -1 / 0.75f, 1},
        {800, 600, 1 / 0.75f, -1},
        {600, 150, 0.5f / 0.75f, 0.5f},
    };
    for (const Row& row : rows) {
        const double p[3] = {row.x, row.y, 0};
        d.setMousePosition(p);
        d.getPickRay(&ray, &projection);
        Vector3 e(row.ex, row.ey, 1);
        e.normalize();
        EXPECT_NEAR(e.x, ray.x, 1e-5) << row.x << "," << row.y;
        EXPECT_NEAR(e.y, ray.y, 1e-5) << row.x << "," << row.y;
        EXPECT_NEAR(e.z, ray.z, 1e-5) << row.x << "," << row.y;
    }
    // A range without extent (view and movement modes) has no pixel to aim
    // through.
    MouseRange none;
    d.setMouseRange(&none, 0);
    d.getPickRay(&ray, &projection);
    EXPECT_EQ(Vector3(0, 0, 1), ray);
}

TEST_F(ModeFixture, InitConfiguresTheThreeRanges) {
    EXPECT_EQ(std::vector<std::string>{"ViewMouseMode::calculateMouseMovementConfiguration()"}, log.lines());
    // Calculated in float and only then widened, because the exact comparisons below would fail
    // against a factor calculated in double. The 3 is the mouse speed of a fresh Config.
    const double s = (double)((3.0f + 4.0f) * 0.4f);
    const MouseRange& view = MouseControl::ViewMouseMode::instance()->range;
    EXPECT_FALSE(view.clampX);
    EXPECT_TRUE(view.clampY);
    EXPECT_FALSE(view.clampZ);
    EXPECT_EQ(-PITCH_LIMIT, view.minY);
    EXPECT_EQ(PITCH_LIMIT, view.maxY);
    // The sign is negative: motion to the right lowers the yaw, by about 0.0028 per count at this
    // speed.
    EXPECT_EQ(-0.001 * s, view.sensitivityX);
    EXPECT_EQ(0.001 * s, view.sensitivityY);
    EXPECT_EQ(0.0, view.sensitivityZ);
    EXPECT_FALSE(view.absolute || view.useSystemCursor);

    const MouseRange& cursor = MouseControl::CursorMouseMode::instance()->range;
    EXPECT_TRUE(cursor.clampX && cursor.clampY);
    EXPECT_FALSE(cursor.clampZ);
    EXPECT_EQ(800.0, cursor.maxX);
    EXPECT_EQ(600.0, cursor.maxY);
    EXPECT_EQ(1.0, cursor.sensitivityX);
    EXPECT_EQ(1.0, cursor.sensitivityZ);
    EXPECT_TRUE(cursor.useSystemCursor);
    EXPECT_FALSE(cursor.absolute);

    const MouseRange& movement = MouseControl::MovementMouseMode::instance()->range;
    EXPECT_FALSE(movement.clampX || movement.clampY || movement.clampZ);
    EXPECT_EQ(-s, movement.sensitivityX);
    EXPECT_EQ(s, movement.sensitivityY);
    EXPECT_EQ(s, movement.sensitivityZ);
    EXPECT_TRUE(movement.absolute);
    EXPECT_TRUE(MouseControl::modeStack.count == 0);
}

TEST_F(ModeFixture, SpeedFactorInSinglePrecision) {
    struct Row {
        int speed;
        float factor;
    } rows[] = {{0, 1.6f}, {3, 2.8f}, {10, 5.6f}};
    // The factor is (speed + 4) * 0.4, so speed 0 still gives 1.6 and the mouse does not stand
    // still. It is read from the config at each call, without another init().
    for (const Row& r : rows) {
        globalConfig->mouseSpeed = r.speed;
        EXPECT_FLOAT_EQ(r.factor, MouseControl::mouseSpeedFactor()) << r.speed;
    }
}

TEST_F(ModeFixture, PushAndPopCallInOrder) {
    // The steps build on one another. The stack grows from view to view, cursor, cursor; the first
    // pop uncovers the same type and so calls nothing, the second hides the cursor before the view
    // range returns, and the third is refused because one mode must remain. An unknown type leaves
    // the top as it was.
    struct Step {
        const char* op;
        std::vector<std::string> calls;
        std::vector<std::string> lines;
        MouseModeType top;
    } steps[] = {
        {"push0",
         {"range(view)", "setPos(0,0,0)"},
         {"MouseControl::pushMode - pushing VIEW", "empty stack, activating new mode"},
         MOUSE_MODE_VIEW},
        {"push1",
         {"range(cursor)", "setPos(0,0,0)", "showCursor(1)", "setCursorPosition(0,0)"},
         {"MouseControl::pushMode - switching to new type"},
         MOUSE_MODE_CURSOR},
        {"push1", {}, {"MouseControl::pushMode - just pushing, no change"}, MOUSE_MODE_CURSOR},
        {"pop", {}, {}, MOUSE_MODE_CURSOR},
        {"pop", {"showCursor(0)", "range(view)", "setPos(0,0,0)"}, {}, MOUSE_MODE_VIEW},
        {"pop", {}, {"WARNING: MouseControl - trying to pop last mode"}, MOUSE_MODE_VIEW},
        {"push0",
         {},
         {"MouseControl::pushMode - pushing VIEW", "MouseControl::pushMode - just pushing, no change"},
         MOUSE_MODE_VIEW},
        {"push2",
         {"range(movement)", "setPos(0,0,0)"},
         {"MouseControl::pushMode - switching to new type"},
         MOUSE_MODE_MOVEMENT},
        {"push7", {}, {"WARNING: MouseControl::pushMode - unknown mode type 7"}, MOUSE_MODE_MOVEMENT},
    };
    // Skips the line init() wrote; after that each step is compared only with the lines it added
    // itself.
    size_t seen = log.lines().size();
    for (const Step& s : steps) {
        // In "push1" the character at index 4 is the digit of the mode type.
        std::string op = s.op;
        if (op == "pop")
            MouseControl::popMode();
        else
            MouseControl::pushMode(op[4] - '0');
        EXPECT_EQ(s.calls, takeCalls()) << op;
        auto lines = log.lines();
        EXPECT_EQ(s.lines, std::vector<std::string>(lines.begin() + (long)seen, lines.end())) << op;
        seen = lines.size();
        EXPECT_EQ(s.top, MouseControl::getCurrentModeType()) << op;
    }
}

TEST_F(ModeFixture, SwitchingBackAndForthRestoresEachPosition) {
    MouseControl::pushMode(MOUSE_MODE_VIEW);
    setPosition(0.5, -0.3);
    MouseControl::pushMode(MOUSE_MODE_CURSOR);
    setPosition(320, 200);
    MouseControl::pushMode(MOUSE_MODE_VIEW);
    EXPECT_EQ(0.5, positionAxis(0));
    EXPECT_EQ(-0.3, positionAxis(1));
    // Both view entries on the stack are the same instance and share one saved position. The last
    // pop therefore brings back 0.7 and 0.1, not the 0.5 and -0.3 that stood when the cursor mode
    // was first pushed.
    setPosition(0.7, 0.1);
    takeCalls();
    MouseControl::popMode();
    EXPECT_EQ(320.0, positionAxis(0));
    EXPECT_EQ(200.0, positionAxis(1));
    EXPECT_EQ((std::vector<std::string>{"range(cursor)", "setPos(320,200,0)", "showCursor(1)",
                                        "setCursorPosition(320,200)"}),
              takeCalls());
    MouseControl::popMode();
    EXPECT_EQ(0.7, positionAxis(0));
    EXPECT_EQ(0.1, positionAxis(1));
}

TEST_F(ModeFixture, CursorWithoutHardwareCursorShowsNothingButStillHides) {
    // Read when the cursor mode is activated, so it must be set before the push. Deactivation does
    // not look at it, hence the lone "showCursor(0)" on the pop.
    globalConfig->hardwareCursor = false;
    MouseControl::pushMode(MOUSE_MODE_VIEW);
    MouseControl::pushMode(MOUSE_MODE_CURSOR);
    EXPECT_EQ((std::vector<std::string>{"range(view)", "setPos(0,0,0)", "range(cursor)", "setPos(0,0,0)"}),
              takeCalls());
    MouseControl::popMode();
    EXPECT_EQ((std::vector<std::string>{"showCursor(0)", "range(view)", "setPos(0,0,0)"}), takeCalls());
}

TEST_F(ModeFixture, ViewTurnsWithTheMouseAndStopsAtThePitchLimit) {
    MouseControl::pushMode(MOUSE_MODE_VIEW);
    const double right[3] = {100, 0, 0};
    driver->moveMouse(right);
    EXPECT_NEAR(-0.28, positionAxis(0), 1e-6);
    // 10000 counts would be 28 radians; the pitch stops exactly at the limit, and the larger
    // motion back stops at the opposite one.
    const double down[3] = {0, 10000, 0};
    driver->moveMouse(down);
    EXPECT_EQ(PITCH_LIMIT, positionAxis(1));
    const double up[3] = {0, -20000, 0};
    driver->moveMouse(up);
    EXPECT_EQ(-PITCH_LIMIT, positionAxis(1));
    // The yaw has no limits.
    const double spin[3] = {100000, 0, 0};
    driver->moveMouse(spin);
    // -0.28 from the first motion plus -280 from this one. The tolerance is wider because the
    // rounding of the float factor grows with the count.
    EXPECT_NEAR(-280.28, positionAxis(0), 1e-4);
}

TEST_F(ModeFixture, CursorMovesByCountsClampedToTheBackBuffer) {
    MouseControl::pushMode(MOUSE_MODE_CURSOR);
    // x passes the right edge and stops at 800, y stays inside, and z has no limits and simply
    // adds up.
    const double move[3] = {900, 250, 7};
    driver->moveMouse(move);
    EXPECT_EQ(800.0, positionAxis(0));
    EXPECT_EQ(250.0, positionAxis(1));
    EXPECT_EQ(7.0, positionAxis(2));
    const double back[3] = {-1000, -1000, 0};
    driver->moveMouse(back);
    EXPECT_EQ(0.0, positionAxis(0));
    EXPECT_EQ(0.0, positionAxis(1));
}

TEST_F(ModeFixture, MovementIsThisPollsScaledMotion) {
    MouseControl::pushMode(MOUSE_MODE_MOVEMENT);
    const double move[3] = {10, -5, 1};
    driver->moveMouse(move);
    // The same motion again: the range is absolute, so x stays at -28 where a relative one would
    // have reached -56.
    driver->moveMouse(move);
    const double s = (double)2.8f;
    EXPECT_DOUBLE_EQ(-10 * s, positionAxis(0));
    EXPECT_DOUBLE_EQ(-5 * s, positionAxis(1));
    EXPECT_DOUBLE_EQ(s, positionAxis(2));
}
