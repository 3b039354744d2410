// One movement step of the player (walk, gravity, both collide-and-slide
// passes against the map) on the full-size module's busiest level, walking
// a tight circle where the most geometry is within reach.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "core/Config.h"
#include "world/Map.h"
#include "world/MovementKeys.h"
#include "world/Player.h"
#include "world/Tile.h"
#include "world/World.h"

namespace {

struct Setup {
    int level = -1;
    int tileX = 0, tileY = 0;
    int piecesInReach = 0;
};

// The level with the most objects and geometry pieces; in it, the open tile
// whose 3 x 3 window holds the most pieces.
Setup loadBusiestLevel() {
    globalConfig = new Config();
    globalConfig->setDefaults();
    globalConfig->basePath = std::string(ZOLT_BINARY_DIR) + "/bench/";
    globalConfig->dataPath = std::string(ZOLT_BINARY_DIR) + "/fullmodule";
    World* world = World::instance();
    world->load();

    Setup s;
    int best = -1;
    for (int i = 0; i < world->maps.count; ++i) {
        Map* m = world->maps[i];
        if (!m || !m->tiles)
            continue;
        int load = m->objects.count;
        for (int t = 0; t < m->width * m->height; ++t)
            load += m->tiles[t].pieces.count;
        if (load > best) {
            best = load;
            s.level = i;
        }
    }
    if (s.level < 0)
        return s;
    world->setLevel(s.level);
    Map* m = world->currentMap;
    for (int y = 1; y + 1 < m->height; ++y)
        for (int x = 1; x + 1 < m->width; ++x) {
            if (m->getTile(x, y)->type != TILE_OPEN)
                continue;
            int pieces = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    pieces += m->getTile(x + dx, y + dy)->pieces.count;
            if (pieces > s.piecesInReach) {
                s.piecesInReach = pieces;
                s.tileX = x;
                s.tileY = y;
            }
        }
    return s;
}

void BM_PlayerStep(benchmark::State& state) {
    static Setup setup = loadBusiestLevel();
    if (setup.level < 0) {
        state.SkipWithError("no level in the full-size module");
        return;
    }
    Config* config = globalConfig;
    config->gameMode = true;
    config->collision = true;
    config->frameTime = 1.0f / 30.0f;
    config->time = 1000.0f;
    Player::instance()->lastStepTime = 0.0f;

    Player* player = Player::instance();
    Tile* tile = World::instance()->currentMap->getTile(setup.tileX, setup.tileY);
    player->setPosition(
        Vector3((setup.tileX + 0.5f) * 375.0f, tile->corners[0].y + 10.0f, (setup.tileY + 0.5f) * 375.0f));
    player->setLookDirection(Vector3(0, 0, 1));
    player->turnRate = 9.424778f;
    movementKeys.flags[MovementKeys::FORWARD] = true;
    movementKeys.flags[MovementKeys::RIGHT] = true;
    // Land first, so the steps measured are walking ones.
    for (int i = 0; i < 30; ++i) {
        config->time += config->frameTime;
        player->update();
    }
    int steps = 0;
    for (auto _ : state) {
        // Hundreds of millions of frames would carry a float clock past the
        // point where a frame no longer moves it, and a step could no longer
        // be told by its time: the clock goes back by whole seconds now and
        // then, and the last step with it.
        if (config->time > 2000.0f) {
            config->time -= 1000.0f;
            player->lastStepTime -= 1000.0f;
        }
        config->time += config->frameTime;
        const float before = player->lastStepTime;
        player->update();
        steps += player->lastStepTime != before;
        benchmark::DoNotOptimize(player->feet);
    }
    // Every frame that takes time must step.
    if (steps != static_cast<int>(state.iterations()))
        state.SkipWithError("frames went by without a physics step");
    state.counters["level"] = setup.level;
    state.counters["pieces_in_reach"] = setup.piecesInReach;
    state.counters["on_ground"] = player->onGround;
}
BENCHMARK(BM_PlayerStep);

} // namespace

BENCHMARK_MAIN();
