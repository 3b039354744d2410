// A drive through the demo module's upper halls as a player makes it, with
// the keys: from the start position onto the floor, into the start hall's
// east wall and along it; then in the great room up the slopes onto the dais,
// off its far edge and into the wall.
#include <gtest/gtest.h>

#include "PlayerTestSupport.h"
#include "shell/Camera.h"
#include "shell/CameraController1stPerson.h"
#include "world/Tile.h"
#include "world/WorldUnits.h"

namespace {

using playertest::Rig;
using playertest::tileCentre;

const float STANDING_GAP = 0.55f;
const float HALL_FLOOR = 125.0f; // floor height 2
const float DAIS_FLOOR = 250.0f; // floor height 4

void expectCameraAtEye(Player* p) {
    Camera* camera = p->cameraController->camera;
    EXPECT_EQ(camera, globalCurrentCamera);
    EXPECT_NEAR(p->feet.x, camera->position.x, 1e-3f);
    EXPECT_NEAR(p->feet.y + 190.0f, camera->position.y, 1e-3f);
    EXPECT_NEAR(p->feet.z, camera->position.z, 1e-3f);
    Vector3 d;
    p->lookDirection(&d);
    // The camera takes its direction back from eye and target, which at
    // these coordinates keeps about three decimals.
    EXPECT_NEAR(d.x, camera->direction.x, 1e-3f);
    EXPECT_NEAR(d.z, camera->direction.z, 1e-3f);
}

class DemoDrive : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string base = testsupport::binaryDir() + "/bin/";
        rig.config->basePath = base;
        rig.config->dataPath = base + "uw1module";
        World* world = World::instance();
        world->load();
        ASSERT_GE(world->maps.count, 1);
        ASSERT_NE(nullptr, world->maps[0]);
        world->setLevel(0);
        map = world->currentMap;
        // The layout the drive relies on.
        ASSERT_EQ(TILE_OPEN, map->getTile(31, 2)->type);
        ASSERT_EQ(2, map->getTile(35, 2)->floorHeight);
        ASSERT_EQ(TILE_SOLID, map->getTile(36, 2)->type);
        ASSERT_EQ(TILE_SLOPE_PLUS_X, map->getTile(32, 19)->type);
        ASSERT_EQ(TILE_SLOPE_PLUS_X, map->getTile(33, 19)->type);
        ASSERT_EQ(4, map->getTile(37, 19)->floorHeight);
        ASSERT_EQ(2, map->getTile(38, 19)->floorHeight);
        ASSERT_EQ(TILE_SOLID, map->getTile(39, 19)->type);
    }

    Rig rig{false};
    Map* map = nullptr;
};

