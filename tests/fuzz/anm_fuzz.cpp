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

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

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
        float sum = 0.0f;
        for (int f = 0; f < animation.frameCount; ++f)
            for (int b = 0; b < animation.boneCount; ++b)
                sum += animation.keyframes[f][b].position.x;
        (void)sum;
        for (int b = 0; b < animation.boneCount; ++b)
            check(animation.mask[b] == 1);
        animation.start(0.5f, true);
        check(animation.playing == 1);
    }
    return 0;
}
