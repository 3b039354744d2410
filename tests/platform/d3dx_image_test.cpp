// The D3DX face's device-free half, its TGA and BMP readers on small
// hand-made files. d3dx_dds_test.cpp holds the DXT codec, resampling, mip
// sizes and the DDS reader and writer.
#include "D3dxImageSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace zolt::d3dx;
using namespace d3dxtest;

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

// More than any file here holds: the bound itself is tested on its own.
constexpr size_t TEST_TEXELS = 1u << 20;

std::string sizeLabel(uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
    return std::to_string(sw) + "x" + std::to_string(sh) + " to " + std::to_string(dw) + "x" +
           std::to_string(dh);
}

// Texels that all differ in every channel; every fifth one the colour key,
// when there is one.
Image patternImage(uint32_t w, uint32_t h, uint32_t colourKey = 0) {
    Image img;
    img.width = w;
    img.height = h;
    for (uint32_t i = 0; i < w * h; ++i)
        img.texels.push_back(colourKey && i % 5 == 0 ? colourKey : (i * 2654435761u) ^ (i << 28));
    return img;
}

HRESULT decodeTgaBytes(const Bytes& b, DecodedImage& out, size_t maxTexels = TEST_TEXELS) {
    return decodeTga(b.data(), b.size(), out, maxTexels);
}
HRESULT decodeBmpBytes(const Bytes& b, DecodedImage& out, size_t maxTexels = TEST_TEXELS) {
    return decodeBmp(b.data(), b.size(), out, maxTexels);
}

// The header read says what the decode made, and decodes no texel itself.
void expectInfoAgrees(const Bytes& b, const DecodedImage& decoded, const char* label) {
    const uint64_t texelsBefore = decodeCounters().texels;
    ImageInfo info;
    ASSERT_EQ(readImageInfo(b.data(), b.size(), info), S_OK) << label;
    EXPECT_EQ(decodeCounters().texels, texelsBefore) << label;
    EXPECT_EQ(info.type, decoded.type) << label;
    EXPECT_EQ(info.width, decoded.image.width) << label;
    EXPECT_EQ(info.height, decoded.image.height) << label;
    EXPECT_EQ(info.format, decoded.fileFormat) << label;
    EXPECT_EQ(info.hasAlpha, decoded.hasAlpha) << label;
    EXPECT_EQ(info.levels, 1u) << label;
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
        expectInfoAgrees(makeTga(c.file), out, c.label);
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
    // Faults inside the pixel data are found by the decode alone; every
    // other one the header read finds first.
    const std::set<std::string> inPixels = {"palette index past map",     "palette index below first entry",
                                            "run past the image",         "raw packet past the image",
                                            "run-length data ends early", "run-length index past map"};
    for (const Bad& c : cases) {
        DecodedImage out;
        EXPECT_EQ(decodeTgaBytes(c.bytes, out), RESULT_INVALIDDATA) << c.label;
        ImageInfo info;
        EXPECT_EQ(readImageInfo(c.bytes.data(), c.bytes.size(), info),
                  inPixels.count(c.label) ? S_OK : RESULT_INVALIDDATA)
            << c.label;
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
        expectInfoAgrees(makeBmp(c.file), out, c.label);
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
        // Only the palette index lies inside the pixel data.
        ImageInfo info;
        EXPECT_EQ(readImageInfo(b.data(), b.size(), info), i == 2 ? S_OK : RESULT_INVALIDDATA)
            << cases[i].label;
    }
}

// --- Bounds, and decoding straight to a size ------------------------------------

// A grey run-length TGA of one value, in runs of 128 (the last may be
// shorter); rows from the bottom up unless topDown.
Bytes greyRunLengthTga(uint32_t w, uint32_t h, bool topDown, uint8_t value = 0x80) {
    Bytes b = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, w);
    put16(b, h);
    b.push_back(8);
    b.push_back(topDown ? 0x20 : 0);
    for (size_t left = static_cast<size_t>(w) * h; left > 0;) {
        const size_t run = std::min<size_t>(left, 128);
        b.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        b.push_back(value);
        left -= run;
    }
    return b;
}

