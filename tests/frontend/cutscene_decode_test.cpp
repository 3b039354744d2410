// The RunSkipDump decoder against a plain pixel-at-a-time decoder of the same
// format, kept here as the reference: whatever the stream (short and long
// runs, skips and dumps, streams cut inside an operation, counts past the
// last pixel), the picture and the end position agree byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LpfFixtures.h"
#include "frontend/CutscenePlayer.h"

using lpftest::bytes;

namespace {

// The format decoded one pixel at a time, each write checked on its own.
struct ReferenceDecoder {
    u8 pixels[LPF_PIXEL_BYTES];
    int cursor = 0;
    const Color* palette = nullptr;

    void putPixel(u8 index) {
        if (cursor >= 0 && cursor <= LPF_PIXEL_BYTES - 4) {
            const Color& c = palette[index];
            u8* p = pixels + cursor;
            p[0] = static_cast<u8>(static_cast<int>(c.b));
            p[1] = static_cast<u8>(static_cast<int>(c.g));
            p[2] = static_cast<u8>(static_cast<int>(c.r));
            p[3] = 255;
        }
        cursor += 4;
    }

    void decode(const u8* data, const u8* end) {
        cursor = 0;
        const u8* p = data;
        while (p < end && cursor < LPF_PIXEL_BYTES) {
            const u8 b = *p++;
            if (b == 0) {
                // Short run: count, index.
                if (p >= end)
                    return;
                int n = *p++;
                if (p >= end)
                    return;
                const u8 index = *p++;
                while (n-- > 0 && cursor < LPF_PIXEL_BYTES)
                    putPixel(index);
            } else if (b < 0x80) {
                // Short dump of b indices.
                for (int i = 0; i < b; ++i) {
                    if (p >= end)
                        return;
                    if (cursor < LPF_PIXEL_BYTES)
                        putPixel(*p);
                    ++p;
                }
            } else if (b > 0x80) {
                cursor += 4 * (b & 0x7F);
            } else {
                if (end - p < 2)
                    return;
                const int w = p[0] | (p[1] << 8);
                p += 2;
                if (w == 0)
                    return;
                if (w < 0x8000) {
                    cursor += 4 * w;
                } else if ((w & 0x7FFF) < 0x4000) {
                    for (int i = 0; i < (w & 0x7FFF); ++i) {
                        if (p >= end)
                            return;
                        if (cursor < LPF_PIXEL_BYTES)
                            putPixel(*p);
                        ++p;
                    }
                } else {
                    int n = (w & 0x7FFF) - 0x4000;
                    if (p >= end)
                        return;
                    const u8 index = *p++;
                    while (n-- > 0 && cursor < LPF_PIXEL_BYTES)
                        putPixel(index);
                }
            }
        }
    }
};

std::string longOp(int word) {
    return bytes({0x80, word & 0xFF, (word >> 8) & 0xFF});
}

std::string repeated(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += s;
    return out;
}

std::string indices(int count, int first) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out.push_back(static_cast<char>((first + 7 * i) & 0xFF));
    return out;
}

struct DecodeCase {
    const char* name;
    std::string data;
};

// Runs the player's decoder and the reference over a copy of exactly the
// data (so that a read past it is caught), each over the same starting
// picture, and compares everything they leave.
void expectSameAsReference(const DecodeCase& c) {
    SCOPED_TRACE(c.name);
    CutscenePlayer player;
    static ReferenceDecoder reference;
    for (int i = 0; i < LPF_PALETTE_ENTRIES; ++i)
        player.palette[i] = Color(float(i), float((i * 37) & 0xFF), float(255 - i), 255.0f);
    for (int i = 0; i < LPF_PIXEL_BYTES; ++i)
        player.pixels[i] = static_cast<u8>(i * 13 + 5);
    std::memcpy(reference.pixels, player.pixels, LPF_PIXEL_BYTES);
    reference.palette = player.palette;

    std::vector<u8> data(c.data.begin(), c.data.end());
    player.decodeRunSkipDump(data.data(), data.data() + data.size());
    reference.decode(data.data(), data.data() + data.size());

    EXPECT_EQ(player.cursor, reference.cursor);
    for (int i = 0; i < LPF_PIXEL_BYTES; ++i)
        ASSERT_EQ(player.pixels[i], reference.pixels[i]) << "byte " << i;
}

