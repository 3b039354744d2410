// The LPF reader and frame decoder on arbitrary bytes: whatever the header,
// page table, pages and records say, every frame decodes within the file's
// bytes and the picture, and the show ends by itself once the frame count is
// reached.
#include <cstdint>
#include <cstdlib>

#include "core/Stream.h"
#include "frontend/CutscenePlayer.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

ZOLT_FUZZ_UNTRACED bool everyAlphaOpaqueOrClear(const u8* pixels) {
    for (int i = 0; i < LPF_PIXEL_COUNT; ++i)
        if (pixels[4 * i + 3] != 0 && pixels[4 * i + 3] != 255)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20))
        return 0;
    InStream in(data, static_cast<u32>(size));
    CutscenePlayer player;
    bool read = player.readAnimation(in);
    check(read == (size >= LPF_PAGES_OFFSET));
    if (!read)
        return 0;
    check(player.pagesSize == size - LPF_PAGES_OFFSET);
    // One file in the list: the end of its frames ends the show.
    player.files.add("fuzz.lpf");
    const u32 frames = player.frameCount();
    int steps = 0;
    bool going = true;
    while (going && steps < 64) {
        going = player.step();
        ++steps;
        check(player.globalFrame == steps);
    }
    if (frames <= 64)
        check(!going && player.finished && static_cast<u32>(steps) == (frames == 0 ? 1u : frames));
    else
        check(going && !player.finished);
    check(everyAlphaOpaqueOrClear(player.pixels));
    return 0;
}