// A raw 24-bit TGA of varied texels, bottom-up unless topDown.
Bytes patternTga(uint32_t w, uint32_t h, bool topDown, std::vector<uint32_t>* texels = nullptr) {
    TgaFile f = {
        2, static_cast<uint16_t>(w), static_cast<uint16_t>(h), 24, uint8_t(topDown ? 0x20 : 0), 0, 0, {}, {}};
    std::vector<uint32_t> stored;
    for (uint32_t i = 0; i < w * h; ++i) {
        const uint32_t t = 0xFF000000u | ((i * 2654435761u) >> 8);
        f.pixels.insert(f.pixels.end(), {uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16)});
        stored.push_back(t);
    }
    if (texels) {
        // Top-left first, whatever the order stored.
        texels->assign(stored.size(), 0);
        for (uint32_t row = 0; row < h; ++row)
            std::copy_n(stored.begin() + row * w, w, texels->begin() + (topDown ? row : h - 1 - row) * w);
    }
    return makeTga(f);
}

Bytes patternBmp(uint32_t w, uint32_t h) {
    BmpFile f = {static_cast<int32_t>(w), static_cast<int32_t>(h), 24, 0, {}, {}, {}};
    const uint32_t stride = (w * 3 + 3) & ~3u;
    for (uint32_t i = 0; i < stride * h; ++i)
        f.rows.push_back(static_cast<uint8_t>(i * 31));
    return makeBmp(f);
}

TEST(D3dxImageBound, ReadersRefuseAnImagePastTheirBoundBeforeDecodingIt) {
    struct Case {
        const char* label;
        Bytes bytes;
        bool bmp;
    };
    const Case cases[] = {
        {"run-length TGA", greyRunLengthTga(64, 64, false), false},
        {"raw TGA", patternTga(64, 64, true), false},
        {"BMP", patternBmp(64, 64), true},
    };
    for (const Case& c : cases) {
        decodeCounters() = {};
        DecodedImage out;
        const HRESULT refused =
            c.bmp ? decodeBmpBytes(c.bytes, out, 64 * 64 - 1) : decodeTgaBytes(c.bytes, out, 64 * 64 - 1);
        EXPECT_EQ(refused, E_OUTOFMEMORY) << c.label;
        EXPECT_EQ(decodeCounters().texels, 0u) << c.label << ": refused by its header";
        EXPECT_EQ(decodeCounters().largestImage, 0u) << c.label << ": nothing allocated";
        EXPECT_TRUE(out.image.texels.empty()) << c.label;

        const HRESULT taken =
            c.bmp ? decodeBmpBytes(c.bytes, out, 64 * 64) : decodeTgaBytes(c.bytes, out, 64 * 64);
        EXPECT_EQ(taken, S_OK) << c.label << ": at its bound";
        EXPECT_EQ(decodeCounters().texels, 64u * 64u) << c.label;
        EXPECT_EQ(decodeCounters().largestImage, 64u * 64u) << c.label;
    }
}

