// The stream readers and the text tokenizer on arbitrary bytes: the input is
// both the data and, read through the stream itself, the order of the reads.
// Every third input is also loaded as a "config.cfg".
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Config.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/Vector3.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Each round takes one byte as a selector, modulo 12, and the chosen reader then consumes what
// follows it, so one input fixes both the calls and their arguments.
void driveReaders(const uint8_t* data, size_t size) {
    InStream s(data, (u32)size);
    // Caps the rounds even if the cursor stopped advancing: 10 bytes allow 56 rounds.
    u32 limit = 4 * (u32)size + 16;
    for (u32 step = 0; step < limit && !s.isAtEnd(); ++step) {
        u32 before = s.cursor;
        switch (s.readByte() % 12) {
        case 0:
            s.readShort();
            break;
        case 1:
            s.readInt();
            break;
        case 2:
            s.readFloat();
            break;
        case 3:
            s.readBool();
            break;
        case 4:
            s.readVector3();
            break;
        case 5: {
            // A short of 0x0005 asks for 5 bytes; one with the top bit set is dropped and the next
            // int is the length, so -1 asks for 0xFFFFFFFF.
            u32 n = (u32)s.readShort();
            if (n & 0x8000)
                n = (u32)s.readInt(); // lengths from data, huge ones too
            u8* bytes = s.readBytes(n);
            // Evaluated after the read. Null is accepted only for a length beyond what remains or
            // a cursor past the end, so a zero-length read inside the data must still return a
            // block.
            check(bytes || n > s.remaining() || s.cursor > s.size);
            delete[] bytes;
            break;
        }
        case 6:
            s.readString();
            break;
        case 7: {
            u32 n = s.remaining();
            u8* rest = s.readRemaining();
            check((rest != nullptr) == (n > 0));
            if (rest)
                check(rest[n - 1] == s.buffer[s.size - 1]);
            delete[] rest;
            break;
        }
        case 8:
            s.getSymbol();
            break;
        case 9:
            s.getStringSymbol();
            break;
        case 10:
            delete[] s.readBytes(s.remaining());
            break;
        default:
            break;
        }
        // A cursor that wrapped would show here: 10 plus 0xFFFFFFFF is 9 in 32 bits.
        check(s.cursor >= before);
    }
    // Past the end the sentinels hold.
    s.cursor = s.size;
    check(s.readInt() == -1 && s.readShort() == 0xFFFF && s.readByte() == 0);
}

void driveTokenizer(const uint8_t* data, size_t size) {
    InStream a(data, (u32)size);
    // Size + 1 calls are enough if each token takes at least a byte: the extra one gets the empty
    // symbol that ends the loop.
    for (u32 i = 0; i <= size; ++i) {
        std::string sym = a.getSymbol();
        if (sym.empty())
            break;
        check(sym.find_first_of(" \t\r\n") == std::string::npos);
    }
    InStream b(data, (u32)size);
    for (u32 i = 0; i <= size && !b.isAtEnd(); ++i) {
        u32 before = b.cursor;
        std::string str = b.getStringSymbol();
        check(str.find('"') == std::string::npos);
        // Without this step, every later round would repeat the same call at the same cursor.
        if (b.cursor == before)
            b.getSymbol(); // past a missing start quote
    }
}

void loadAsConfig(const uint8_t* data, size_t size) {
    static const std::string path = fuzzsupport::scratchDir("zolt_fuzz_stream") + "config.cfg";
    fuzzsupport::writeScratchFile(path, data, size);
    globalConfig->load(path);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::keepFreedMemory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        fuzzsupport::installDiscardingLog();
        globalConfig = new Config();
        globalConfig->basePath = "/nonexistent-zolt-base/";
        globalConfig->dataPath = "";
        return true;
    }();
    (void)ready;
    // Also keeps the casts to u32 and the round limit, at most 4194320, from overflowing.
    if (size > (1u << 20))
        return 0;
    driveReaders(data, size);
    driveTokenizer(data, size);
    static unsigned counter = 0;
    // The first accepted input of a process is loaded, then the fourth, so an input run alone
    // always reaches the config reader.
    if (counter++ % 3 == 0)
        loadAsConfig(data, size);
    return 0;
}