TEST(CutsceneDecode, CraftedStreamsDecodeAsThePixelAtATimeDecoder) {
    const std::string end = longOp(0);
    // To the last two pixels: 0x7FFF + 0x79FF pixels skipped.
    const std::string nearEnd = longOp(0x7FFF) + longOp(0x79FF);
    const DecodeCase cases[] = {
        {"empty stream", ""},
        {"end mark only", end},
        {"short run", bytes({0x00, 5, 9}) + end},
        {"run of none", bytes({0x00, 0, 9}) + end},
        {"run of 255", bytes({0x00, 255, 200}) + end},
        {"long run", longOp(0xC000 + 1000) + bytes({17}) + end},
        {"long run of none", longOp(0xC000) + bytes({17}) + end},
        {"long run of the most", longOp(0xFFFF) + bytes({3}) + end},
        {"short dump", bytes({0x03, 1, 2, 3}) + end},
        {"dump of 127", bytes({0x7F}) + indices(127, 1) + end},
        {"long dump", longOp(0x8000 + 700) + indices(700, 9) + end},
        {"long dump of none", longOp(0x8000) + bytes({0x01, 4}) + end},
        {"short skip", bytes({0x85, 0x01, 4}) + end},
        {"skip of 127", bytes({0xFF, 0x01, 4}) + end},
        {"long skip", longOp(1234) + bytes({0x02, 5, 6}) + end},
        {"every kind in turn", repeated(bytes({0x00, 3, 4, 0x02, 7, 8, 0x83}) + longOp(0xC000 + 40) +
                                            bytes({9}) + longOp(0x8000 + 3) + bytes({1, 2, 3}) + longOp(77),
                                        60) +
                                   end},
        {"whole picture by runs", repeated(longOp(0xC000 + 16000) + bytes({42}), 4) + end},
        {"whole picture by dumps",
         repeated(bytes({0x7F}) + indices(127, 3), 504) + bytes({0x04, 1, 2, 3, 4})},
        {"run past the last pixel", nearEnd + bytes({0x00, 200, 8}) + bytes({0x01, 9})},
        {"long run past the last pixel", nearEnd + longOp(0xC000 + 100) + bytes({9})},
        {"runs far past the last pixel", repeated(longOp(0xFFFF) + bytes({5}), 6)},
        {"dump past the last pixel", nearEnd + bytes({0x05, 1, 2, 3, 4, 5})},
        {"long dump past the last pixel", nearEnd + longOp(0x8000 + 5) + indices(5, 1)},
        {"skip past the last pixel", nearEnd + bytes({0x85, 0x01, 4})},
        {"long skips past the last pixel", repeated(longOp(0x7FFF), 3) + bytes({0x01, 4})},
        {"cut before a run's count", bytes({0x01, 3, 0x00})},
        {"cut before a run's index", bytes({0x01, 3, 0x00, 5})},
        {"cut inside a dump", bytes({0x05, 1, 2})},
        {"cut inside a long dump", longOp(0x8000 + 10) + indices(4, 1)},
        {"cut inside a long code", bytes({0x01, 3, 0x80, 0x40})},
        {"cut after the long code byte", bytes({0x01, 3, 0x80})},
        {"cut before a long run's index", longOp(0xC000 + 5)},
        {"data after the end mark", bytes({0x01, 4}) + end + bytes({0x03, 1, 2, 3})},
        {"no end mark", bytes({0x01, 4, 0x00, 2, 6})},
    };
    for (const DecodeCase& c : cases)
        expectSameAsReference(c);
}

TEST(CutsceneDecode, EveryFirstByteStartsTheOperationOfTheReference) {
    // Each byte as an operation's first byte, followed by the same bytes: a
    // count, a long code's word or indices, whatever the byte makes of them.
    for (int code = 0; code < 256; ++code) {
        const std::string data =
            bytes({code, 0x03, 0xC0, 0x07, 0x09, 0x0B, 0x85}) + indices(130, 5) + longOp(0);
        const std::string name = "first byte " + std::to_string(code);
        expectSameAsReference({name.c_str(), data});
    }
}

TEST(CutsceneDecode, ArbitraryStreamsDecodeAsThePixelAtATimeDecoder) {
    // Byte soup biased towards the operation codes, so that every kind comes
    // up often and long counts run past the picture.
    u32 state = 12345;
    auto nextByte = [&state]() {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0xFF);
    };
    const int codes[] = {0x00, 0x01, 0x7F, 0x80, 0x81, 0xFF, 0x40, 0xC0};
    for (int n = 0; n < 60; ++n) {
        std::string data;
        const int length = 1 + nextByte() * (n % 4 == 0 ? 40 : 3);
        for (int i = 0; i < length; ++i) {
            const int r = nextByte();
            data.push_back(static_cast<char>(r < 96 ? codes[r % 8] : nextByte()));
        }
        const std::string name = "stream " + std::to_string(n);
        expectSameAsReference({name.c_str(), data});
    }
}

} // namespace