// Rows fed to a resizing sink in either order against the whole-image
// resize. From the top down the texels are resizeImage's to the bit; from the
// bottom up too where each destination row gathers at most two rows (growing)
// and wherever both axes shrink (whole-number sums), and within a rounding
// step elsewhere.
TEST(D3dxResizingSink, GivesTheTexelsOfTheWholeImageResize) {
    struct Case {
        uint32_t sw, sh, dw, dh, filter;
        bool exactBottomUp;
    };
    const Case cases[] = {
        {64, 64, 16, 16, FILTER_BOX, true},
        {64, 32, 8, 4, FILTER_TRIANGLE, true},
        {37, 23, 16, 8, FILTER_TRIANGLE, true},
        {37, 23, 16, 8, FILTER_BOX, true},
        {37, 23, 37, 8, FILTER_BOX, true},
        {5, 23, 3, 30, FILTER_BOX, false},
        {5, 3, 8, 4, FILTER_TRIANGLE, true},
        {5, 3, 16, 16, FILTER_LINEAR, true},
        {20, 20, 20, 20, FILTER_BOX, true},
        {7, 5, 4, 4, FILTER_POINT, true},
        {9, 9, 4, 16, FILTER_NONE, true},
        {16, 16, 4, 4, FILTER_BOX, true},
        // 512 rows to each destination row; then more averaging than whole
        // blocks are taken for.
        {4, 1024, 1, 2, FILTER_BOX, true},
        {256, 256, 1, 1, FILTER_BOX, true},
    };
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " +
                                  std::to_string(c.dw) + "x" + std::to_string(c.dh) + " filter " +
                                  std::to_string(c.filter);
        const Image src = patternImage(c.sw, c.sh);
        const Image want = resizeImage(src, c.dw, c.dh, c.filter);
        for (const bool bottomUp : {false, true}) {
            decodeCounters() = {};
            Image got;
            ResizingSink sink(got, c.dw, c.dh, c.filter, 0);
            ASSERT_TRUE(sink.begin(c.sw, c.sh)) << label;
            for (uint32_t k = 0; k < c.sh; ++k) {
                const uint32_t y = bottomUp ? c.sh - 1 - k : k;
                sink.row(y, src.texels.data() + static_cast<size_t>(y) * c.sw);
            }
            ASSERT_EQ(got.width, c.dw) << label;
            ASSERT_EQ(got.height, c.dh) << label;
            EXPECT_EQ(decodeCounters().largestImage, static_cast<uint64_t>(c.dw) * c.dh)
                << label << ": only the resized image is held";
            size_t apart = 0, tooFar = 0;
            for (size_t i = 0; i < want.texels.size(); ++i) {
                if (got.texels[i] == want.texels[i])
                    continue;
                ++apart;
                for (int shift = 0; shift < 32; shift += 8) {
                    const int a = (got.texels[i] >> shift) & 0xFF, b = (want.texels[i] >> shift) & 0xFF;
                    tooFar += std::abs(a - b) > 1;
                }
            }
            if (!bottomUp || c.exactBottomUp) {
                EXPECT_EQ(apart, 0u) << label << (bottomUp ? " from the bottom up" : " from the top down");
            }
            EXPECT_EQ(tooFar, 0u) << label;
        }
    }
}

