// The D3DX face's device-free half: TGA/BMP/DDS readers on small hand-made
// files, the DXT codec, resampling, mip sizes and the DDS writer.
#include <gtest/gtest.h>

#include "platform/d3dx/ImageCodec.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace zolt::d3dx;

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

struct TgaFile {
    uint8_t type;
    uint16_t width, height;
    uint8_t bits;
    uint8_t descriptor;
    uint8_t mapBits = 0; // 0: no colour map
    uint16_t mapFirst = 0;
    Bytes map;    // colour-map entries
    Bytes pixels; // raw or run-length data as stored
};

Bytes makeTga(const TgaFile& s) {
    Bytes b;
    b.push_back(3); // id length: exercise the skip
    b.push_back(s.mapBits ? 1 : 0);
    b.push_back(s.type);
    const uint32_t entryBytes = (s.mapBits + 7) / 8;
    put16(b, s.mapFirst);
    put16(b, s.mapBits ? static_cast<uint32_t>(s.map.size() / entryBytes) : 0);
    b.push_back(s.mapBits);
    put16(b, 0);
    put16(b, 0);
    put16(b, s.width);
    put16(b, s.height);
    b.push_back(s.bits);
    b.push_back(s.descriptor);
    b.insert(b.end(), {'i', 'd', '!'});
    b.insert(b.end(), s.map.begin(), s.map.end());
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

struct BmpFile {
    int32_t width, height;
    uint16_t bits;
    uint32_t compression = 0;
    std::vector<uint32_t> palette; // 0x00RRGGBB
    Bytes rows;                    // as stored, padded
    std::vector<uint32_t> masks;   // after a 40-byte header when compression is 3
};

Bytes makeBmp(const BmpFile& s) {
    Bytes header;
    put32(header, 40);
    put32(header, static_cast<uint32_t>(s.width));
    put32(header, static_cast<uint32_t>(s.height));
    put16(header, 1);
    put16(header, s.bits);
    put32(header, s.compression);
    put32(header, static_cast<uint32_t>(s.rows.size()));
    put32(header, 2835);
    put32(header, 2835);
    put32(header, static_cast<uint32_t>(s.palette.size()));
    put32(header, 0);
    for (uint32_t m : s.masks)
        put32(header, m);
    for (uint32_t c : s.palette)
        put32(header, c);
    Bytes b = {'B', 'M'};
    const uint32_t offset = 14 + static_cast<uint32_t>(header.size());
    put32(b, offset + static_cast<uint32_t>(s.rows.size()));
    put32(b, 0);
    put32(b, offset);
    b.insert(b.end(), header.begin(), header.end());
    b.insert(b.end(), s.rows.begin(), s.rows.end());
    return b;
}

HRESULT decodeTgaBytes(const Bytes& b, DecodedImage& out) {
    return decodeTga(b.data(), b.size(), out);
}
HRESULT decodeBmpBytes(const Bytes& b, DecodedImage& out) {
    return decodeBmp(b.data(), b.size(), out);
}

void expectTexels(const Image& img, uint32_t w, uint32_t h, const std::vector<uint32_t>& want,
                  const std::string& label) {
    ASSERT_EQ(img.width, w) << label;
    ASSERT_EQ(img.height, h) << label;
    ASSERT_EQ(img.texels.size(), want.size()) << label;
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(img.texels[i], want[i])
            << label << ": texel " << i << " (x " << i % w << ", y " << i / w << ")";
}

// Blue, green, red byte order as TGA and BMP store 24-bit pixels.
Bytes bgr(std::initializer_list<uint32_t> colours) {
    Bytes b;
    for (uint32_t c : colours)
        b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    return b;
}
Bytes bgra(std::initializer_list<uint32_t> colours) {
    Bytes b;
    for (uint32_t c : colours)
        b.insert(b.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)});
    return b;
}
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr uint32_t RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF, WHITE = 0xFFFFFFFF,
                   BLACK = 0xFF000000;

} // namespace

// --- TGA ---------------------------------------------------------------------

