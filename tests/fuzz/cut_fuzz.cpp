// The play-list reader on arbitrary bytes: an i16 count of NUL-terminated
// names; the list holds exactly the count when it is positive, else nothing,
// and no name holds a NUL. Lists that claim far more names than they have
// bytes are passed over. The first names that lead to the one animation of
// the data folder, however they spell it, all read the one copy kept of it.
#include <cstdint>
#include <cstdlib>

#include "core/ByteOrder.h"
#include "core/Config.h"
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

// Names looked up for their file, per input: each is a look in the folders.
const int NAMES_LOOKED_UP = 16;

// The data folder holds one small file, g.lpf, that names may lead to.
std::string gIdentity() {
    static std::string* identity = nullptr;
    if (!identity) {
        const std::string dir = fuzzsupport::scratchDir("zolt_fuzz_cut");
        globalConfig = new Config();
        globalConfig->setDefaults();
        globalConfig->basePath = dir;
        globalConfig->dataPath = dir;
        const uint8_t bytes[16] = {'L', 'P', 'F'};
        fuzzsupport::writeScratchFile(dir + "g.lpf", bytes, sizeof bytes);
        identity = new std::string(resolveInputPath("g.lpf"));
        if (identity->empty())
            std::abort();
    }
    return *identity;
}

// Every name of the list that leads to g.lpf reads the one stream kept of it.
void spellingsShareOneCopy(const Array<std::string>& names) {
    if (names.count == 0)
        return;
    const std::string identity = gIdentity();
    CutscenePlayer player;
    InStream* kept = nullptr;
    for (int i = 0; i < names.count && i < NAMES_LOOKED_UP; ++i) {
        if (player.identityOf(names[i]) != identity)
            continue;
        bool owned = false;
        InStream* in = player.readFile(names[i], owned);
        if (owned || (kept && in != kept))
            std::abort();
        kept = in;
    }
    if (player.keptFiles.count > 1 || player.filesRead > 1)
        std::abort();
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
    spellingsShareOneCopy(player->files);
    return 0;
}
