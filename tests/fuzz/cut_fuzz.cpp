// The play-list reader on arbitrary bytes: an i16 count of NUL-terminated
// names; the list holds exactly the count when it is positive, else nothing,
// and no name holds a NUL. Lists that claim far more names than they have
// bytes are passed over.
#include <cstdint>
#include <cstdlib>

#include "core/ByteOrder.h"
#include "core/Stream.h"
#include "frontend/CutscenePlayer.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Every name takes at least its NUL. A count far beyond the bytes is empty
// name after empty name past the end, thousands of them for each input: a
// few past the end reach the same code.
const int NAMES_PAST_THE_END = 16;

// readList's own compares are what steer the fuzzer, not this check's.
ZOLT_FUZZ_UNTRACED bool noNameHoldsANul(const Array<std::string>& names) {
    for (const std::string& name : names)
        if (name.find('\0') != std::string::npos)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const int n = size >= 2 ? loadLittleEndian<i16>(data) : -1;
    if (n > static_cast<int>(size) - 2 + NAMES_PAST_THE_END)
        return 0;
    InStream in(data, static_cast<u32>(size));
    // One player for every input: only its list is read, and a new one would
    // clear a picture buffer of 256,000 bytes each time.
    static CutscenePlayer* player = new CutscenePlayer();
    player->files.add("stale");
    player->readList(in);
    if (player->files.count != (n > 0 ? n : 0))
        std::abort();
    if (!noNameHoldsANul(player->files))
        std::abort();
    return 0;
}
