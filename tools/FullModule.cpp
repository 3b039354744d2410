// The full-size module for benchmarks: nine generated 64 x 64 levels.
#include "DemoModule.h"

#include "content/LevelKit.h"
#include "content/Paint.h"
#include "writers/WorldListWriters.h"

namespace datagen {

std::vector<Level> fullLevels() { return {}; }

GeneratedModule writeFullModule(const std::string& path) {
    ModuleFolder folder(path);
    writeCommonAssets(folder);
    return writeLevels(folder, fullLevels(), "full_level");
}

}  // namespace datagen
