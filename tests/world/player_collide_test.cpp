// The player's collide-and-slide on levels built in the test: against walls
// and into corners, up steps within reach, up and down slopes, off ledges,
// and a slide that never gets clear.
#include <gtest/gtest.h>

#include <vector>

#include "PlayerMotion.h"
#include "models/Collision.h"
#include "objects/ZOLTObject.h"
#include "world/Tile.h"
#include "world/WorldUnits.h"

namespace {

using namespace playertest;

// The wall between tiles 6 and 7 along x and between rows 8 and 9 along z.
const float WALL_X = 7 * 375.0f;
const float WALL_Z = 9 * 375.0f;

// Tiles from column 7 on are solid: a wall at x = 2625 from row 1 to row 8,
// and the border's wall at z = 3375 meets it in a corner.
worldtest::LevelBuilder roomWithEastWall() {
    worldtest::LevelBuilder level = room(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 7; x < 10; ++x)
            level.tile(x, y).type = 0;
    return level;
}

TEST(PlayerCollide, WalkingIntoAWallStopsOneRadiusShort) {
    Rig rig;
    rig.useLevel(roomWithEastWall());
    rig.place(tileCentre(5, 5, DROP), Vector3(1, 0, 0));
    rig.settle();
    rig.hold(MovementKeys::FORWARD);
    for (int i = 0; i < 40; ++i) {
        rig.frame();
        ASSERT_LE(rig.player->feet.x, WALL_X - 77.0f + 0.01f) << "step " << i;
    }
    EXPECT_GT(rig.player->feet.x, WALL_X - 77.0f - 1.0f);
    EXPECT_EQ(tileCentre(5, 5).z, rig.player->feet.z);
    EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-3f);
    EXPECT_TRUE(rig.player->moveHit);
    EXPECT_TRUE(rig.player->onGround);
    EXPECT_NE(-1, rig.player->trailHead) << "moves that touch something leave a trail";
}

TEST(PlayerCollide, WalkingDiagonallySlidesAlongTheWallIntoTheCorner) {
    Rig rig;
    rig.useLevel(roomWithEastWall());
    rig.place(tileCentre(5, 3, DROP), Vector3(1, 0, 1));
    rig.settle();
    rig.hold(MovementKeys::FORWARD);

    int sliding = 0;
    Vector3 previous = rig.player->feet;
    for (int i = 0; i < 120; ++i) {
        rig.frame();
        const Vector3& f = rig.player->feet;
        ASSERT_LE(f.x, WALL_X - 77.0f + 0.01f) << "step " << i;
        ASSERT_LE(f.z, WALL_Z - 77.0f + 0.01f) << "step " << i;
        ASSERT_NEAR(STANDING_GAP, f.y, 1e-3f) << "step " << i;
        if (f.x > WALL_X - 78.0f && f.z < WALL_Z - 100.0f) {
            // Against the wall: along it by the velocity's part along it,
            // for each physics-rate step the frame's step covers.
            EXPECT_NEAR(28.0f * std::sqrt(0.5f) * rig.rateSteps(), f.z - previous.z, 0.5f) << "step " << i;
            ++sliding;
        }
        previous = f;
    }
    EXPECT_GT(sliding, 10);
    // Stuck in the corner, one radius from both walls.
    EXPECT_NEAR(WALL_X - 77.0f, rig.player->feet.x, 1.0f);
    EXPECT_NEAR(WALL_Z - 77.0f, rig.player->feet.z, 1.0f);
    const Vector3 corner = rig.player->feet;
    rig.frames(10);
    expectNear(corner, rig.player->feet, 1.0f);
}

