// Giving back what a world load made, objects included, for the tests, the
// benchmarks and the fuzz targets that load again and again in one process
// (the program itself never unloads). Header only: the fuzz targets and the
// benchmarks do not link the tests' support library.
#pragma once

#include "core/ModuleAllowance.h"
#include "tests/support/Untraced.h"
#include "world/Map.h"
#include "world/World.h"

namespace testsupport {

// The current level's batches, the materials, every map with its objects
// (through the level's own teardown); the world's lists left empty and no
// level current, so that the next load starts from what this one left.
ZOLT_FUZZ_UNTRACED inline void unloadWorld() {
    World* w = World::instance();
    if (w->currentMap)
        w->currentMap->deactivate();
    for (int i = 0; i < w->materials.count; ++i)
        delete w->materials[i];
    for (int i = 0; i < w->maps.count; ++i) {
        if (!w->maps[i])
            continue;
        w->maps[i]->deleteObjects();
        delete w->maps[i];
    }
    w->materials.count = 0;
    w->maps.count = 0;
    w->levelFiles.count = 0;
    w->qualityWords.count = 0;
    w->currentMap = nullptr;
    w->currentLevel = -1;
    // What the levels, the level list and the materials held on the
    // module's allowance goes back with them.
    ModuleAllowance::instance().release(w->levelBytesBuilt + w->moduleBytes);
    w->levelBytesBuilt = 0;
    w->moduleBytes = 0;
}

} // namespace testsupport
