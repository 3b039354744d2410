// The LPF reader and frame decoder on arbitrary bytes: whatever the header,
// page table, pages and records say, every frame decodes within the file's
// bytes and the picture, and the show ends by itself once the frame count is
// reached.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Stream.h"
#include "frontend/CutscenePlayer.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// The whole picture is checked to lie in its block once, not byte by byte.
ZOLT_FUZZ_UNTRACED ZOLT_RANGE_CHECKED bool alphaLoop(const u8* pixels) {
    u32 bad = 0;
    for (int i = 0; i < LPF_PIXEL_COUNT; ++i) {
        u32 pixel;
        std::memcpy(&pixel, pixels + 4 * i, 4);
        // Alpha, the fourth byte (little-endian): 0 and 255 give 0, every
        // other value more.
        bad |= ((pixel >> 24) + 1) & 0xFE;
    }
    return bad == 0;
}

bool everyAlphaOpaqueOrClear(const u8* pixels) {
    checkRange(pixels, LPF_PIXEL_BYTES, false);
    return alphaLoop(pixels);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20))
        return 0;
    fuzzsupport::InputStream in(data, size);
    CutscenePlayer player;
    bool read = player.readAnimation(in);
    check(read == (size >= LPF_PAGES_OFFSET));
    if (!read)
        return 0;
    check(player.pagesSize == size - LPF_PAGES_OFFSET);
    // The pages are played where they lie in the input; what comes before
    // them was taken in and is not read again.
    check(player.pages == (size > LPF_PAGES_OFFSET ? data + LPF_PAGES_OFFSET : nullptr));
    fuzzsupport::UnreadableInput headerArea(data, LPF_PAGES_OFFSET);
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
