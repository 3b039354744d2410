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

} // namespace datagen
