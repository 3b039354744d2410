// Player movement on levels built in the test: the step schedule, walking,
// turning, pitch, gravity and jumps, fly mode, placing the player, and the
// camera following the feet. player_collide_test.cpp holds collide-and-slide
// against walls, steps, slopes and ledges.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "PlayerMotion.h"
#include "core/MathUtils.h"
#include "shell/Camera.h"
#include "shell/CameraController1stPerson.h"
#include "shell/InputInterface.h"
#include "world/WorldUnits.h"

namespace {

using namespace playertest;

Vector3 look(Player* p) {
    Vector3 d;
    p->lookDirection(&d);
    return d;
}

// A frame time of 20 ms less a little: 1.171875 steps of the physics rate.
const float STEP = 5.0f / 256.0f;

TEST(PlayerSteps, EveryFrameThatTakesTimeStepsOverItsOwnTime) {
    struct Case {
        const char* name;
        float dt;
        int frames;
        int steps;
    };
    const Case cases[] = {
        {"100 frames a second: every frame", 0.01f, 60, 60},
        {"30 frames a second: every frame", 1.0f / 30.0f, 30, 30},
        {"one slow frame: one step, none caught up", 0.5f, 1, 1},
        {"four slow frames", 2.0f, 4, 4},
        {"frames that take no time do not step", 0.0f, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(false);
        rig.player->lastStepTime = 0.0f;
        rig.player->velocity = Vector3();
        rig.place(Vector3(0, 0, 0), Vector3(0, 0, 1));
        rig.hold(MovementKeys::FORWARD);
        int steps = 0;
        float covered = 0.0f;
        for (int i = 0; i < c.frames; ++i) {
            float before = rig.player->lastStepTime;
            rig.frame(c.dt);
            if (rig.player->lastStepTime != before) {
                ++steps;
                covered += rig.rateSteps();
                EXPECT_EQ(rig.config->time, rig.player->lastStepTime) << "set to the time, not advanced";
                EXPECT_FLOAT_EQ(std::fmin(c.dt, Player::MAX_STEP_INTERVAL), rig.player->stepInterval)
                    << "the frame's own time, a long one counted as 0.1 s";
            }
        }
        EXPECT_EQ(c.steps, steps);
        // Fly speed is capped at 80 a step of the physics rate however long
        // the frames were.
        EXPECT_LE(rig.player->feet.z, 80.0f * covered + 0.01f);
        if (c.steps == 0) {
            EXPECT_EQ(0.0f, rig.player->feet.z);
        }
    }
}

TEST(PlayerWalk, ForwardReachesTheCapAndReleaseSlowsByAccelerationTimesFrameTime) {
    Rig rig;
    rig.useLevel(room(20, 20));
    rig.place(tileCentre(3, 3, DROP), Vector3(0, 0, 1));
    rig.settle();
    const float z0 = rig.player->feet.z;

    rig.hold(MovementKeys::FORWARD);
    // 0.5 x 2800 x STEP = 27.34375 a step, capped at 0.01 x 2800 = 28; each
    // moves by the velocity times the 1.171875 physics-rate steps it covers.
    const float speeds[] = {27.34375f, 28, 28, 28};
    float z = z0;
    for (float s : speeds) {
        rig.frame(STEP);
        expectNear(Vector3(0, 0, s), rig.player->velocity, 1e-4f);
        z += s * 1.171875f;
        EXPECT_NEAR(z, rig.player->feet.z, 1e-2f);
    }
    rig.release(MovementKeys::FORWARD);
    // Down by 1400 x STEP a step, stopping at 0.
    const float slowing[] = {0.65625f, 0.0f, 0.0f};
    for (float s : slowing) {
        rig.frame(STEP);
        expectNear(Vector3(0, 0, s), rig.player->velocity, 1e-3f);
    }
    EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-3f);

    // Back walks backwards; the speed factor scales the cap. A longer step
    // counts as a tenth of a second.
    rig.player->speedFactor = 0.5f;
    rig.hold(MovementKeys::BACK);
    rig.frame(0.125f);
    expectNear(Vector3(0, 0, -14), rig.player->velocity, 1e-4f);
}

TEST(PlayerWalk, LeftAndRightTurnAndPitchTiltsTheLook) {
    struct Case {
        const char* name;
        MovementKeys::Flag key;
        float turnFactor;
        Vector3 expected;
    };
    const float h = std::sqrt(0.5f);
    // 2.5 pi x 0.1 s (the longest a step covers) = a quarter of pi, starting
    // toward +z.
    const Case cases[] = {
        {"right turns from +z toward +x", MovementKeys::RIGHT, 1.0f, {h, 0, h}},
        {"left turns from +z toward -x", MovementKeys::LEFT, 1.0f, {-h, 0, h}},
        {"the turn factor scales the turn", MovementKeys::RIGHT, 2.0f, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.useLevel(room(20, 20));
        rig.place(tileCentre(10, 10), Vector3(0, 0, 1));
        rig.player->turnFactor = c.turnFactor;
        rig.hold(c.key);
        rig.frame(0.125f); // counts as 0.1 s
        expectNear(c.expected, look(rig.player), 1e-5f);
        // Turning alone does not walk.
        EXPECT_EQ(0.0f, rig.player->velocity.x);
        EXPECT_EQ(0.0f, rig.player->velocity.z);
    }

    {
        SCOPED_TRACE("turning while walking pushes along the look from before the turn");
        Rig rig;
        rig.useLevel(room(20, 20));
        rig.place(tileCentre(10, 10, DROP), Vector3(0, 0, 1));
        rig.settle();
        rig.hold(MovementKeys::FORWARD);
        rig.hold(MovementKeys::RIGHT);
        rig.frame(STEP);
        EXPECT_EQ(0.0f, rig.player->velocity.x);
        EXPECT_NEAR(27.34375f, rig.player->velocity.z, 1e-4f);
        EXPECT_GT(look(rig.player).x, 0.0f);
    }

    Rig rig;
    rig.useLevel(room(20, 20));
    rig.place(tileCentre(10, 10, DROP), Vector3(0, 0, 1));
    rig.settle();
    for (int i = 0; i < 7; ++i)
        rig.player->changePitchStep(1);
    rig.frame(STEP);
    // Five pitch steps lift the look by 1.0 before normalising.
    expectNear(Vector3(0, h, h), look(rig.player), 1e-5f);
    // The walk follows the look as it was before the step, vertical part
    // included: looking up walks slower.
    rig.hold(MovementKeys::FORWARD);
    rig.frame(STEP);
    expectNear(Vector3(0, 0, 27.34375f * h), rig.player->velocity, 1e-4f);
    EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-3f) << "walking looking up does not climb";
}

TEST(PlayerWalk, StandingStillOnTheFloorNeverMoves) {
    Rig rig;
    rig.useLevel(room(10, 10));
    rig.place(tileCentre(5, 5, 200.0f), Vector3(0, 0, 1));
    rig.settle();
    ASSERT_TRUE(rig.player->onGround);
    const Vector3 rest = rig.player->feet;
    expectNear(tileCentre(5, 5, STANDING_GAP), rest, 1e-3f);
    for (int i = 0; i < 100; ++i) {
        rig.frame();
        ASSERT_EQ(rest, rig.player->feet) << "step " << i;
    }
    // Standing, gravity keeps its fall velocity at the cap.
    expectNear(Vector3(0, -50, 0), rig.player->fallVelocity, 1e-4f);
}

TEST(PlayerJump, RisesWithGravityLandsAndOnlyJumpsFromTheGround) {
    Rig rig;
    rig.useLevel(room(10, 10));
    rig.place(tileCentre(5, 5, DROP), Vector3(0, 0, 1));
    rig.settle();
    ASSERT_TRUE(rig.player->onGround);
    const float floorY = rig.player->feet.y;
    ASSERT_NEAR(STANDING_GAP, floorY, 1e-3f);

    rig.player->jump();
    EXPECT_EQ(Vector3(0, 45, 0), rig.player->fallVelocity);
    EXPECT_FALSE(rig.player->onGround);
    rig.player->fallVelocity = Vector3(0, 44, 0);
    rig.player->jump();
    EXPECT_EQ(Vector3(0, 44, 0), rig.player->fallVelocity) << "no jump in the air";
    rig.player->jumpForward();
    EXPECT_EQ(Vector3(0, 44, 0), rig.player->fallVelocity) << "no forward jump in the air";
    rig.player->fallVelocity = Vector3(0, 45, 0);

    // Each step: 45 less 441.9 x its interval; the rise over it is the
    // mean of the velocities before and after less half of a physics-rate
    // step's gravity, for each physics-rate step it covers.
    const float dt = 1.0f / 30.0f;
    float vy = 45.0f, y = floorY, peak = floorY;
    for (int i = 0; i < 2; ++i) {
        rig.frame(dt);
        const float before = vy;
        vy -= rig.player->stepInterval * 441.9f;
        y += ((before + vy) * 0.5f - 441.9f / 120.0f) * rig.rateSteps();
        EXPECT_NEAR(vy, rig.player->fallVelocity.y, 1e-3f) << "step " << i;
        EXPECT_NEAR(y, rig.player->feet.y, 1e-2f) << "step " << i;
        peak = std::fmax(peak, rig.player->feet.y);
    }
    EXPECT_GT(peak, floorY + 40.0f);
    rig.frames(20, dt);
    EXPECT_TRUE(rig.player->onGround);
    EXPECT_NEAR(floorY, rig.player->feet.y, 1e-2f);
}

TEST(PlayerJump, ForwardJumpCarriesThirtyAlongTheLook) {
    Rig rig;
    rig.useLevel(room(20, 10));
    rig.place(tileCentre(5, 5, DROP), Vector3(1, 0, 0));
    rig.settle();
    rig.player->jumpForward();
    expectNear(Vector3(30, 45, 0), rig.player->fallVelocity, 1e-5f);
    rig.frame();
    EXPECT_NEAR(tileCentre(5, 5).x + 30.0f * rig.rateSteps(), rig.player->feet.x, 1e-2f);
    EXPECT_NEAR(30.0f, rig.player->fallVelocity.x, 1e-5f) << "kept until the next jump";
    rig.frames(20);
    EXPECT_TRUE(rig.player->onGround);
    EXPECT_GT(rig.player->feet.x, tileCentre(5, 5).x + 150.0f);
    // Standing, gravity goes on and the cap shortens the whole vector: the
    // horizontal part shrinks but stays until the next jump.
    rig.frames(30);
    EXPECT_NEAR(50.0f, rig.player->fallVelocity.length(), 1e-3f);
    EXPECT_GT(rig.player->fallVelocity.x, 0.0f);
    EXPECT_LT(rig.player->fallVelocity.x, 30.0f);
    EXPECT_EQ(0.0f, rig.player->fallVelocity.z);
}

// A 30 x 30 room, the player dropped near its west wall facing east, then
// a second of frames of dt in which he lands.
void landInTheBigRoom(Rig& rig, float dt) {
    rig.useLevel(room(30, 30));
    rig.place(tileCentre(3, 15, DROP), Vector3(1, 0, 0));
    rig.frames(static_cast<int>(1.0f / dt + 0.5f), dt);
    ASSERT_TRUE(rig.player->onGround);
}

// The same jump and walk at 20, 60, 200 and 1000 frames a second: each step
// covers its own interval, so what the player does per second does not
// depend on how often the frames come. A jump peaks where steps at the
// physics rate take it: 45 up less 441.9 / 60 a step, about 115 above the
// floor; near the top, where a thousandth of a second rises less than a
// smallest move, the short rises add up instead of being lost.
TEST(PlayerRates, JumpsAndWalksTheSameAtEveryFrameRate) {
    const float PEAK = 115.0f;
    const float GROUND_PER_SECOND = 28.0f * 60.0f;
    for (float fps : {20.0f, 60.0f, 200.0f, 1000.0f}) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        const float dt = 1.0f / fps;
        const int second = static_cast<int>(fps);
        Rig rig;
        ASSERT_NO_FATAL_FAILURE(landInTheBigRoom(rig, dt));
        const float floorY = rig.player->feet.y;

        rig.player->jump();
        float peak = floorY;
        for (int i = 0; i < second; ++i) {
            rig.frame(dt);
            peak = std::fmax(peak, rig.player->feet.y);
        }
        EXPECT_NEAR(peak - floorY, PEAK, 0.05f * PEAK);
        EXPECT_TRUE(rig.player->onGround) << "landed within the second";
        EXPECT_NEAR(floorY, rig.player->feet.y, 1.0f) << "a move of 1 or less is dropped";

        rig.hold(MovementKeys::FORWARD);
        rig.frames(second / 4, dt); // up to speed
        const float x0 = rig.player->feet.x;
        rig.frames(second, dt);
        EXPECT_NEAR(rig.player->feet.x - x0, GROUND_PER_SECOND, 0.05f * GROUND_PER_SECOND);
        EXPECT_NEAR(floorY, rig.player->feet.y, 1.0f);
    }
}