struct TgaCase {
    const char* label;
    TgaFile file;
    std::vector<uint32_t> want; // top-left first
    uint32_t fileFormat;
    bool hasAlpha;
};

TEST(D3dxTga, DecodesEveryTypeDepthAndOrigin) {
    const TgaCase cases[] = {
        // Bottom-up by default: the first stored row is the bottom one.
        {"true colour 24 bottom-up",
         {2, 2, 2, 24, 0x00, 0, 0, {}, bgr({RED, GREEN, BLUE, WHITE})},
         {BLUE, WHITE, RED, GREEN},
         FMT_R8G8B8,
         false},
        {"true colour 24 top-down",
         {2, 2, 2, 24, 0x20, 0, 0, {}, bgr({RED, GREEN, BLUE, WHITE})},
         {RED, GREEN, BLUE, WHITE},
         FMT_R8G8B8,
         false},
        {"true colour 24 right-to-left",
         {2, 2, 1, 24, 0x30, 0, 0, {}, bgr({RED, GREEN})},
         {GREEN, RED},
         FMT_R8G8B8,
         false},
        {"true colour 32 keeps alpha",
         {2, 2, 1, 32, 0x28, 0, 0, {}, bgra({0x80112233, 0x00445566})},
         {0x80112233, 0x00445566},
         FMT_A8R8G8B8,
         true},
        // 0x7C00 red, 0x03E0 green; bit 15 is alpha when the descriptor says one alpha bit.
        {"true colour 16 with alpha bit",
         {2, 2, 1, 16, 0x21, 0, 0, {}, {0x00, 0xFC, 0xE0, 0x03}},
         {0xFFFF0000, 0x0000FF00},
         FMT_A1R5G5B5,
         true},
        {"true colour 16 without alpha bits",
         {2, 2, 1, 16, 0x20, 0, 0, {}, {0x00, 0x7C, 0x1F, 0x00}},
         {0xFFFF0000, 0xFF0000FF},
         FMT_X1R5G5B5,
         false},
        {"true colour 15", {2, 1, 1, 15, 0x20, 0, 0, {}, {0x10, 0x42}}, {0xFF848484}, FMT_X1R5G5B5, false},
        {"grey 8",
         {3, 3, 1, 8, 0x20, 0, 0, {}, {0x00, 0x80, 0xFF}},
         {BLACK, 0xFF808080, WHITE},
         FMT_L8,
         false},
        {"colour-mapped 8, 24-bit map, first entry 2",
         {1, 2, 2, 8, 0x20, 24, 2, bgr({RED, GREEN, BLUE}), {2, 3, 4, 2}},
         {RED, GREEN, BLUE, RED},
         FMT_P8,
         false},
        {"colour-mapped 8, 32-bit map",
         {1, 2, 1, 8, 0x20, 32, 0, bgra({0x40FF0000, WHITE}), {1, 0}},
         {WHITE, 0x40FF0000},
         FMT_P8,
         true},
        // A run of 3 then a raw packet of 1, crossing the row boundary.
        {"run-length 24",
         {10, 2, 2, 24, 0x20, 0, 0, {}, cat(cat({0x82}, bgr({RED})), cat({0x00}, bgr({BLUE})))},
         {RED, RED, RED, BLUE},
         FMT_R8G8B8,
         false},
        {"run-length 32 bottom-up",
         {10,
          2,
          2,
          32,
          0x08,
          0,
          0,
          {},
          cat(cat({0x01}, bgra({0x11000000, 0x22000000})), cat({0x81}, bgra({WHITE})))},
         {WHITE, WHITE, 0x11000000, 0x22000000},
         FMT_A8R8G8B8,
         true},
        {"run-length grey",
         {11, 4, 1, 8, 0x20, 0, 0, {}, {0x83, 0x40}},
         {0xFF404040, 0xFF404040, 0xFF404040, 0xFF404040},
         FMT_L8,
         false},
        {"run-length colour-mapped",
         {9, 3, 1, 8, 0x20, 24, 0, bgr({GREEN, BLUE}), {0x81, 1, 0x00, 0}},
         {BLUE, BLUE, GREEN},
         FMT_P8,
         false},
    };
    for (const TgaCase& c : cases) {
        DecodedImage out;
        ASSERT_EQ(decodeTgaBytes(makeTga(c.file), out), S_OK) << c.label;
        expectTexels(out.image, c.file.width, c.file.height, c.want, c.label);
        EXPECT_EQ(out.fileFormat, c.fileFormat) << c.label;
        EXPECT_EQ(out.hasAlpha, c.hasAlpha) << c.label;
        EXPECT_EQ(out.type, FileType::TGA) << c.label;
    }
}