// A shrink by no power of two (an image past the device's side, say) averages
// the covered texels in whole numbers: each texel is the exact average of the
// source area it covers, partial texels by the share covered, rounded half
// up, and no texel goes through the float weighing the general path does.
TEST(D3dxResizingSink, ShrinksByAnyRatioAverageInWholeNumbers) {
    struct Case {
        uint32_t sw, sh, dw, dh;
    };
    // Rows shared by two destination rows and rows wholly in one; a
    // destination row of 550 source rows; then halves, on both axes and on
    // one (steps down a mip chain).
    const Case cases[] = {{255, 255, 64, 64}, {37, 23, 16, 8}, {300, 10, 7, 10}, {9, 1, 2, 1}, {31, 97, 1, 5},
                          {3, 1100, 2, 2},    {8, 6, 4, 3},    {2, 7, 1, 7},     {6, 2, 6, 1}, {2, 1, 1, 1}};
    for (const Case& c : cases) {
        const std::string label = sizeLabel(c.sw, c.sh, c.dw, c.dh);
        const Image src = patternImage(c.sw, c.sh);
        // The covered area of source texel (x, y) in destination texel (i, j),
        // in units of 1 / (dw * dh) of a source texel.
        const auto overlap = [](uint64_t k, uint64_t srcSide, uint64_t j, uint64_t dstSide) {
            const uint64_t lo = std::max(k * dstSide, j * srcSide),
                           hi = std::min((k + 1) * dstSide, (j + 1) * srcSide);
            return hi > lo ? hi - lo : 0;
        };
        std::vector<uint32_t> want;
        for (uint32_t j = 0; j < c.dh; ++j)
            for (uint32_t i = 0; i < c.dw; ++i) {
                uint32_t texel = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    uint64_t sum = 0;
                    // Only the texels near the covered area can share any of it.
                    for (uint32_t y = j * c.sh / c.dh; y < std::min(c.sh, (j + 1) * c.sh / c.dh + 1); ++y)
                        for (uint32_t x = i * c.sw / c.dw; x < std::min(c.sw, (i + 1) * c.sw / c.dw + 1); ++x)
                            sum += overlap(x, c.sw, i, c.dw) * overlap(y, c.sh, j, c.dh) *
                                   ((src.at(x, y) >> shift) & 0xFF);
                    const uint64_t area = static_cast<uint64_t>(c.sw) * c.sh;
                    texel |= static_cast<uint32_t>((2 * sum + area) / (2 * area)) << shift;
                }
                want.push_back(texel);
            }
        for (const uint32_t filter : {FILTER_BOX, FILTER_TRIANGLE, FILTER_LINEAR}) {
            for (const bool bottomUp : {false, true}) {
                decodeCounters() = {};
                Image got;
                ResizingSink sink(got, c.dw, c.dh, filter, 0);
                ASSERT_TRUE(sink.begin(c.sw, c.sh)) << label;
                for (uint32_t k = 0; k < c.sh; ++k) {
                    const uint32_t y = bottomUp ? c.sh - 1 - k : k;
                    sink.row(y, src.texels.data() + static_cast<size_t>(y) * c.sw);
                }
                expectTexels(got, c.dw, c.dh, want, label + (bottomUp ? " bottom up" : " top down"));
                EXPECT_EQ(decodeCounters().weighedTexels, 0u) << label;
            }
            decodeCounters() = {};
            expectTexels(resizeImage(src, c.dw, c.dh, filter), c.dw, c.dh, want, label + " whole");
            EXPECT_EQ(decodeCounters().weighedTexels, 0u) << label << " whole";
        }
    }
    // Growing still weighs every source row it reads in floats.
    Image small;
    small.width = 5;
    small.height = 3;
    small.texels.assign(15, 0xFF336699u);
    decodeCounters() = {};
    const Image grown = resizeImage(small, 8, 4, FILTER_BOX);
    // Rows of five: one for each edge row of the four, two for the others.
    EXPECT_EQ(decodeCounters().weighedTexels, (1u + 2u + 2u + 1u) * 5u);
    EXPECT_EQ(grown.texels, std::vector<uint32_t>(32, 0xFF336699u));
}

