// Helpers of the player tests: a settings object with an injected clock, the
// movement flags, and levels made current in the world.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "WorldTestSupport.h"
#include "core/Config.h"
#include "tests/core/CoreTestSupport.h"
#include "world/Map.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/World.h"

namespace playertest {

// Centre of tile (x, y) at the given height.
inline Vector3 tileCentre(int x, int y, float height = 0.0f) {
    return Vector3((x + 0.5f) * 375.0f, height, (y + 0.5f) * 375.0f);
}

class Rig {
  public:
    // Game mode (walking with collision) or fly mode; the clock starts at
    // 100 s.
    explicit Rig(bool gameMode = true) {
        config = coretest::makeConfig(dir.path() + "/");
        config->physicsRate = 60.0f;
        config->time = 100.0f;
        config->gameMode = gameMode;
        config->collision = gameMode;
        player = Player::instance();
        resetPlayer();
        player->speed = gameMode ? 2800.0f : 8000.0f;
        movementKeys.clearAll();
    }

    // The player lives for the whole process; table cases start afresh.
    void resetPlayer() {
        player->lastStepTime = config->time;
        player->carriedMove = Vector3();
        player->carriedFall = Vector3();
        player->pitchStep = 0;
        player->speedFactor = 1.0f;
        player->turnFactor = 1.0f;
        player->velocity = Vector3();
        player->fallVelocity = Vector3();
        player->onGround = false;
        player->moveHit = false;
        player->slideDepth = 0;
        player->trailHead = -1;
        player->trailTail = -1;
        player->turnRate = 7.853982f;
    }

    // As the application switches modes (game mode also turns faster than
    // the player's construction value).
    void setGameMode(bool game) {
        config->gameMode = game;
        config->collision = game;
        Player* p = Player::instance();
        p->speed = game ? 2800.0f : 8000.0f;
        if (game) {
            p->turnRate = 9.424778f;
            p->speedFactor = 1.0f;
            p->turnFactor = 1.0f;
        }
    }

    // Makes the level the world's current one.
    Map* useLevel(const worldtest::LevelBuilder& level) {
        Map* map = worldtest::loadMap(level.bytes());
        World* world = World::instance();
        world->maps.add(map);
        world->setLevel(world->maps.count - 1);
        return map;
    }

    void place(const Vector3& feet, const Vector3& look) {
        player->setPosition(feet);
        player->setLookDirection(look);
    }

    // One frame of dt seconds, and with it one step. At 30 frames a second
    // each step covers two steps of the physics rate (the velocities are
    // distances per such step).
    void frame(float dt = 1.0f / 30.0f) {
        config->frameTime = dt;
        config->time += dt;
        player->update();
    }
    void frames(int n, float dt = 1.0f / 30.0f) {
        for (int i = 0; i < n; ++i)
            frame(dt);
    }
    // Steps of the physics rate the last step covered.
    float rateSteps() const { return player->stepInterval * config->physicsRate; }

    void hold(MovementKeys::Flag flag) { movementKeys.flags[flag] = true; }
    void release(MovementKeys::Flag flag) { movementKeys.flags[flag] = false; }
    void releaseAll() { movementKeys.clearAll(); }

    // Stands on the floor below: a few steps of gravity and the probe.
    void settle() { frames(30); }

    testsupport::TempDir dir;
    Config* config;
    Player* player;
};

// A closed room: solid border, open floor at height 0 inside.
inline worldtest::LevelBuilder room(int w, int h) {
    worldtest::LevelBuilder level(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (x == 0 || y == 0 || x == w - 1 || y == h - 1)
                level.tile(x, y).type = 0;
    return level;
}

} // namespace playertest