// A display at 60 Hz whose frames come up to half a millisecond early or
// late: every frame moves the camera, by that frame's own time (none stands
// still and none makes up for one that did), walking round in a circle and
// flying straight ahead.
TEST(PlayerRates, AtSixtyHertzWithJitterEveryFrameMovesTheCameraByItsOwnTime) {
    struct Case {
        const char* name;
        bool gameMode;
        std::vector<MovementKeys::Flag> keys;
        float perSecond; // at full speed
    };
    const Case cases[] = {
        {"walking", true, {MovementKeys::FORWARD, MovementKeys::RIGHT}, 28.0f * 60.0f},
        {"flying", false, {MovementKeys::FORWARD}, 80.0f * 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.gameMode);
        rig.useLevel(room(10, 10));
        rig.place(tileCentre(5, 5, c.gameMode ? DROP : 300.0f), Vector3(0, 0, 1));
        rig.settle();
        for (MovementKeys::Flag k : c.keys)
            rig.hold(k);
        rig.frames(30, 1.0f / 60.0f); // up to speed
        std::mt19937 random(7);
        std::uniform_real_distribution<float> jitter(-0.0005f, 0.0005f);
        Camera* camera = rig.player->cameraController->camera;
        int still = 0, offItsTime = 0, firstOff = -1;
        for (int i = 0; i < 600; ++i) {
            const Vector3 eye = camera->position;
            const float dt = 1.0f / 60.0f + jitter(random);
            rig.frame(dt);
            const float moved = (camera->position - eye).length();
            still += moved == 0.0f;
            if (std::fabs(moved - c.perSecond * dt) > 0.01f * c.perSecond * dt && offItsTime++ == 0)
                firstOff = i;
        }
        EXPECT_EQ(0, still);
        EXPECT_EQ(0, offItsTime) << "first at frame " << firstOff;
        if (c.gameMode) {
            EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-2f) << "walked round on the floor";
        }
    }
}