TEST_F(DemoDrive, IntoTheWallAlongItUpTheSlopeAndOffTheLedge) {
    Player* p = rig.player;
    // As the application starts: its start position and look, the camera,
    // then game mode once the player stands on the floor.
    p->setPosition(Vector3(11992.0f, 755.0f, 845.0f));
    p->setLookDirection(Vector3(0, 0, 1));
    p->activateCamera();
    ASSERT_TRUE(World::instance()->dropPlayerOnFloor());
    EXPECT_EQ(Vector3(11992.0f, HALL_FLOOR + 50.0f, 845.0f), p->feet);
    rig.setGameMode(true);
    rig.settle();
    EXPECT_NEAR(HALL_FLOOR + STANDING_GAP, p->feet.y, 1e-2f);
    EXPECT_EQ(11992.0f, p->feet.x);
    EXPECT_EQ(845.0f, p->feet.z);
    expectCameraAtEye(p);

    // A quarter turn to the right: five steps at 3 pi a second.
    rig.hold(MovementKeys::RIGHT);
    rig.frames(5);
    rig.release(MovementKeys::RIGHT);
    Vector3 d;
    p->lookDirection(&d);
    EXPECT_NEAR(1.0f, d.x, 1e-4f);
    EXPECT_EQ(HEADING_PLUS_X, p->uwDirection());
    EXPECT_EQ(Vector3(11992.0f, p->feet.y, 845.0f), p->feet) << "turning does not move";

    // Forward into the east wall at x = 13500.
    rig.hold(MovementKeys::FORWARD);
    for (int i = 0; i < 60; ++i) {
        rig.frame();
        ASSERT_LE(p->feet.x, 13500.0f - 77.0f + 0.01f) << "step " << i;
    }
    EXPECT_GT(p->feet.x, 13500.0f - 78.0f);
    EXPECT_NEAR(845.0f, p->feet.z, 1e-2f);
    EXPECT_NEAR(HALL_FLOOR + STANDING_GAP, p->feet.y, 1e-2f);
    expectCameraAtEye(p);

    // Half-left while walking: the wall turns the walk into a slide along it.
    rig.hold(MovementKeys::LEFT);
    rig.frames(2);
    rig.release(MovementKeys::LEFT);
    const float zBefore = p->feet.z;
    for (int i = 0; i < 50; ++i) {
        const float z = p->feet.z;
        rig.frame();
        ASSERT_LE(p->feet.x, 13500.0f - 77.0f + 0.01f) << "step " << i;
        ASSERT_GT(p->feet.z, z + 10.0f) << "step " << i;
    }
    EXPECT_GT(p->feet.z, zBefore + 700.0f);
    EXPECT_NEAR(HALL_FLOOR + STANDING_GAP, p->feet.y, 1e-2f);
    expectCameraAtEye(p);
    rig.releaseAll();
    rig.frames(10);

    // The great room: west of the slopes that rise to the dais, facing east.
    p->setPosition(tileCentre(30, 19, HALL_FLOOR + 10.0f));
    p->setLookDirection(Vector3(1, 0, 0));
    p->velocity = Vector3();
    rig.settle();
    EXPECT_NEAR(HALL_FLOOR + STANDING_GAP, p->feet.y, 1e-2f);

    rig.hold(MovementKeys::FORWARD);
    bool onSlope = false, onDais = false, fell = false;
    float lastY = p->feet.y;
    for (int i = 0; i < 120; ++i) {
        rig.frame();
        const Vector3& f = p->feet;
        if (f.x > 32 * 375.0f + 100 && f.x < 34 * 375.0f - 100) {
            // Climbing: between the two floors and never going down.
            EXPECT_GT(f.y, HALL_FLOOR + STANDING_GAP + 5.0f) << "step " << i;
            EXPECT_LT(f.y, DAIS_FLOOR) << "step " << i;
            EXPECT_GE(f.y, lastY - 1e-3f) << "step " << i;
            onSlope = true;
        }
        if (f.x > 34 * 375.0f + 77 && f.x < 38 * 375.0f - 77) {
            EXPECT_NEAR(DAIS_FLOOR + STANDING_GAP, f.y, 1e-2f) << "step " << i;
            onDais = true;
        }
        if (onDais && f.x > 38 * 375.0f && !p->onGround && f.y < lastY - 40.0f)
            fell = true;
        ASSERT_LE(f.x, 39 * 375.0f - 77.0f + 0.01f) << "step " << i;
        EXPECT_NEAR(tileCentre(30, 19).z, f.z, 1e-2f) << "step " << i;
        lastY = f.y;
    }
    EXPECT_TRUE(onSlope);
    EXPECT_TRUE(onDais);
    EXPECT_TRUE(fell);
    // Down on the hall floor beyond the dais, against the east wall.
    EXPECT_NEAR(HALL_FLOOR + STANDING_GAP, p->feet.y, 1e-2f);
    EXPECT_GT(p->feet.x, 39 * 375.0f - 78.0f);
    EXPECT_TRUE(p->onGround);
    EXPECT_TRUE(p->moveHit);
    expectCameraAtEye(p);
}

} // namespace
