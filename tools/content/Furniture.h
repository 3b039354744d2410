// The furniture models of both modules: modelled meshes with their own
// textures, one of them with a skeleton, its animation and a bone mask.
#pragma once

#include "writers/M5Writer.h"
#include "writers/ModuleFolder.h"

#include <string>
#include <vector>

namespace datagen {

struct FurnitureModel {
    std::string file; // "table.m5"
    M5Model model;
};

// Every model, in a fixed order: table, chair, bench, cupboard.
std::vector<FurnitureModel> furnitureModels();

// The models, the chair's ".anm" and ".msk" files and the models' textures.
// The bench has a skeleton but no ".anm" file: it loads without animation.
void writeFurniture(ModuleFolder& folder);

// The chair's animation: frames x bones keys, and the bones its mask names.
constexpr int CHAIR_ANIMATION_FRAMES = 8;
std::vector<AnmKey> chairAnimation();
std::vector<std::string> chairMaskedBones();

// The full-size module's large model: a statue of over a megabyte with a
// skeleton of STATUE_BONES bones and its animation, written with every
// member of the format a good exporter writes (scene info, transform
// extras, helper points, rigid and blended skin, colours, key tracks,
// sub-materials).
constexpr int STATUE_BONES = 256;
constexpr int STATUE_DIVISIONS = 40;
constexpr int STATUE_ANIMATION_FRAMES = 4;
FurnitureModel statue();
std::vector<AnmKey> statueAnimation();
void writeFullSizeFurniture(ModuleFolder& folder);

} // namespace datagen