// Walking at the mouse's slowest a frame of a thousandth or two of a second
// moves less than the collision takes; the short moves add up, and the walk
// covers what it would at 60 frames a second.
TEST(PlayerRates, SlowWalkingKeepsWalkingAtHighFrameRates) {
    for (float fps : {1000.0f, 2500.0f}) {
        SCOPED_TRACE(std::to_string(fps) + " frames a second");
        const float dt = 1.0f / fps;
        const int second = static_cast<int>(fps);
        Rig rig;
        ASSERT_NO_FATAL_FAILURE(landInTheBigRoom(rig, dt));
        const Vector3 rest = rig.player->feet;

        rig.player->speedFactor = 0.4f;
        rig.hold(MovementKeys::FORWARD);
        rig.frames(second / 4, dt); // up to speed
        ASSERT_LT(0.4f * 28.0f * dt * 60.0f, Player::SMALLEST_MOVE) << "each frame alone moves too little";
        const float x0 = rig.player->feet.x;
        rig.frames(second, dt);
        const float perSecond = 0.4f * 28.0f * 60.0f;
        EXPECT_NEAR(rig.player->feet.x - x0, perSecond, 0.02f * perSecond);
        EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-2f) << "on the floor";
        EXPECT_NEAR(rest.z, rig.player->feet.z, 1e-3f);

        // Released, he stops where the walk took him: what is left over is
        // less than a smallest move.
        rig.releaseAll();
        rig.frames(second / 4, dt);
        const Vector3 stopped = rig.player->feet;
        rig.frames(second, dt);
        EXPECT_EQ(stopped, rig.player->feet);
    }
}

