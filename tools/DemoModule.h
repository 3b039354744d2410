// The generated data modules: the demo dungeon that the program runs by
// default and the full-size module for benchmarks.
#pragma once

#include "writers/LevelWriter.h"
#include "writers/ModuleFolder.h"

#include <string>
#include <vector>

namespace datagen {

// World materials, in "materials.dat" order.
enum Material : i16 {
    MAT_STONE,
    MAT_BRICK,
    MAT_MOSS,
    MAT_PANEL,
    MAT_DARK_STONE,
    MAT_COBBLES,
    MAT_PLANKS,
    MAT_DIRT,
    MAT_MARBLE,
    MAT_CEILING,
    MAT_BEAMS,
    MAT_WATER,
    MAT_LAVA,
    MAT_WINDOW,
    MAT_COUNT
};

struct GeneratedModule {
    std::vector<std::string> levelFiles;
    size_t files = 0, bytes = 0, objects = 0;
};

// Shared by both modules: materials, textures with their description files,
// fonts, item qualities, critter packs and object pictures.
void writeCommonAssets(ModuleFolder& folder);
int materialCount();
// The picture of a world material's first frame.
std::string materialPicture(int material);
// Writes each level as prefix + number + ".lev" and "levels.dat" listing them.
GeneratedModule writeLevels(ModuleFolder& folder, const std::vector<Level>& levels,
                            const std::string& prefix);

// The levels of the demo dungeon, in level order.
std::vector<Level> demoLevels();
// The "uw1module" folder (emptied first) and "config.cfg" in programDir.
GeneratedModule writeDemoModule(const std::string& programDir);
// Nine generated 64 x 64 levels with hundreds of objects each.
std::vector<Level> fullLevels();
GeneratedModule writeFullModule(const std::string& folder);

} // namespace datagen
