// The ".anm" reader on arbitrary bytes. The first byte gives the skeleton's
// bone count (0 to 15), the rest is the file. A load that succeeds must
// start, and its keyframes must all be reachable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/Config.h"
#include "core/Stream.h"
#include "models/Animation.h"
#include "models/M5Scene.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Frames past the end of the file share one keyframe row: each row is read
// once, however many frames point to it (a count may claim 32,767).
ZOLT_FUZZ_UNTRACED bool everyKeyframeReachable(const Animation& animation) {
    volatile float sum = 0.0f;
    const BoneKeyframe* last = nullptr;
    for (int f = 0; f < animation.frameCount; ++f) {
        const BoneKeyframe* row = animation.keyframes[f];
        if (!row)
            return false;
        if (row == last)
            continue;
        last = row;
        for (int b = 0; b < animation.boneCount; ++b)
            sum = sum + row[b].position.x;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    if (!globalConfig) {
        globalConfig = new Config();
        globalConfig->setDefaults();
    }
    BoneList bones;
    bones.boneCount = data[0] & 15;
    bones.bones = new Bone[bones.boneCount];
    for (int i = 0; i < bones.boneCount; ++i)
        bones.bones[i].name = "bone" + std::to_string(i);
    InStream anm(data + 1, static_cast<u32>(size - 1));
    Animation animation(&bones);
    if (animation.loadFromStreams("fuzz.anm", anm, nullptr)) {
        check(animation.frameCount >= 0);
        check(everyKeyframeReachable(animation));
        for (int b = 0; b < animation.boneCount; ++b)
            check(animation.mask[b] == 1);
        animation.start(0.5f, true);
        check(animation.playing == 1);
    }
    return 0;
}