// A slow frame (the game was busy, or paused) counts as at most a tenth of
// a second: a jump taken on it still rises, and a walk does not leap.
TEST(PlayerRates, SlowFrameNeitherSpoilsAJumpNorFlingsAWalk) {
    for (float slow : {0.15f, 0.5f, 5.0f}) {
        SCOPED_TRACE(std::to_string(slow) + " s");
        const float dt = 1.0f / 60.0f;
        Rig rig;
        ASSERT_NO_FATAL_FAILURE(landInTheBigRoom(rig, dt));
        const float floorY = rig.player->feet.y;

        rig.player->jump();
        rig.frame(slow);
        float peak = rig.player->feet.y;
        for (int i = 0; i < 60; ++i) {
            rig.frame(dt);
            peak = std::fmax(peak, rig.player->feet.y);
        }
        EXPECT_NEAR(peak - floorY, 115.0f, 0.05f * 115.0f);
        EXPECT_TRUE(rig.player->onGround);

        rig.hold(MovementKeys::FORWARD);
        rig.frames(30, dt);
        const float x0 = rig.player->feet.x;
        rig.frame(slow);
        EXPECT_LE(rig.player->feet.x - x0, 28.0f * 60.0f * Player::MAX_STEP_INTERVAL + 1e-2f);
        EXPECT_GT(rig.player->feet.x - x0, 28.0f * 60.0f * 0.1f - 1.0f)
            << "the step covers a tenth of a second";
    }
}

