/*
 * Serialises an animation pack through ByteWriter and builds the names of pack files and frame
 * images; a malformed pack throws, so the caller gets no partial bytes.
 */
#include "writers/AnimPackWriter.h"

#include <stdexcept>

namespace datagen {

Bytes encodeAnimPack(const AnimPack& pack) {
    // The sequence count is not written to the file, so a reader has to assume it.
    if (pack.sequences.size() != ANIM_SEQUENCE_COUNT)
        throw std::invalid_argument("a pack has exactly 160 sequences");
    ByteWriter w;
    w.cstring(pack.name);
    w.i32v(static_cast<i32>(pack.frames.size()));
    for (const auto& f : pack.frames) {
        w.f32v(f.width);
        w.f32v(f.height);
        w.f32v(f.hotspotX);
        w.f32v(f.hotspotY);
    }
    for (const auto& seq : pack.sequences) {
        w.i32v(static_cast<i32>(seq.size()));
        for (i32 frame : seq) {
            // With no frames every index fails, so such a pack must have only empty sequences.
            if (frame < 0 || frame >= static_cast<i32>(pack.frames.size()))
                throw std::invalid_argument("sequence names a frame the pack lacks");
            w.i32v(frame);
        }
    }
    return w.take();
}

std::string animPackFileName(int pack) {
    return "anpk" + std::to_string(pack) + ".dat";
}

std::string animPackFrameName(int pack, int variant, int frame) {
    return "anpk" + std::to_string(pack) + "_var" + std::to_string(variant) + "_frame" +
           std::to_string(frame) + ".tga";
}

} // namespace datagen
