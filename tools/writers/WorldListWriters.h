// The world's three list files: "materials.dat", "levels.dat" and
// "itemqualities.dat". Each is its own format; they share only the string
// and integer encoding.
#pragma once

#include "core/Types.h"
#include "writers/ByteWriter.h"

#include <string>
#include <vector>

namespace datagen {

struct MaterialEntry {
    std::string frame0; // texture of frame 0; further frames are stem + "_k.tga"
    std::string description;
    i32 flags = 0; // 16 water and 32 lava on the automap
};

Bytes encodeMaterials(const std::vector<MaterialEntry>& materials);
Bytes encodeLevelList(const std::vector<std::string>& levelFiles);
// Exactly 96 words, 16 classes of 6 in class order, no count.
Bytes encodeItemQualities(const std::vector<std::string>& words);

} // namespace datagen
