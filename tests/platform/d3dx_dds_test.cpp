// The D3DX face's device-free half: the DXT codec on hand-made blocks and
// round trips, resampling, mip sizes, and the DDS reader and writer.
// d3dx_image_test.cpp holds the TGA and BMP readers.
#include "D3dxImageSupport.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace zolt::d3dx;
using namespace d3dxtest;

TEST(D3dxDxt, DecodesHandMadeBlocks) {
    // DXT1, 4-colour: c0 = pure red (0xF800) > c1 = pure blue (0x001F);
    // row 0 indices 0,1,2,3, the other rows 1.
    const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x55, 0x55, 0x55};
    // An index byte covers one row, with the lowest two bits for the leftmost texel: 0xE4 is 11 10
    // 01 00 and reads as 0, 1, 2, 3, while 0x55 reads as 1 four times.
    Image img;
    unpackSurface(FMT_DXT1, 4, 4, four, 8, img);
    EXPECT_EQ(img.at(0, 0), RED);
    EXPECT_EQ(img.at(1, 0), BLUE);
    EXPECT_EQ(img.at(2, 0), 0xFFAA0055u); // 2/3 red + 1/3 blue
    // Index 3 is the mirror of index 2, 1/3 red and 2/3 blue: 255 / 3 = 85 = 0x55 and 170 = 0xAA.
    EXPECT_EQ(img.at(3, 0), 0xFF5500AAu);
    EXPECT_EQ(img.at(2, 3), BLUE);

    // DXT1, 3-colour (c0 <= c1): index 2 is the midpoint, 3 transparent black.
    const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
    // The endpoints are the same two colours in the opposite order. That order alone selects the
    // 3-colour reading.
    unpackSurface(FMT_DXT1, 4, 4, three, 8, img);
    EXPECT_EQ(img.at(0, 0), BLUE);
    EXPECT_EQ(img.at(1, 0), RED);
    // The midpoint of 255 and 0 is 127.5, which rounds up to 0x80.
    EXPECT_EQ(img.at(2, 0), 0xFF800080u);
    EXPECT_EQ(img.at(3, 0), 0x00000000u);

    // DXT3: explicit 4-bit alpha 0x0..0xF, then a white colour block.
    uint8_t dxt3[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    unpackSurface(FMT_DXT3, 4, 4, dxt3, 16, img);
    // A 4-bit alpha i widens to i * 17, so 0xF becomes 255. The low half of each byte comes first:
    // 0x10 holds 0 for texel 0 and 1 for texel 1.
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(img.texels[i], ((i * 17u) << 24) | 0xFFFFFFu) << "texel " << i;

    // DXT5: a0 = 255 > a1 = 0, eight-step ramp; texel 0 index 0, texel 1 index 1, texel 2 index 2.
    uint8_t dxt5[16] = {255, 0, 0x88, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    unpackSurface(FMT_DXT5, 4, 4, dxt5, 16, img);
    // Alpha indices are 3 bits wide, lowest first. 0x88 is 10 001 000, which gives 0, then 1, then
    // 2 once the next byte adds a zero bit on top.
    EXPECT_EQ(img.at(0, 0) >> 24, 255u);
    EXPECT_EQ(img.at(1, 0) >> 24, 0u);
    EXPECT_EQ(img.at(2, 0) >> 24, 219u); // (6 * 255 + 0) / 7
}

TEST(D3dxDxt, CompressionRoundTripsWithinTolerance) {
    // Colours along one line in colour space (what a block can hold) and an
    // alpha ramp over the whole range, 8 x 8: two blocks each way.
    Image src;
    src.width = 8;
    src.height = 8;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            // k runs from 0 to 15 inside each 4x4 block, so all four blocks are alike. Alpha goes
            // from 0 to 255 in steps of 17, and every colour channel is linear in k, which keeps
            // the colours on one line.
            const uint32_t k = (x % 4) + 4 * (y % 4);
            src.texels.push_back(((17u * k) << 24) | ((64 + 4 * k) << 16) | ((32 + 2 * k) << 8) |
                                 (128 - 4 * k));
        }
    struct Case {
        uint32_t format;
        int colourTolerance, alphaTolerance;
        bool alphaKept;
    };
    // DXT3 stores alpha in steps of 17, exactly the ramp's values, so a tolerance of 1 is enough.
    // DXT5 has eight alphas over 0 to 255, about 36.4 apart, so the nearest can be some 18.2 away,
    // hence 19.
    const Case cases[] = {{FMT_DXT1, 16, 0, false}, {FMT_DXT3, 16, 1, true}, {FMT_DXT5, 16, 19, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data(formatSurfaceBytes(c.format, 8, 8));
        // 8x8 texels are four blocks, at 8 bytes each for DXT1 and 16 for the others.
        ASSERT_EQ(data.size(), c.format == FMT_DXT1 ? 32u : 64u);
        // DXT1 has no room for an alpha ramp, so its copy is made opaque. The copy is both what
        // gets packed and what the result is compared with.
        Image opaque = src;
        if (!c.alphaKept)
            for (uint32_t& t : opaque.texels)
                t |= 0xFF000000u;
        packSurface(c.format, opaque, data.data(), formatRowBytes(c.format, 8));
        Image back;
        unpackSurface(c.format, 8, 8, data.data(), formatRowBytes(c.format, 8), back);
        for (size_t i = 0; i < 64; ++i)
            for (int s = 0; s < 32; s += 8) {
                const int want = static_cast<int>((opaque.texels[i] >> s) & 0xFF);
                const int got = static_cast<int>((back.texels[i] >> s) & 0xFF);
                const int tol = s == 24 ? c.alphaTolerance : c.colourTolerance;
                EXPECT_NEAR(got, want, tol)
                    << "format " << std::hex << c.format << std::dec << " texel " << i << " shift " << s;
            }
    }
}

TEST(D3dxDxt, Dxt1KeepsOneBitAlphaAndExactPrimaries) {
    // Left half transparent, right half opaque red; 2 x 2 pads to one block.
    Image src;
    src.width = 2;
    src.height = 2;
    // Alphas of 0 and 0x10 both come back as fully transparent, and the colours stored under them
    // are lost: a transparent DXT1 texel decodes to all zeros.
    src.texels = {0x00123456, RED, 0x10FFFFFF, RED};
    uint8_t block[8];
    packSurface(FMT_DXT1, src, block, 8);
    Image back;
    unpackSurface(FMT_DXT1, 2, 2, block, 8, back);
    expectTexels(back, 2, 2, {0x00000000, RED, 0x00000000, RED}, "punch-through");

    // A block of one primary colour comes back exactly in every format.
    for (uint32_t format : {FMT_DXT1, FMT_DXT3, FMT_DXT5}) {
        Image solid;
        solid.width = 4;
        solid.height = 4;
        solid.texels.assign(16, GREEN);
        // 16 bytes fit one block of either size. The row size of 16 passed along is more than a
        // DXT1 row needs, but with a single row of blocks it is never used to step.
        uint8_t out[16];
        packSurface(format, solid, out, 16);
        unpackSurface(format, 4, 4, out, 16, back);
        for (uint32_t t : back.texels)
            EXPECT_EQ(t, GREEN) << std::hex << format;
    }
}

// --- resampling and mip sizes ------------------------------------------------------

namespace {

// Random DXT blocks of every kind, in both DXT1 readings.
std::vector<uint8_t> randomBlocks(uint32_t format, size_t count, uint32_t seed) {
    std::vector<uint8_t> bytes(count * (format == FMT_DXT1 ? 8 : 16));
    // The generator wraps in 32 bits and its top byte is used, because the low bits of such a
    // generator repeat quickly. The same seed gives the same blocks, so a failure can be
    // reproduced.
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
}

} // namespace

// A block's sums are its 16 decoded texels summed, a colour key counted as
// transparent black.
TEST(D3dxDxt, BlockSumsAreTheDecodedTexelsSummed) {
    for (const uint32_t format : {FMT_DXT1, FMT_DXT2, FMT_DXT3, FMT_DXT4, FMT_DXT5}) {
        const std::vector<uint8_t> blocks = randomBlocks(format, 64, format);
        const size_t blockBytes = format == FMT_DXT1 ? 8 : 16;
        size_t keyed = 0;
        for (size_t i = 0; i < 64; ++i) {
            Image texels;
            unpackSurface(format, 4, 4, blocks.data() + i * blockBytes, blockBytes, texels);
            // A key of 0 means no key. The second key is taken from the block itself, so it
            // matches at least one texel unless that texel happens to be transparent black.
            for (const uint32_t key : {0u, texels.texels[i % 16]}) {
                uint32_t want[4] = {0, 0, 0, 0};
                for (const uint32_t t : texels.texels) {
                    const uint32_t v = key != 0 && t == key ? 0 : t;
                    keyed += key != 0 && t == key;
                    // The sums are in the order alpha, red, green, blue, as the shift goes 24, 16,
                    // 8, 0. A sum is at most 16 * 255 = 4080.
                    for (int ch = 0; ch < 4; ++ch)
                        want[ch] += (v >> (24 - 8 * ch)) & 0xFF;
                }
                uint32_t got[4];
                dxtBlockSums(format, blocks.data() + i * blockBytes, key, got);
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_EQ(got[ch], want[ch]) << "format " << format << " block " << i << " key " << key;
            }
        }
        // One match in each of the 64 blocks would give 64 at most, so a higher count proves that
        // some block had several keyed texels.
        EXPECT_GT(keyed, 64u) << "format " << format << ": every block has a keyed texel";
    }
}

// A DXT level shrunk by whole blocks gives the texels of the decoded level
// shrunk, summing each block once and decoding none; a size that does not
// cover whole blocks is left to the decode.
TEST(D3dxDxt, ShrinkByWholeBlocksGivesTheDecodedLevelShrunk) {
    struct Case {
        uint32_t format, sw, sh, dw, dh;
        bool byBlocks;
    };
    // byBlocks is true where each side shrinks by a multiple of 4: 32 to 8 is 4 texels and 48 to 4
    // is 12. It is false for 32 to 16, which is 2, for 40 to 8, which is 5, and for an unchanged
    // size.
    const Case cases[] = {
        {FMT_DXT1, 32, 16, 8, 4, true},    {FMT_DXT1, 64, 32, 1, 1, true},    {FMT_DXT3, 48, 24, 4, 2, true},
        {FMT_DXT5, 32, 32, 4, 8, true},    {FMT_DXT5, 32, 32, 16, 16, false}, {FMT_DXT1, 40, 16, 8, 4, false},
        {FMT_DXT1, 32, 16, 32, 16, false},
    };
    for (const Case& c : cases) {
        const std::string label = "format " + std::to_string(c.format) + " " + std::to_string(c.sw) + "x" +
                                  std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                                  std::to_string(c.dh);
        // The sizes in the table are multiples of 4, so plain division finds the blocks without
        // rounding up.
        const size_t blockCount = static_cast<size_t>(c.sw / 4) * (c.sh / 4);
        const std::vector<uint8_t> blocks = randomBlocks(c.format, blockCount, c.sw * 7 + c.dw);
        DdsLevel level{c.sw, c.sh, blocks.data(), blocks.size()};
        Image decoded;
        unpackSurface(c.format, c.sw, c.sh, blocks.data(), formatRowBytes(c.format, c.sw), decoded);
        for (const uint32_t key : {0u, decoded.texels[5]}) {
            Image want;
            // The expected image takes the long way: the decoded level goes row by row, top to
            // bottom, through the box filter with the same key.
            ResizingSink sink(want, c.dw, c.dh, FILTER_BOX, key);
            ASSERT_TRUE(sink.begin(c.sw, c.sh));
            for (uint32_t y = 0; y < c.sh; ++y)
                sink.row(y, decoded.texels.data() + static_cast<size_t>(y) * c.sw);
            // The counters are shared and keep adding up, so they are cleared after the reference
            // image is made and right before the call being measured.
            decodeCounters() = {};
            Image got;
            ASSERT_EQ(shrinkDxtByBlocks(c.format, level, c.dw, c.dh, key, got), c.byBlocks) << label;
            if (!c.byBlocks) {
                // A refusal has to come before any block is summed, so the caller can fall back to
                // decoding with no work wasted.
                EXPECT_EQ(decodeCounters().summedBlocks, 0u) << label;
                continue;
            }
            EXPECT_EQ(decodeCounters().summedBlocks, blockCount) << label << ": each block once";
            // The largest image made is the result itself. Decoding 32x16 on the way to 8x4 would
            // show 512 here instead of 32.
            EXPECT_EQ(decodeCounters().largestImage, uint64_t{c.dw} * c.dh) << label;
            expectTexels(got, c.dw, c.dh, want.texels, label + " key " + std::to_string(key));
        }
    }
}

TEST(D3dxResample, FiltersByKind) {
    Image src;
    src.width = 2;
    src.height = 2;
    src.texels = {0xFF000000, 0xFF040404, 0x00080808, 0xFF0C0C0C};

    // The colours are averaged without regard to alpha: (0 + 4 + 8 + 12) / 4 = 6, including the 8
    // of the transparent texel.
    Image box = resizeImage(src, 1, 1, FILTER_BOX);
    expectTexels(box, 1, 1, {0xBF060606}, "2x2 box average"); // alpha (255*3)/4 = 191.25

    // Each source texel covers 2x2 results, so column 3 reads source column 1 and column 1 reads
    // source column 0.
    Image point = resizeImage(src, 4, 4, FILTER_POINT);
    EXPECT_EQ(point.at(0, 0), src.at(0, 0));
    EXPECT_EQ(point.at(3, 0), src.at(1, 0));
    EXPECT_EQ(point.at(1, 3), src.at(0, 1));

    // Without a filter the texels are copied one to one into the top left corner, and the part the
    // source does not reach becomes transparent black.
    Image none = resizeImage(src, 3, 3, FILTER_NONE);
    expectTexels(none, 3, 3, {0xFF000000, 0xFF040404, 0, 0x00080808, 0xFF0C0C0C, 0, 0, 0, 0}, "no filter");

    // Growing 2 -> 4 interpolates between centres: 0, 1, 3, 4 (scaled by 4 here).
    Image row;
    row.width = 2;
    row.height = 1;
    row.texels = {0xFF000000, 0xFF000040};
    // The four centres fall at -0.25, 0.25, 0.75 and 1.25 in the source. The outer two are held at
    // the edge texels, and the inner two give 64 / 4 = 16 and 64 * 3 / 4 = 48.
    Image grown = resizeImage(row, 4, 1, FILTER_TRIANGLE);
    expectTexels(grown, 4, 1, {0xFF000000, 0xFF000010, 0xFF000030, 0xFF000040}, "linear growth");

    // Shrinking 3 -> 2 weighs the middle texel half to each side.
    Image three;
    three.width = 3;
    three.height = 1;
    three.texels = {0xFF000000, 0xFF000030, 0xFF000060};
    // Each result covers 1.5 source texels: (0 + 48 / 2) / 1.5 = 16 and (48 / 2 + 96) / 1.5 = 80.
    Image shrunk = resizeImage(three, 2, 1, FILTER_BOX);
    expectTexels(shrunk, 2, 1, {0xFF000010, 0xFF000050}, "area shrink");
}

TEST(D3dxResample, MipChainSizes) {
    struct Case {
        uint32_t w, h, levels;
    };
    // The longer side sets the count and halves are rounded down: 5x3 goes 5, 2, 1 and has 3
    // levels.
    const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {256, 256, 9}, {256, 16, 9}, {5, 3, 3}, {640, 400, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(fullMipCount(c.w, c.h), c.levels) << c.w << "x" << c.h;
    EXPECT_EQ(mipSide(256, 3), 32u);
    EXPECT_EQ(mipSide(16, 8), 1u);
    EXPECT_EQ(mipSide(5, 1), 2u);
    // The side never drops below 1, even for a level number above 31, where a plain 32-bit shift
    // would be undefined in C++.
    EXPECT_EQ(mipSide(7, 40), 1u);
}

// --- DDS -----------------------------------------------------------------------

TEST(D3dxDds, WrittenFileReadsBackLevelByLevel) {
    struct Case {
        uint32_t format, w, h;
    };
    const Case cases[] = {{FMT_A8R8G8B8, 8, 4}, {FMT_X8R8G8B8, 4, 4}, {FMT_R8G8B8, 3, 2},
                          {FMT_DXT1, 8, 8},     {FMT_DXT3, 4, 8},     {FMT_DXT5, 16, 4}};
    for (const Case& c : cases) {
        const uint32_t levels = fullMipCount(c.w, c.h);
        std::vector<std::vector<uint8_t>> data;
        for (uint32_t i = 0; i < levels; ++i) {
            // Block formats need whole blocks even for levels smaller than 4x4, so the size comes
            // from formatSurfaceBytes instead of width times height.
            std::vector<uint8_t> level(formatSurfaceBytes(c.format, mipSide(c.w, i), mipSide(c.h, i)));
            // The fill depends on the level number as well as the position, so levels stored in
            // the wrong order would be noticed.
            for (size_t k = 0; k < level.size(); ++k)
                level[k] = static_cast<uint8_t>(k * 7 + i * 31);
            data.push_back(level);
        }
        const std::vector<uint8_t> file = buildDds(c.format, c.w, c.h, data);
        // The fields a reader of the cache looks at directly.
        ASSERT_GE(file.size(), 128u);
        EXPECT_EQ(std::memcmp(file.data(), "DDS ", 4), 0);
        EXPECT_EQ(file[4], 124);
        EXPECT_EQ(file[28], levels) << "mip count at offset 28";
        EXPECT_EQ(file[76], 32);

        DdsImage dds;
        ASSERT_EQ(parseDds(file.data(), file.size(), dds), S_OK) << c.format;
        EXPECT_EQ(dds.format, c.format);
        EXPECT_EQ(dds.width, c.w);
        EXPECT_EQ(dds.height, c.h);
        ASSERT_EQ(dds.levels.size(), levels);
        for (uint32_t i = 0; i < levels; ++i) {
            EXPECT_EQ(dds.levels[i].width, mipSide(c.w, i));
            EXPECT_EQ(dds.levels[i].height, mipSide(c.h, i));
            // The sizes must agree before the comparison below, which would otherwise read past
            // the shorter buffer.
            ASSERT_EQ(dds.levels[i].size, data[i].size()) << "level " << i;
            EXPECT_EQ(std::memcmp(dds.levels[i].data, data[i].data(), data[i].size()), 0) << "level " << i;
        }
        // The parsed levels point into the file's own bytes, so file has to outlive dds. The last
        // level must end exactly where the file does, with nothing left over.
        EXPECT_EQ(static_cast<size_t>(dds.levels.back().data - file.data()) + dds.levels.back().size,
                  file.size());
    }
}

TEST(D3dxDds, MalformedFilesGiveInvalidData) {
    const std::vector<std::vector<uint8_t>> oneLevel = {
        std::vector<uint8_t>(formatSurfaceBytes(FMT_DXT1, 8, 8))};
    const std::vector<uint8_t> good = buildDds(FMT_DXT1, 8, 8, oneLevel);
    DdsImage dds;
    // The unedited file must parse, or the cases below could fail for a reason other than their
    // edit.
    ASSERT_EQ(parseDds(good.data(), good.size(), dds), S_OK);
    // Writes a 32-bit value in little-endian order at a byte offset, into a fresh copy, so the
    // edits do not add up.
    auto edited = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    std::vector<uint8_t> cut = good;
    cut.pop_back();
    struct Bad {
        const char* label;
        std::vector<uint8_t> bytes;
    };
    // The file is a 128 byte header and 32 bytes of data. An 8x8 image has four levels at most, so
    // 5 is too many. Two levels would be legal but need 32 + 8 = 40 bytes of data.
    const Bad cases[] = {
        {"truncated level", cut},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 127)},
        {"bad magic", edited(0, 0x20534443)},
        {"bad header size", edited(4, 100)},
        {"zero width", edited(16, 0)},
        {"side above the limit", edited(12, 0x10000)},
        {"more levels than the chain", edited(28, 5)},
        {"huge level count", edited(28, 0xFFFFFFFF)},
        {"unknown FOURCC", edited(84, 0x31495441)},
        {"pixel format size", edited(76, 24)},
        {"cube map", edited(112, 0x200)},
        {"volume", edited(112, 0x200000)},
        {"2 levels, data for 1", edited(28, 2)},
    };
    for (const Bad& c : cases)
        EXPECT_EQ(parseDds(c.bytes.data(), c.bytes.size(), dds), RESULT_INVALIDDATA) << c.label;
}

TEST(D3dxDds, ReadsRgbMaskLayouts) {
    // A8B8G8R8 by its masks: red in the low byte.
    std::vector<uint8_t> file = buildDds(FMT_A8B8G8R8, 1, 1, {{0x11, 0x22, 0x33, 0x44}});
    DdsImage dds;
    ASSERT_EQ(parseDds(file.data(), file.size(), dds), S_OK);
    EXPECT_EQ(dds.format, FMT_A8B8G8R8);
    Image img;
    // The bytes in memory are red 0x11, green 0x22, blue 0x33 and alpha 0x44. Unpacking reorders
    // them with alpha on top.
    unpackSurface(dds.format, 1, 1, dds.levels[0].data, 4, img);
    EXPECT_EQ(img.at(0, 0), 0x44112233u);
    EXPECT_EQ(sniffFileType(file.data(), file.size()), FileType::DDS);
    // Both letters are needed to recognise a BMP. TGA has no signature at its start, so it is the
    // answer when nothing else matches, as with the single byte here.
    const uint8_t bm[2] = {'B', 'M'};
    EXPECT_EQ(sniffFileType(bm, 2), FileType::BMP);
    EXPECT_EQ(sniffFileType(bm, 1), FileType::TGA);
}