TEST(PlayerFly, FliesInEveryDirectionThroughWallsWithoutGravity) {
    struct Case {
        const char* name;
        std::vector<MovementKeys::Flag> keys;
        Vector3 lookDir;
        Vector3 velocity;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"forward", {MovementKeys::FORWARD}, {1, 0, 0}, {80, 0, 0}},
        {"back", {MovementKeys::BACK}, {1, 0, 0}, {-80, 0, 0}},
        {"strafe right", {MovementKeys::RIGHT}, {0, 0, 1}, {80, 0, 0}},
        {"strafe left", {MovementKeys::LEFT}, {0, 0, 1}, {-80, 0, 0}},
        {"strafe right looking along +x", {MovementKeys::RIGHT}, {1, 0, 0}, {0, 0, -80}},
        {"E rises", {MovementKeys::KEY_E}, {0, 0, 1}, {0, 80, 0}},
        {"Q sinks", {MovementKeys::KEY_Q}, {0, 0, 1}, {0, -80, 0}},
        // Only the horizontal part of the look pushes: forward never climbs.
        {"forward looking up", {MovementKeys::FORWARD}, {0, 1, 1}, {0, 0, 80}},
        {"forward and E", {MovementKeys::FORWARD, MovementKeys::KEY_E}, {1, 0, 0}, {80 * h, 80 * h, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(false);
        rig.useLevel(room(10, 10));
        const Vector3 start = tileCentre(5, 5, 500.0f);
        rig.place(start, c.lookDir);
        for (MovementKeys::Flag k : c.keys)
            rig.hold(k);
        float covered = 0.0f;
        for (int i = 0; i < 30; ++i) {
            rig.frame();
            covered += rig.rateSteps();
        }
        expectNear(c.velocity, rig.player->velocity, 1e-3f);
        // A second at 80 a physics-rate step (the first is already capped)
        // carries the player through the border walls.
        EXPECT_NEAR(covered, 60.0f, 0.01f);
        expectNear(start + c.velocity * covered, rig.player->feet, 0.05f);
        expectNear(rig.player->feet + Vector3(0, 190, 0), rig.player->cameraController->position, 1e-3f);

        // Released, every part slows by 0.5 x 8000 x the step's interval.
        rig.releaseAll();
        rig.frame(STEP);
        Vector3 v = c.velocity;
        const float d = 4000.0f * STEP;
        auto slowed = [d](float s) { return s > 0 ? std::fmax(0.0f, s - d) : std::fmin(0.0f, s + d); };
        expectNear(Vector3(slowed(v.x), slowed(v.y), slowed(v.z)), rig.player->velocity, 1e-3f);
    }
}

// Fly mode can leave the player rising; back in game mode the leftover
// vertical speed must not carry him into the ceiling or the floor.
TEST(PlayerFly, BackInGameModeNoVerticalDriftRemains) {
    for (MovementKeys::Flag key : {MovementKeys::KEY_E, MovementKeys::KEY_Q}) {
        SCOPED_TRACE(key == MovementKeys::KEY_E ? "rising" : "sinking");
        Rig rig(false);
        rig.useLevel(room(10, 10));
        rig.place(tileCentre(5, 5, 400.0f), Vector3(0, 0, 1));
        rig.hold(key);
        rig.frame(); // 160 up or down, two physics-rate steps
        ASSERT_GT(rig.player->feet.y, 0.0f) << "still above the floor";
        ASSERT_NE(0.0f, rig.player->velocity.y);
        rig.setGameMode(true);
        rig.releaseAll();
        rig.frames(40);
        EXPECT_EQ(0.0f, rig.player->velocity.y);
        EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-2f);
        rig.hold(MovementKeys::FORWARD);
        rig.frames(5);
        EXPECT_NEAR(28.0f, rig.player->velocity.length(), 1e-3f) << "the walking cap is all horizontal";
        EXPECT_NEAR(STANDING_GAP, rig.player->feet.y, 1e-2f);
    }
}