TEST(D3dxTga, MalformedFilesGiveInvalidData) {
    struct Bad {
        const char* label;
        Bytes bytes;
    };
    const TgaFile good = {2, 2, 2, 24, 0x20, 0, 0, {}, bgr({RED, GREEN, BLUE, WHITE})};
    auto with = [&](auto edit) {
        TgaFile s = good;
        edit(s);
        return makeTga(s);
    };
    Bytes truncatedPixels = makeTga(good);
    truncatedPixels.pop_back();
    Bytes bigClaim = makeTga(good);
    bigClaim[12] = 0xFF;
    bigClaim[13] = 0x3F; // 16383 x 16383 with 12 bytes of pixels
    bigClaim[14] = 0xFF;
    bigClaim[15] = 0x3F;
    Bytes bigRle = with([](TgaFile& s) {
        s.type = 10;
        s.pixels = {0xFF, 1, 2, 3};
    });
    bigRle[12] = 0xFF;
    bigRle[13] = 0x3F;
    Bytes oversize = makeTga(good);
    oversize[13] = 0x41; // 16642 wide
    Bytes idPastEnd = makeTga(good);
    idPastEnd[0] = 200;
    const Bad cases[] = {
        {"empty", {}},
        {"short header", Bytes(17, 0)},
        {"truncated pixels", truncatedPixels},
        {"zero width", with([](TgaFile& s) { s.width = 0; })},
        {"zero height", with([](TgaFile& s) { s.height = 0; })},
        {"unknown type 4", with([](TgaFile& s) { s.type = 4; })},
        {"compressed type 32", with([](TgaFile& s) { s.type = 32; })},
        {"24-bit grey", with([](TgaFile& s) { s.type = 3; })},
        {"bad depth 20", with([](TgaFile& s) { s.bits = 20; })},
        {"mapped without map", with([](TgaFile& s) {
             s.type = 1;
             s.bits = 8;
             s.pixels = {0, 0, 0, 0};
         })},
        {"palette index past map", with([](TgaFile& s) {
             s.type = 1;
             s.bits = 8;
             s.mapBits = 24;
             s.map = bgr({RED});
             s.pixels = {0, 0, 1, 0};
         })},
        {"palette index below first entry", with([](TgaFile& s) {
             s.type = 1;
             s.bits = 8;
             s.mapBits = 24;
             s.mapFirst = 5;
             s.map = bgr({RED});
             s.pixels = {5, 5, 4, 5};
         })},
        {"map longer than file", with([](TgaFile& s) {
             s.type = 1;
             s.bits = 8;
             s.mapBits = 24;
             s.map = bgr({RED});
             s.pixels = {};
         })},
        {"run past the image", with([](TgaFile& s) {
             s.type = 10;
             s.pixels = cat({0x84}, bgr({RED}));
         })},
        {"raw packet past the image", with([](TgaFile& s) {
             s.type = 10;
             s.pixels = cat({0x04}, bgr({RED, RED, RED, RED, RED}));
         })},
        {"run-length data ends early", with([](TgaFile& s) {
             s.type = 10;
             s.pixels = cat({0x82}, bgr({RED}));
         })},
        {"run-length index past map", with([](TgaFile& s) {
             s.type = 9;
             s.bits = 8;
             s.mapBits = 24;
             s.map = bgr({RED});
             s.pixels = {0x83, 7};
         })},
        {"huge size, little data", bigClaim},
        {"huge run-length size, little data", bigRle},
        {"side above the limit", oversize},
        {"id field past the end", idPastEnd},
    };
    for (const Bad& c : cases) {
        DecodedImage out;
        EXPECT_EQ(decodeTgaBytes(c.bytes, out), RESULT_INVALIDDATA) << c.label;
    }
}