// A shrink by 2 or more halves first, on each axis whose side is even and
// at least twice the kept one, as often as that holds: each halving is the
// rounded average of 2 x 2 (or 2 x 1) texels, and the whole-number shrink
// then sums only the halved rows, whichever way the rows come. Odd sides and
// shrinks by less than 2 go straight to the shrink; the colour key applies
// before any averaging.
TEST(D3dxShrinkingSinks, HalveWhileTwiceTheKeptSizeThenShrinkTheRest) {
    struct Case {
        uint32_t sw, sh, dw, dh;
        size_t halvings;
        uint32_t colourKey;
    };
    const Case cases[] = {
        {48, 40, 10, 9, 2, 0},  // both axes twice: 12 x 10 left to shrink
        {300, 10, 7, 10, 2, 0}, // across only, until the side is odd (75)
        {16, 16, 4, 4, 2, 0},   // halved to the kept size: nothing left to sum
        {12, 24, 5, 5, 2, 0},   // down twice, across once
        {37, 23, 16, 8, 0, 0},  // odd sides
        {30, 30, 16, 16, 0, 0}, // a shrink by less than 2
        {20, 8, 4, 3, 2, 0xFF102030u},
    };
    for (const Case& c : cases) {
        const std::string label = sizeLabel(c.sw, c.sh, c.dw, c.dh);
        const Image src = patternImage(c.sw, c.sh, c.colourKey);
        // The halvings done by hand (each an exact 2 x 2 or 2 x 1 average
        // rounded half up), then the shrink of what is left.
        Image halved = src;
        for (uint32_t& t : halved.texels)
            t = c.colourKey && t == c.colourKey ? 0 : t;
        uint64_t halvedTexels = 0;
        for (;;) {
            const bool x = halved.width % 2 == 0 && halved.width / 2 >= c.dw;
            const bool y = halved.height % 2 == 0 && halved.height / 2 >= c.dh;
            if (!x && !y)
                break;
            Image next;
            next.width = x ? halved.width / 2 : halved.width;
            next.height = y ? halved.height / 2 : halved.height;
            for (uint32_t j = 0; j < next.height; ++j)
                for (uint32_t i = 0; i < next.width; ++i) {
                    uint32_t texel = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        uint32_t sum = 0, n = 0;
                        for (uint32_t dy = 0; dy < (y ? 2u : 1u); ++dy)
                            for (uint32_t dx = 0; dx < (x ? 2u : 1u); ++dx, ++n)
                                sum += (halved.at(x ? 2 * i + dx : i, y ? 2 * j + dy : j) >> shift) & 0xFF;
                        texel |= ((sum + n / 2) / n) << shift;
                    }
                    next.texels.push_back(texel);
                }
            halvedTexels += halved.texels.size();
            halved = next;
        }
        decodeCounters() = {};
        const Image want = resizeImage(halved, c.dw, c.dh, FILTER_BOX);
        const uint64_t summed = decodeCounters().summedTexels;
        for (const bool bottomUp : {false, true}) {
            const std::string how = label + (bottomUp ? " bottom up" : " top down");
            decodeCounters() = {};
            Image got;
            ShrinkingSinks sinks(got, c.sw, c.sh, c.dw, c.dh, FILTER_BOX, c.colourKey);
            EXPECT_EQ(sinks.halvings(), c.halvings) << how;
            ASSERT_TRUE(sinks.sink().begin(c.sw, c.sh)) << how;
            for (uint32_t k = 0; k < c.sh; ++k) {
                const uint32_t y = bottomUp ? c.sh - 1 - k : k;
                sinks.sink().row(y, src.texels.data() + static_cast<size_t>(y) * c.sw);
            }
            expectTexels(got, c.dw, c.dh, want.texels, how);
            EXPECT_EQ(decodeCounters().halvedTexels, halvedTexels) << how;
            EXPECT_EQ(decodeCounters().summedTexels, summed) << how;
            // Each halved row feeds at most two destination rows.
            EXPECT_LE(decodeCounters().summedTexels, 2 * halved.texels.size()) << how;
            EXPECT_EQ(decodeCounters().largestImage, uint64_t{c.dw} * c.dh) << how;
        }
    }
    // Point sampling and growing never halve.
    Image out;
    EXPECT_EQ(ShrinkingSinks(out, 64, 64, 8, 8, FILTER_POINT, 0).halvings(), 0u);
    EXPECT_EQ(ShrinkingSinks(out, 64, 64, 128, 8, FILTER_BOX, 0).halvings(), 0u);
}

TEST(D3dxResizingSink, ColourKeyIsAppliedBeforeResizing) {
    Image src;
    src.width = 4;
    src.height = 2;
    src.texels = {RED, WHITE, WHITE, RED, RED, RED, WHITE, WHITE};
    Image keyed = src;
    for (uint32_t& t : keyed.texels)
        t = t == WHITE ? 0 : t;
    for (const uint32_t filter : {FILTER_BOX, FILTER_NONE}) {
        Image got;
        ResizingSink sink(got, 2, 1, filter, WHITE);
        ASSERT_TRUE(sink.begin(4, 2));
        for (uint32_t y = 0; y < 2; ++y)
            sink.row(y, src.texels.data() + y * 4);
        expectTexels(got, 2, 1, resizeImage(keyed, 2, 1, filter).texels, "filter " + std::to_string(filter));
    }
}

