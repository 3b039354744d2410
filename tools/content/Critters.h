// Frames of the critter animation packs: a small humanoid drawn from eight
// view directions with a two-step idle sway, and its fall when it dies.
#pragma once

#include "writers/AnimPackWriter.h"
#include "writers/Image.h"

#include <vector>

namespace datagen {

struct CritterLook {
    Rgba skin, tunic, trousers;
    float bulk = 1.0f; // width factor of the body
};

struct CritterPackImages {
    AnimPack pack;
    std::vector<Image> frames; // frame i of the pack
};

// view 0 seen from behind, 4 facing the viewer, 2 facing the viewer's right
Image paintCritterView(const CritterLook& look, int view, int step);
Image paintCritterDying(const CritterLook& look, int stage);
// Frames 2 d and 2 d + 1 idle in view d, then three dying frames; sequences
// 32 + d and 128 + d loop the idle pair, 12 is the fall.
CritterPackImages buildCritterPack(const std::string& name, const CritterLook& look);

} // namespace datagen