// --- BMP ---------------------------------------------------------------------

TEST(D3dxBmp, DecodesDepthsPaddingAndRowOrder) {
    struct Case {
        const char* label;
        BmpFile file;
        std::vector<uint32_t> want;
        uint32_t fileFormat;
        bool hasAlpha;
    };
    const Case cases[] = {
        // 3 x 2 at 24 bits: rows of 9 bytes padded to 12; bottom row first.
        {"24-bit bottom-up padded",
         {3,
          2,
          24,
          0,
          {},
          cat(cat(bgr({RED, GREEN, BLUE}), {0, 0, 0}), cat(bgr({WHITE, BLACK, RED}), {0, 0, 0})),
          {}},
         {WHITE, BLACK, RED, RED, GREEN, BLUE},
         FMT_R8G8B8,
         false},
        {"24-bit top-down",
         {1, -2, 24, 0, {}, cat(cat(bgr({RED}), {0}), cat(bgr({BLUE}), {0})), {}},
         {RED, BLUE},
         FMT_R8G8B8,
         false},
        {"8-bit palette",
         {2, 1, 8, 0, {0x00FF0000, 0x000000FF}, {1, 0, 0, 0}, {}},
         {BLUE, RED},
         FMT_P8,
         false},
        {"32-bit, reserved byte empty: opaque",
         {2, 1, 32, 0, {}, bgra({0x00FF0000, 0x0000FF00}), {}},
         {RED, GREEN},
         FMT_X8R8G8B8,
         false},
        {"32-bit, reserved byte used: alpha",
         {2, 1, 32, 0, {}, bgra({0x80FF0000, 0x0000FF00}), {}},
         {0x80FF0000, 0x0000FF00},
         FMT_A8R8G8B8,
         true},
        {"32-bit masks, blue-green-red order",
         {1, 1, 32, 3, {}, bgra({0x00332211}), {0xFF, 0xFF00, 0xFF0000}},
         {0xFF112233},
         FMT_X8R8G8B8,
         false},
        {"16-bit 5-5-5", {2, 1, 16, 0, {}, {0x00, 0x7C, 0x1F, 0x00}, {}}, {RED, BLUE}, FMT_X1R5G5B5, false},
    };
    for (const Case& c : cases) {
        DecodedImage out;
        ASSERT_EQ(decodeBmpBytes(makeBmp(c.file), out), S_OK) << c.label;
        expectTexels(out.image, static_cast<uint32_t>(c.file.width),
                     static_cast<uint32_t>(std::abs(c.file.height)), c.want, c.label);
        EXPECT_EQ(out.fileFormat, c.fileFormat) << c.label;
        EXPECT_EQ(out.hasAlpha, c.hasAlpha) << c.label;
    }
}

