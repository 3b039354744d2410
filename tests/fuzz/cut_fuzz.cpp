// The play-list reader on arbitrary bytes: an i16 count of NUL-terminated
// names; the list holds exactly the count when it is positive, else nothing,
// and no name holds a NUL.
#include <cstdint>
#include <cstdlib>

#include "core/Stream.h"
#include "frontend/CutscenePlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    InStream in(data, static_cast<u32>(size));
    CutscenePlayer player;
    player.files.add("stale");
    player.readList(in);
    int n = size >= 2 ? static_cast<int16_t>(data[0] | (data[1] << 8)) : -1;
    if (player.files.count != (n > 0 ? n : 0))
        std::abort();
    for (const std::string& name : player.files)
        if (name.find('\0') != std::string::npos)
            std::abort();
    return 0;
}
