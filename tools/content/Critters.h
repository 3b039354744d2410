// The critters of both modules: each kind's sprite frames, drawn from eight
// view directions with a two-step idle sway and a fall when it dies, and the
// portrait the conversation screen shows of it. Goblins are small and
// long-eared; trolls are bigger, hunched, long-armed and tusked.
#pragma once

#include "writers/AnimPackWriter.h"
#include "writers/Image.h"

#include <string>
#include <vector>

namespace datagen {

enum class CritterBuild { Goblin, Troll };

struct CritterLook {
    Rgba skin, tunic, trousers;
    float bulk = 1.0f; // width factor of the body
    CritterBuild build = CritterBuild::Goblin;
};

// A kind of critter: the animation pack and variant its frames are, what it
// is called, how it is painted and its portrait. The variants of a pack
// share its frame sizes, so they share a build.
struct CritterKind {
    int pack, variant;
    u32 itemId;
    std::string name, plural;
    CritterLook look;
    std::string head; // the portrait's file
};

// Every kind, each pack's variants in order from 0.
const std::vector<CritterKind>& critterKinds();
// The kind of a pack's variant; throws when there is none.
const CritterKind& critterKind(int pack, int variant);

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
// The portrait, in the kind's skin.
Image paintCritterHead(const CritterKind& kind);

} // namespace datagen