TEST(D3dxBmp, MalformedFilesGiveInvalidData) {
    const BmpFile good = {2, 1, 8, 0, {0x00FF0000, 0x000000FF}, {1, 0, 0, 0}, {}};
    auto with = [&](auto edit) {
        BmpFile s = good;
        edit(s);
        return makeBmp(s);
    };
    Bytes truncated = makeBmp({3, 2, 24, 0, {}, Bytes(12 + 8, 0), {}});
    Bytes badOffset = makeBmp(good);
    badOffset[10] = 0xFF;
    badOffset[11] = 0xFF;
    Bytes badHeader = makeBmp(good);
    badHeader[14] = 0xFF;
    badHeader[15] = 0xFF;
    badHeader[16] = 0xFF;
    Bytes twoPlanes = makeBmp(good);
    twoPlanes[26] = 2;
    struct Bad {
        const char* label;
        Bytes bytes;
    };
    const Bad cases[] = {
        {"empty", {}},
        {"not BM", with([](BmpFile&) {})},
        {"palette index past the colours used", with([](BmpFile& s) {
             s.rows = {2, 0, 0, 0};
         })},
        {"more than 256 colours", with([](BmpFile& s) { s.palette.assign(257, 0); })},
        {"run-length compression", with([](BmpFile& s) { s.compression = 1; })},
        {"4-bit", with([](BmpFile& s) { s.bits = 4; })},
        {"zero width", with([](BmpFile& s) { s.width = 0; })},
        {"negative width", with([](BmpFile& s) { s.width = -2; })},
        {"zero height", with([](BmpFile& s) { s.height = 0; })},
        {"most negative height", with([](BmpFile& s) { s.height = INT32_MIN; })},
        {"last row cut", truncated},
        {"data offset past the end", badOffset},
        {"header longer than the file", badHeader},
        {"two planes", twoPlanes},
        {"non-contiguous mask", makeBmp({1, 1, 32, 3, {}, bgra({0}), {0xF0F0, 0xFF00, 0xFF0000}})},
        {"masks past the end", makeBmp({1, 1, 32, 3, {}, {}, {}})},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        Bytes b = cases[i].bytes;
        if (i == 1)
            b[0] = 'X';
        DecodedImage out;
        EXPECT_EQ(decodeBmpBytes(b, out), RESULT_INVALIDDATA) << cases[i].label;
    }
}

// --- DXT -----------------------------------------------------------------------

