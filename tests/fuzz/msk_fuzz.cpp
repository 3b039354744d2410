// The ".msk" reader on arbitrary text, over a four-bone skeleton and a
// one-frame animation. It must end, and mask only bones it names.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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
    static const char* NAMES[4] = {"Spine", "spine", "L Hand", ""};
    BoneList bones;
    bones.boneCount = 4;
    bones.bones = new Bone[4];
    for (int i = 0; i < 4; ++i)
        bones.bones[i].name = NAMES[i];
    const u8 anmBytes[4] = {0, 0, 4, 0}; // no frames, four bones
    InStream anm(anmBytes, sizeof(anmBytes));
    InStream mask(data, static_cast<u32>(size));
    Animation animation(&bones);
    check(animation.loadFromStreams("fuzz.anm", anm, &mask));
    std::string text(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < 4; ++i)
        if (animation.mask[i] == 0)
            check(text.find("\"" + std::string(NAMES[i]) + "\"") != std::string::npos);
    return 0;
}
