// The weapon attack reader on arbitrary bytes: always 28 rows, an image at
// both positions or at neither, and every row drawable.
#include <cstdint>
#include <cstdlib>

#include "core/Stream.h"
#include "frontend/AttackAnimation.h"
#include "overlay/ScreenImage.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/shell/FakeGfxDriver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs over 1,048,576 bytes are passed over.
    if (size > (1u << 20))
        return 0;
    // One driver serves every input and is never deleted, so the global pointer stays valid
    // between calls.
    static inputtest::FakeGfxDriver* driver = new inputtest::FakeGfxDriver(640, 400);
    globalGfxDriver = driver;
    InStream in(data, static_cast<u32>(size));
    AttackAnimation set;
    set.read(in, 95.0f, 260.0f);
    if (set.images.count != ATTACK_ROW_COUNT || set.secondImages.count != ATTACK_ROW_COUNT)
        std::abort();
    for (int r = 0; r < ATTACK_ROW_COUNT; ++r) {
        if ((set.images[r] == nullptr) != (set.secondImages[r] == nullptr))
            std::abort();
        // The check above made both positions agree, so the first alone tells whether the row has
        // images.
        if (set.images[r] && set.images[r]->texture.empty())
            std::abort();
    }
    // Five types by seven frames give 35 pairs, negative numbers among them, each sent to both
    // draws; the calls only have to return.
    for (int type = -1; type <= 3; ++type)
        for (int frame = -1; frame <= 5; ++frame) {
            set.drawChargeFrame(frame, type);
            set.drawStrikeFrame(frame, type);
        }
    set.drawReadyFrame();
    return 0;
}
