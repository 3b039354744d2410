// Critter animation packs "anpk" N ".dat": a name, the frames' sizes and
// hotspots in pixels (hotspot from the top-left corner, y down) and exactly
// 160 sequences of frame numbers. The frame images are separate files,
// named by animPackFrameName.
#pragma once

#include "core/Types.h"
#include "writers/ByteWriter.h"

#include <string>
#include <vector>

namespace datagen {

constexpr int ANIM_SEQUENCE_COUNT = 160;
constexpr int ANIM_SEQ_DYING = 12;
constexpr int ANIM_SEQ_IDLE = 32;    // + view direction 0..7 (0 seen from behind, 4 facing)
constexpr int ANIM_SEQ_SECOND = 128; // + view direction; a looping set nothing enters

struct AnimFrame {
    float width = 0, height = 0, hotspotX = 0, hotspotY = 0;
};

struct AnimPack {
    std::string name;
    std::vector<AnimFrame> frames;
    std::vector<std::vector<i32>> sequences = std::vector<std::vector<i32>>(ANIM_SEQUENCE_COUNT);
};

Bytes encodeAnimPack(const AnimPack& pack);
std::string animPackFileName(int pack);                          // anpk12.dat
std::string animPackFrameName(int pack, int variant, int frame); // anpk12_var0_frame3.tga

} // namespace datagen
