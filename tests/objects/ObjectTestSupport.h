// Helpers of the object tests: base records and animation packs written byte
// by byte in their file formats.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tests/world/WorldTestSupport.h"

namespace objecttest {

using worldtest::Bytes;

inline Bytes& f32v(Bytes& b, float v) {
    unsigned int bits;
    std::memcpy(&bits, &v, 4);
    return b.i32v(static_cast<long>(bits));
}

struct BaseFields {
    long itemId = 100;
    bool pickable = false;
    bool container = false;
    int tileX = 1, tileY = 2, subX = 3, z = 0, subY = 4, heading = 0;
    int quantity = 1;
    std::string texture = "thing.tga";
    std::string article = "a";
    std::string name = "thing";
};

// The base part and the child count; the children and the class part follow.
inline Bytes baseRecord(const BaseFields& s, int childCount = 0) {
    Bytes b;
    b.i32v(s.itemId).u8v(0).u8v(s.pickable).u8v(s.container).u8v(0).i16v(0).u8v(0).u8v(1).i32v(0);
    b.str(s.texture);
    b.i16v(s.tileX)
        .i16v(s.tileY)
        .i16v(s.subX)
        .i16v(s.z)
        .i16v(s.subY)
        .i16v(s.heading)
        .i16v(s.quantity)
        .i16v(0);
    b.str(s.article).str(s.name).str(s.name + "s").str("");
    b.i16v(childCount);
    return b;
}

struct Frame {
    float width, height, hotspotX, hotspotY;
};

// An animation pack: name, frames, then 160 sequences (missing ones empty).
inline std::string animPack(const std::string& name, const std::vector<Frame>& frames,
                            const std::vector<std::pair<int, std::vector<int>>>& sequences) {
    Bytes b;
    b.str(name).i32v(static_cast<long>(frames.size()));
    for (const Frame& f : frames) {
        f32v(b, f.width);
        f32v(b, f.height);
        f32v(b, f.hotspotX);
        f32v(b, f.hotspotY);
    }
    for (int s = 0; s < 160; ++s) {
        const std::vector<int>* list = nullptr;
        for (const auto& seq : sequences)
            if (seq.first == s)
                list = &seq.second;
        b.i32v(list ? static_cast<long>(list->size()) : 0);
        if (list)
            for (int frame : *list)
                b.i32v(frame);
    }
    return b.data;
}

// The pack of the worked example: "ogre", two 20 x 30 frames with their
// hotspot at (10, 28), dying = [1], idle view 0 = [0, 1].
inline std::string ogrePack() {
    return animPack("ogre", {{20, 30, 10, 28}, {20, 30, 10, 28}}, {{12, {1}}, {32, {0, 1}}});
}

} // namespace objecttest