// A file decoded straight to a quarter of its size keeps only that quarter,
// and gives the texels of the whole decode resized.
TEST(D3dxResizingSink, FileDecodedToSizeMatchesTheWholeDecodeResized) {
    struct Case {
        const char* label;
        Bytes bytes;
        bool bmp;
    };
    const Case cases[] = {
        {"bottom-up raw TGA", patternTga(256, 128, false), false},
        {"top-down raw TGA", patternTga(256, 128, true), false},
        {"BMP", patternBmp(256, 128), true},
    };
    for (const Case& c : cases) {
        decodeCounters() = {};
        Image shrunk;
        ResizingSink sink(shrunk, 64, 32, FILTER_BOX, 0);
        DecodedImage meta;
        ASSERT_EQ(c.bmp ? decodeBmpRows(c.bytes.data(), c.bytes.size(), sink, meta)
                        : decodeTgaRows(c.bytes.data(), c.bytes.size(), sink, meta),
                  S_OK)
            << c.label;
        EXPECT_EQ(decodeCounters().texels, 256u * 128u) << c.label;
        EXPECT_EQ(decodeCounters().largestImage, 64u * 32u) << c.label << ": never the whole image";

        DecodedImage whole;
        ASSERT_EQ(c.bmp ? decodeBmpBytes(c.bytes, whole) : decodeTgaBytes(c.bytes, whole), S_OK) << c.label;
        expectTexels(shrunk, 64, 32, resizeImage(whole.image, 64, 32, FILTER_BOX).texels, c.label);
        EXPECT_EQ(meta.fileFormat, whole.fileFormat) << c.label;
    }
}

// Rows given as runs of one texel add up to what the same rows given texel
// by texel do, for shrinks by any ratio, whichever way the rows come and
// mixed with rows of texels; each run is summed in one step, once for each
// destination row its source row feeds, and no texel of it one by one.
TEST(D3dxResizingSink, RunsAddUpToTheTexelsTheirRowsWouldGive) {
    struct Case {
        uint32_t sw, sh, dw, dh, colourKey;
    };
    const Case cases[] = {{64, 64, 16, 16, 0}, {37, 23, 16, 8, 0},     {300, 10, 7, 10, 0},
                          {31, 97, 1, 5, 0},   {16383, 3, 4096, 1, 0}, {200, 9, 64, 4, 0xFF102030u}};
    for (const Case& c : cases) {
        const std::string label = sizeLabel(c.sw, c.sh, c.dw, c.dh);
        // Runs of 1 to 40 texels, each its own colour; the key colour too.
        Image src;
        src.width = c.sw;
        src.height = c.sh;
        std::vector<std::vector<zolt::d3dx::Run>> rows(c.sh);
        uint32_t seed = 12345;
        const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
        for (uint32_t y = 0; y < c.sh; ++y)
            for (uint32_t x = 0; x < c.sw;) {
                const uint32_t n = std::min(c.sw - x, 1 + (next() >> 8) % 40);
                const uint32_t texel = (next() & 7) == 0 && c.colourKey ? c.colourKey : next();
                rows[y].push_back(zolt::d3dx::Run{x, n, texel});
                src.texels.insert(src.texels.end(), n, texel);
                x += n;
            }
        Image keyed = src;
        for (uint32_t& t : keyed.texels)
            t = c.colourKey && t == c.colourKey ? 0 : t;
        const Image want = resizeImage(keyed, c.dw, c.dh, FILTER_BOX);
        // How many destination rows each source row feeds: one, or two where
        // it straddles their border.
        uint64_t runsFed = 0;
        for (uint32_t y = 0; y < c.sh; ++y) {
            const uint64_t feeds = ((static_cast<uint64_t>(y) + 1) * c.dh - 1) / c.sh -
                                   static_cast<uint64_t>(y) * c.dh / c.sh + 1;
            runsFed += feeds * rows[y].size();
        }
        enum Feed { RUNS, RUNS_BOTTOM_UP, MIXED };
        for (const Feed feed : {RUNS, RUNS_BOTTOM_UP, MIXED}) {
            const std::string how = label + (feed == RUNS    ? " runs"
                                             : feed == MIXED ? " mixed"
                                                             : " bottom up");
            decodeCounters() = {};
            Image got;
            ResizingSink sink(got, c.dw, c.dh, FILTER_BOX, c.colourKey);
            ASSERT_TRUE(sink.begin(c.sw, c.sh)) << how;
            ASSERT_TRUE(sink.takesRuns()) << how;
            for (uint32_t k = 0; k < c.sh; ++k) {
                const uint32_t y = feed == RUNS_BOTTOM_UP ? c.sh - 1 - k : k;
                if (feed == MIXED && y % 2 == 1)
                    sink.row(y, src.texels.data() + static_cast<size_t>(y) * c.sw);
                else
                    sink.runs(y, rows[y].data(), rows[y].size());
            }
            expectTexels(got, c.dw, c.dh, want.texels, how);
            if (feed != MIXED) {
                EXPECT_EQ(decodeCounters().summedTexels, 0u) << how;
                EXPECT_EQ(decodeCounters().summedRuns, runsFed) << how;
            } else {
                EXPECT_GT(decodeCounters().summedTexels, 0u) << how;
                EXPECT_LT(decodeCounters().summedRuns, runsFed) << how;
            }
        }
    }
    // Only a shrink on both axes sums runs; the others want rows of texels.
    Image out;
    ResizingSink growing(out, 8, 8, FILTER_BOX, 0);
    ASSERT_TRUE(growing.begin(4, 4));
    EXPECT_FALSE(growing.takesRuns());
    ResizingSink point(out, 2, 2, FILTER_POINT, 0);
    ASSERT_TRUE(point.begin(4, 4));
    EXPECT_FALSE(point.takesRuns());
}

