// Cutscene files: LPF ("large page") animations of 320 x 200 palette
// pictures, each frame a run/skip/dump delta over the one before, and the
// ".cut" play lists that name them in playing order.
#pragma once

#include "writers/ByteWriter.h"

#include <array>
#include <string>
#include <vector>

namespace datagen {

constexpr int ANIM_WIDTH = 320;
constexpr int ANIM_HEIGHT = 200;
constexpr int ANIM_PIXELS = ANIM_WIDTH * ANIM_HEIGHT;
constexpr size_t ANIM_PAGE_BYTES = 65536;
constexpr size_t ANIM_PAGES_START = 2816; // header, colour cycling, palette, page table
constexpr int ANIM_MAX_PAGES = 256;

// One picture: a palette index per pixel, rows from the top.
using IndexedFrame = std::vector<u8>;

struct PaletteEntry {
    u8 r = 0, g = 0, b = 0;
};

struct Animation {
    std::array<PaletteEntry, 256> palette{};
    u16 framesPerSecond = 10;
    std::vector<IndexedFrame> frames; // each ANIM_PIXELS long
};

// The delta of `current` over `previous`: unchanged pixels are skipped,
// repeated indices become runs, the rest is dumped. Without a previous
// picture every pixel is written (the player's picture starts blank and a
// file may follow any other in a list). Ends with the end-of-frame code.
Bytes encodeRunSkipDump(const IndexedFrame* previous, const IndexedFrame& current);

// The whole file: frame 0 against nothing, each later frame against the one
// before; records packed into as many full pages as they need. Throws when
// the animation does not fit the format's limits.
Bytes encodeLpf(const Animation& animation);

// Count, then the file names, each ended by a NUL.
Bytes encodeCutList(const std::vector<std::string>& files);

} // namespace datagen