TEST(PlayerCollide, StepsWithinReachAreClimbedAndHigherOnesStop) {
    struct Case {
        int height;
        bool climbs;
    };
    const Case cases[] = {{1, true}, {3, false}, {4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step of " << c.height << " floor heights");
        Rig rig;
        worldtest::LevelBuilder level = room(12, 10);
        for (int y = 1; y < 9; ++y)
            for (int x = 6; x < 11; ++x)
                level.tile(x, y).height = c.height;
        rig.useLevel(level);
        rig.place(tileCentre(4, 5, DROP), Vector3(1, 0, 0));
        rig.settle();
        rig.hold(MovementKeys::FORWARD);
        rig.frames(30);
        const Vector3& f = rig.player->feet;
        if (c.climbs) {
            EXPECT_GT(f.x, 6 * 375.0f + 100.0f);
            EXPECT_NEAR(c.height * FLOOR_STEP + STANDING_GAP, f.y, 1e-2f);
        } else {
            EXPECT_LE(f.x, 6 * 375.0f - 77.0f + 0.01f);
            EXPECT_GT(f.x, 6 * 375.0f - 77.0f - 1.0f);
            EXPECT_NEAR(STANDING_GAP, f.y, 1e-2f);
        }
        EXPECT_EQ(tileCentre(4, 5).z, f.z);
    }
}

TEST(PlayerCollide, WalksUpAndDownASlope) {
    Rig rig;
    worldtest::LevelBuilder level = room(12, 10);
    for (int y = 1; y < 9; ++y) {
        level.tile(5, y).type = TILE_SLOPE_PLUS_X;
        for (int x = 6; x < 11; ++x)
            level.tile(x, y).height = 1;
    }
    rig.useLevel(level);
    rig.place(tileCentre(3, 5, DROP), Vector3(1, 0, 0));
    rig.settle();
    rig.hold(MovementKeys::FORWARD);
    float lastY = rig.player->feet.y;
    for (int i = 0; i < 60; ++i) {
        rig.frame();
        ASSERT_GE(rig.player->feet.y, lastY - 1e-3f) << "up, step " << i;
        lastY = rig.player->feet.y;
    }
    EXPECT_GT(rig.player->feet.x, 7 * 375.0f);
    EXPECT_NEAR(FLOOR_STEP + STANDING_GAP, rig.player->feet.y, 1e-2f);

    // Standing on the slope itself does not creep down it.
    rig.releaseAll();
    rig.place(tileCentre(5, 5, 40.0f), Vector3(-1, 0, 0));
    rig.player->velocity = Vector3();
    rig.settle();
    const Vector3 onSlope = rig.player->feet;
    EXPECT_GT(onSlope.y, STANDING_GAP + 10.0f);
    EXPECT_LT(onSlope.y, FLOOR_STEP);
    rig.frames(60);
    EXPECT_EQ(onSlope, rig.player->feet);
    // Nor at a high frame rate, where each frame's probe slides even less.
    rig.frames(1000, 0.001f);
    EXPECT_EQ(onSlope, rig.player->feet);

    rig.hold(MovementKeys::FORWARD);
    lastY = rig.player->feet.y;
    for (int i = 0; i < 30; ++i) {
        rig.frame();
        ASSERT_LE(rig.player->feet.y, lastY + 1e-3f) << "down, step " << i;
        lastY = rig.player->feet.y;
    }
    EXPECT_LT(rig.player->feet.x, 4 * 375.0f);
    EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-2f);
}

TEST(PlayerCollide, OffALedgeFallsAtTheCapAtOnceAndLands) {
    Rig rig;
    worldtest::LevelBuilder level = room(12, 10);
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 6; ++x)
            level.tile(x, y).height = 4;
    rig.useLevel(level);
    rig.place(tileCentre(4, 5, 250.0f + DROP), Vector3(1, 0, 0));
    rig.settle();
    ASSERT_NEAR(250.0f + STANDING_GAP, rig.player->feet.y, 1e-3f);
    expectNear(Vector3(0, -50, 0), rig.player->fallVelocity, 1e-4f);

    rig.hold(MovementKeys::FORWARD);
    bool left = false;
    for (int i = 0; i < 50; ++i) {
        const bool wasOnGround = rig.player->onGround;
        const float before = rig.player->feet.y;
        rig.frame();
        if (!wasOnGround && !rig.player->onGround) {
            // In free fall every step drops the whole capped fall velocity,
            // for each physics-rate step it covers.
            EXPECT_NEAR(50.0f * rig.rateSteps(), before - rig.player->feet.y, 1e-2f) << "step " << i;
            left = true;
        }
    }
    EXPECT_TRUE(left);
    EXPECT_GT(rig.player->feet.x, 7 * 375.0f);
    EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-2f);
    EXPECT_TRUE(rig.player->onGround);
}

// A solid object that reports a contact right in front of every sweep: the
// slide never gets clear, and each pass stops after six sweeps.
class AlwaysInTheWay : public ZOLTObject {
  public:
    void collide(CollisionPacket& packet) override {
        ++sweeps;
        packet.foundCollision = 1;
        packet.nearestDistance = 0.0;
        packet.intersectionPoint = packet.basePoint + packet.normalizedVelocity;
    }
    int sweeps = 0;
};

TEST(PlayerCollide, ASlideThatKeepsHittingStopsAfterSixSweepsAPass) {
    Rig rig;
    rig.useLevel(room(10, 10));
    AlwaysInTheWay blocker;
    World::instance()->addObject(&blocker);
    rig.place(tileCentre(5, 5, 300.0f), Vector3(1, 0, 0));
    rig.hold(MovementKeys::FORWARD);
    rig.frame();
    EXPECT_EQ(12, blocker.sweeps);
    EXPECT_TRUE(rig.player->moveHit);
    EXPECT_TRUE(rig.player->onGround);
    EXPECT_EQ(6, rig.player->slideDepth);
    expectNear(tileCentre(5, 5, 300.0f), rig.player->feet, 1.0f);
    World::instance()->removeObject(&blocker);
}

} // namespace