TEST(PlayerMove, WithoutCollisionTheVelocityAppliesAndGravityDoesNot) {
    Rig rig;
    rig.config->collision = false;
    rig.useLevel(room(10, 10));
    rig.place(tileCentre(5, 5, 300.0f), Vector3(1, 0, 0));
    rig.hold(MovementKeys::FORWARD);
    float covered = 0.0f;
    for (int i = 0; i < 40; ++i) {
        rig.frame();
        covered += rig.rateSteps();
    }
    expectNear(tileCentre(5, 5, 300.0f) + Vector3(28.0f * covered, 0, 0), rig.player->feet, 0.05f);
}

// Where the level puts the player: a teleport lands him 50 above the
// destination tile's floor, as does dropping him onto the floor below, and
// gravity then stands him on it.
TEST(PlayerStart, TeleportAndDropPlaceTheFeetAboveTheLevelsFloor) {
    Rig rig;
    worldtest::LevelBuilder level = room(10, 10);
    level.tile(3, 6).height = 3;
    rig.useLevel(level);
    World* world = World::instance();
    rig.place(tileCentre(5, 5, 600.0f), Vector3(0, 0, 1));

    world->requestTeleport(0, 3, 6);
    world->update();
    EXPECT_EQ(tileCentre(3, 6, 3 * FLOOR_STEP + 50.0f), rig.player->feet);
    expectNear(rig.player->feet + Vector3(0, 190, 0), rig.player->cameraController->position, 1e-3f);
    rig.settle();
    expectNear(tileCentre(3, 6, 3 * FLOOR_STEP + STANDING_GAP), rig.player->feet, 1e-2f);

    rig.place(Vector3(2000.0f, 900.0f, 1500.0f), Vector3(0, 0, 1));
    ASSERT_TRUE(world->dropPlayerOnFloor());
    EXPECT_EQ(Vector3(2000.0f, 50.0f, 1500.0f), rig.player->feet);
    rig.settle();
    expectNear(Vector3(2000.0f, STANDING_GAP, 1500.0f), rig.player->feet, 1e-2f);
}