TEST(D3dxDxt, DecodesHandMadeBlocks) {
    // DXT1, 4-colour: c0 = pure red (0xF800) > c1 = pure blue (0x001F);
    // row 0 indices 0,1,2,3, the other rows 1.
    const uint8_t four[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x55, 0x55, 0x55};
    Image img;
    unpackSurface(FMT_DXT1, 4, 4, four, 8, img);
    EXPECT_EQ(img.at(0, 0), RED);
    EXPECT_EQ(img.at(1, 0), BLUE);
    EXPECT_EQ(img.at(2, 0), 0xFFAA0055u); // 2/3 red + 1/3 blue
    EXPECT_EQ(img.at(3, 0), 0xFF5500AAu);
    EXPECT_EQ(img.at(2, 3), BLUE);

    // DXT1, 3-colour (c0 <= c1): index 2 is the midpoint, 3 transparent black.
    const uint8_t three[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
    unpackSurface(FMT_DXT1, 4, 4, three, 8, img);
    EXPECT_EQ(img.at(0, 0), BLUE);
    EXPECT_EQ(img.at(1, 0), RED);
    EXPECT_EQ(img.at(2, 0), 0xFF800080u);
    EXPECT_EQ(img.at(3, 0), 0x00000000u);

    // DXT3: explicit 4-bit alpha 0x0..0xF, then a white colour block.
    uint8_t dxt3[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    unpackSurface(FMT_DXT3, 4, 4, dxt3, 16, img);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(img.texels[i], ((i * 17u) << 24) | 0xFFFFFFu) << "texel " << i;

    // DXT5: a0 = 255 > a1 = 0, eight-step ramp; texel 0 index 0, texel 1 index 1, texel 2 index 2.
    uint8_t dxt5[16] = {255, 0, 0x88, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    unpackSurface(FMT_DXT5, 4, 4, dxt5, 16, img);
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
            const uint32_t k = (x % 4) + 4 * (y % 4);
            src.texels.push_back(((17u * k) << 24) | ((64 + 4 * k) << 16) | ((32 + 2 * k) << 8) |
                                 (128 - 4 * k));
        }
    struct Case {
        uint32_t format;
        int colourTolerance, alphaTolerance;
        bool alphaKept;
    };
    const Case cases[] = {{FMT_DXT1, 16, 0, false}, {FMT_DXT3, 16, 1, true}, {FMT_DXT5, 16, 19, true}};
    for (const Case& c : cases) {
        std::vector<uint8_t> data(formatSurfaceBytes(c.format, 8, 8));
        ASSERT_EQ(data.size(), c.format == FMT_DXT1 ? 32u : 64u);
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
        uint8_t out[16];
        packSurface(format, solid, out, 16);
        unpackSurface(format, 4, 4, out, 16, back);
        for (uint32_t t : back.texels)
            EXPECT_EQ(t, GREEN) << std::hex << format;
    }
}

// --- resampling and mip sizes ------------------------------------------------------

TEST(D3dxResample, FiltersByKind) {
    Image src;
    src.width = 2;
    src.height = 2;
    src.texels = {0xFF000000, 0xFF040404, 0x00080808, 0xFF0C0C0C};

    Image box = resizeImage(src, 1, 1, FILTER_BOX);
    expectTexels(box, 1, 1, {0xBF060606}, "2x2 box average"); // alpha (255*3)/4 = 191.25

    Image point = resizeImage(src, 4, 4, FILTER_POINT);
    EXPECT_EQ(point.at(0, 0), src.at(0, 0));
    EXPECT_EQ(point.at(3, 0), src.at(1, 0));
    EXPECT_EQ(point.at(1, 3), src.at(0, 1));

    Image none = resizeImage(src, 3, 3, FILTER_NONE);
    expectTexels(none, 3, 3, {0xFF000000, 0xFF040404, 0, 0x00080808, 0xFF0C0C0C, 0, 0, 0, 0}, "no filter");

    // Growing 2 -> 4 interpolates between centres: 0, 1, 3, 4 (scaled by 4 here).
    Image row;
    row.width = 2;
    row.height = 1;
    row.texels = {0xFF000000, 0xFF000040};
    Image grown = resizeImage(row, 4, 1, FILTER_TRIANGLE);
    expectTexels(grown, 4, 1, {0xFF000000, 0xFF000010, 0xFF000030, 0xFF000040}, "linear growth");

    // Shrinking 3 -> 2 weighs the middle texel half to each side.
    Image three;
    three.width = 3;
    three.height = 1;
    three.texels = {0xFF000000, 0xFF000030, 0xFF000060};
    Image shrunk = resizeImage(three, 2, 1, FILTER_BOX);
    expectTexels(shrunk, 2, 1, {0xFF000010, 0xFF000050}, "area shrink");
}

TEST(D3dxResample, MipChainSizes) {
    struct Case {
        uint32_t w, h, levels;
    };
    const Case cases[] = {{1, 1, 1}, {2, 1, 2}, {256, 256, 9}, {256, 16, 9}, {5, 3, 3}, {640, 400, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(fullMipCount(c.w, c.h), c.levels) << c.w << "x" << c.h;
    EXPECT_EQ(mipSide(256, 3), 32u);
    EXPECT_EQ(mipSide(16, 8), 1u);
    EXPECT_EQ(mipSide(5, 1), 2u);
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
            std::vector<uint8_t> level(formatSurfaceBytes(c.format, mipSide(c.w, i), mipSide(c.h, i)));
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
            ASSERT_EQ(dds.levels[i].size, data[i].size()) << "level " << i;
            EXPECT_EQ(std::memcmp(dds.levels[i].data, data[i].data(), data[i].size()), 0) << "level " << i;
        }
        EXPECT_EQ(static_cast<size_t>(dds.levels.back().data - file.data()) + dds.levels.back().size,
                  file.size());
    }
}

TEST(D3dxDds, MalformedFilesGiveInvalidData) {
    const std::vector<std::vector<uint8_t>> oneLevel = {
        std::vector<uint8_t>(formatSurfaceBytes(FMT_DXT1, 8, 8))};
    const std::vector<uint8_t> good = buildDds(FMT_DXT1, 8, 8, oneLevel);
    DdsImage dds;
    ASSERT_EQ(parseDds(good.data(), good.size(), dds), S_OK);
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
    unpackSurface(dds.format, 1, 1, dds.levels[0].data, 4, img);
    EXPECT_EQ(img.at(0, 0), 0x44112233u);
    EXPECT_EQ(sniffFileType(file.data(), file.size()), FileType::DDS);
    const uint8_t bm[2] = {'B', 'M'};
    EXPECT_EQ(sniffFileType(bm, 2), FileType::BMP);
    EXPECT_EQ(sniffFileType(bm, 1), FileType::TGA);
}