// A run-length TGA reaches a sink that sums runs as its runs while a row has
// few of them, and texel by texel once a row has many: in both cases with
// the texels of the whole decode resized, in every origin.
TEST(D3dxTga, RunLengthRowsReachASummingSinkAsRuns) {
    const uint32_t w = 300, h = 40;
    // Long rows: repeat packets of 128, 128 and 44, each its own colour.
    Bytes longRuns;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t n = i < 2 ? 128 : 44;
            longRuns.push_back(static_cast<uint8_t>(0x80 | (n - 1)));
            const Bytes colour = bgr({(y * 2654435761u) ^ (i << 12)});
            longRuns.insert(longRuns.end(), colour.begin(), colour.end());
        }
    // Short rows: raw packets of texels that all differ, after one run.
    Bytes shortRuns;
    for (uint32_t y = 0; y < h; ++y) {
        shortRuns.push_back(0x80 | 99);
        const Bytes fill = bgr({0x123456u + y});
        shortRuns.insert(shortRuns.end(), fill.begin(), fill.end());
        for (uint32_t x = 100; x < w; x += 100) {
            shortRuns.push_back(99);
            for (uint32_t k = 0; k < 100; ++k) {
                const Bytes t = bgr({(x + k) * 40503u + y});
                shortRuns.insert(shortRuns.end(), t.begin(), t.end());
            }
        }
    }
    struct Case {
        const char* label;
        const Bytes* pixels;
        uint8_t descriptor;
        bool asRuns;
    };
    const Case cases[] = {
        {"long runs, top down", &longRuns, 0x20, true},
        {"long runs, bottom up", &longRuns, 0x00, true},
        {"long runs, right to left", &longRuns, 0x30, true},
        {"short runs, bottom up", &shortRuns, 0x00, false},
        {"short runs, right to left", &shortRuns, 0x10, false},
    };
    for (const Case& c : cases) {
        const Bytes file = makeTga({10, w, h, 24, c.descriptor, 0, 0, {}, *c.pixels});
        decodeCounters() = {};
        Image shrunk;
        ResizingSink sink(shrunk, 75, 10, FILTER_BOX, 0);
        DecodedImage meta;
        ASSERT_EQ(decodeTgaRows(file.data(), file.size(), sink, meta), S_OK) << c.label;
        EXPECT_EQ(decodeCounters().texels, uint64_t{w} * h) << c.label;
        if (c.asRuns) {
            EXPECT_EQ(decodeCounters().summedRuns, 3u * h) << c.label << ": three runs a row";
            EXPECT_EQ(decodeCounters().summedTexels, 0u) << c.label;
        } else {
            EXPECT_EQ(decodeCounters().summedRuns, 0u) << c.label;
            EXPECT_EQ(decodeCounters().summedTexels, uint64_t{w} * h) << c.label;
        }
        DecodedImage whole;
        ASSERT_EQ(decodeTgaBytes(file, whole), S_OK) << c.label;
        expectTexels(shrunk, 75, 10, resizeImage(whole.image, 75, 10, FILTER_BOX).texels, c.label);
    }
}

// --- DXT -----------------------------------------------------------------------