class MouseAtAngles : public InputInterface {
  public:
    void reset() override {}
    bool acquireKeyboard() override { return true; }
    bool acquireMouse() override { return true; }
    bool unacquireKeyboard() override { return true; }
    bool unacquireMouse() override { return true; }
    bool poll(u32) override { return true; }
    void setMouseRange(MouseRange*, u32) override {}
    MouseRange* getMouseRange() override { return nullptr; }
    void setBindings(KeyBindingTable*, u32) override {}
    KeyBindingTable* getBindings() override { return nullptr; }
    void releaseAll(u32) override {}
    bool isDown(u16) override { return false; }
    bool wasPressed(u16) override { return false; }
    double* getMousePosition(double out[3]) override {
        out[0] = position[0];
        out[1] = position[1];
        out[2] = position[2];
        return out;
    }
    void setMousePosition(const double p[3]) override {
        for (int i = 0; i < 3; ++i)
            position[i] = p[i];
    }
    Vector3* getPickRay(Vector3* out, const Matrix*) override { return out; }
    double position[3] = {0, 0, 0};
};

TEST(PlayerCamera, FollowsTheFeetAtEyeHeight) {
    Rig rig;
    rig.useLevel(room(10, 10));
    rig.place(tileCentre(3, 3, 100.0f), Vector3(0, 0, 1));
    Camera* camera = rig.player->cameraController->camera;
    expectNear(tileCentre(3, 3, 290.0f), camera->position, 1e-3f);
    rig.player->activateCamera();
    EXPECT_EQ(camera, globalCurrentCamera);
    rig.hold(MovementKeys::FORWARD);
    rig.frames(10);
    expectNear(rig.player->feet + Vector3(0, 190, 0), camera->position, 1e-3f);
    expectNear(Vector3(0, 0, 1), camera->direction, 1e-5f);
    EXPECT_GT(rig.player->feet.z, tileCentre(3, 3).z + 200.0f);

    // Another camera in use stays in use.
    Camera other(1.0f, 1000);
    other.apply();
    rig.frames(3);
    EXPECT_EQ(&other, globalCurrentCamera);
    globalCurrentCamera = nullptr;
}

TEST(PlayerCamera, FlyModeLooksWithTheViewMouse) {
    MouseAtAngles mouse;
    globalInputDriver = &mouse;
    Rig rig(false);
    rig.useLevel(room(10, 10));
    rig.place(tileCentre(5, 5, 300.0f), Vector3(0, 0, 1));
    // Yaw a quarter turn from -z toward +x, level pitch.
    mouse.position[0] = 1.5707963705062866;
    rig.frame();
    expectNear(Vector3(1, 0, 0), look(rig.player), 1e-5f);
    EXPECT_NEAR(3.14159265f / 2, rig.player->lookRotation(), 1e-5f);
    EXPECT_EQ(HEADING_PLUS_X, rig.player->uwDirection());

    // The mouse steers only in fly mode.
    rig.setGameMode(true);
    mouse.position[0] = 0.0;
    rig.frame();
    expectNear(Vector3(1, 0, 0), look(rig.player), 1e-5f);
    globalInputDriver = nullptr;
}

} // namespace
