// D3DX textures on a real (headless) Direct3D 9 device: the size, mip and
// format rules, the texels that arrive, DDS saving read back level by level,
// and failures.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "d3d9.h"
#include "d3dx9.h"
#include "platform/d3dx/ImageCodec.h"
#include "zolt_platform/d3d9_testing.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// A raw true-colour TGA, top-down, of `bits` 24 or 32; texels 0xAARRGGBB.
Bytes makeTga(uint32_t w, uint32_t h, uint32_t bits, const std::vector<uint32_t>& texels) {
    // With the two sizes, the depth and the descriptor these 12 bytes make the 18-byte TGA header;
    // the texels follow at once, in rows without padding.
    Bytes b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(b, w);
    put16(b, h);
    b.push_back(static_cast<uint8_t>(bits));
    // 0x20 puts the first row at the top and 8 is the number of alpha bits, hence 0x28 for 32-bit
    // files.
    b.push_back(bits == 32 ? 0x28 : 0x20);
    for (uint32_t t : texels) {
        // Stores blue, green and red by taking the texel from its low byte up. At 24 bits the
        // alpha of the input is dropped.
        b.insert(b.end(), {uint8_t(t), uint8_t(t >> 8), uint8_t(t >> 16)});
        if (bits == 32)
            b.push_back(uint8_t(t >> 24));
    }
    return b;
}

// Makes a different ramp for each channel: red follows x, green y and blue their sum, so swapped
// axes or channels show up as wrong texels. At (1, 2) with alpha the result is 0x36256A39, that is
// 54, 37, 106 and 57. Without alpha the top byte is 0xFF.
std::vector<uint32_t> pattern(uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint32_t> t;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            t.push_back(((alpha ? (x * 40 + y * 7) & 0xFF : 0xFF) << 24) | ((x * 37) & 0xFF) << 16 |
                        ((y * 53) & 0xFF) << 8 | ((x + y) * 19 & 0xFF));
    return t;
}

Bytes makeBmp24(uint32_t w, uint32_t h) {
    // BMP rows are padded to a multiple of four bytes: 5 texels are 15 bytes and give (15 + 3) &
    // ~3 = 16.
    const uint32_t stride = (w * 3 + 3) & ~3u;
    Bytes b = {'B', 'M'};
    auto put32 = [&](uint32_t v) {
        put16(b, v & 0xFFFF);
        put16(b, v >> 16);
    };
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // texels, written two fields further on.
    put32(54 + stride * h);
    put32(0);
    put32(54);
    put32(40);
    put32(w);
    put32(h);
    put16(b, 1);
    put16(b, 24);
    for (int i = 0; i < 6; ++i)
        put32(0);
    // One value fills texels and padding alike, so the image has a single colour and averaging
    // leaves it as it is.
    b.resize(54 + stride * h, 0x55);
    return b;
}

class D3dxTexture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Clears what a test may have set through the zoltD3d9Test calls. TearDown does it again,
        // so neither a forced failure nor edited caps reach the next test.
        zoltD3d9TestResetSwitches();
        d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d_, nullptr);
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 64;
        pp.BackBufferHeight = 64;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.Windowed = TRUE;
        ASSERT_EQ(d3d_->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                     &device_),
                  D3D_OK);
        // Taken after the device is made, so it counts what the device itself keeps alive. A test
        // that has released its textures expects to be back at this number.
        baseline_ = zoltD3d9TestLiveObjects();
    }
    // Runs even when an ASSERT in SetUp failed, so either pointer can still be null. The device is
    // released before the Direct3D object, and a count of 0 shows that nothing left over from a
    // test still holds it.
    void TearDown() override {
        if (device_) {
            EXPECT_EQ(device_->Release(), 0u);
        }
        if (d3d_)
            d3d_->Release();
        zoltD3d9TestResetSwitches();
    }

    // Passes the whole file and the caller's choices on, with usage 0, the default mip filter and
    // no palette fixed. The trailing defaults mean no image info, no colour key and the managed
    // pool.
    HRESULT load(const Bytes& file, UINT w, UINT h, UINT mips, D3DFORMAT format, IDirect3DTexture9** tex,
                 DWORD filter = D3DX_DEFAULT, D3DXIMAGE_INFO* info = nullptr, D3DCOLOR key = 0,
                 D3DPOOL pool = D3DPOOL_MANAGED) {
        return D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), static_cast<UINT>(file.size()), w, h,
                                                   mips, 0, format, pool, filter, D3DX_DEFAULT, key, info,
                                                   nullptr, tex);
    }

    // Level `level` as tightly packed bytes.
    static Bytes levelBytes(IDirect3DTexture9* tex, UINT level) {
        D3DSURFACE_DESC desc{};
        EXPECT_EQ(tex->GetLevelDesc(level, &desc), D3D_OK);
        const uint32_t f = static_cast<uint32_t>(desc.Format);
        // For block formats a row is a row of 4x4 blocks, so an 8x8 DXT1 level is 2 rows of 16
        // bytes. The copy below goes row by row because the pitch may be larger than the row.
        const size_t row = zolt::d3dx::formatRowBytes(f, desc.Width);
        const uint32_t rows = zolt::d3dx::formatRowCount(f, desc.Height);
        D3DLOCKED_RECT lr{};
        EXPECT_EQ(tex->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        Bytes out(row * rows);
        for (uint32_t r = 0; r < rows; ++r)
            std::memcpy(out.data() + row * r, static_cast<const uint8_t*>(lr.pBits) + size_t(lr.Pitch) * r,
                        row);
        tex->UnlockRect(level);
        return out;
    }

    // Fits formats of four bytes a texel; there each value reads as 0xAARRGGBB on a little-endian
    // machine.
    static std::vector<uint32_t> levelTexels(IDirect3DTexture9* tex, UINT level) {
        const Bytes b = levelBytes(tex, level);
        std::vector<uint32_t> t(b.size() / 4);
        std::memcpy(t.data(), b.data(), t.size() * 4);
        return t;
    }

    IDirect3D9* d3d_ = nullptr;
    IDirect3DDevice9* device_ = nullptr;
    size_t baseline_ = 0; // the device's own objects
};

} // namespace

TEST_F(D3dxTexture, SizeMipAndFormatRules) {
    // w, h, mips and format are the request, passed to load as they stand; the want fields are
    // what level 0 and the level count must then show.
    struct Case {
        const char* label;
        Bytes file;
        UINT w, h, mips;
        D3DFORMAT format;
        UINT wantW, wantH, wantLevels;
        D3DFORMAT wantFormat;
    };
    const Bytes tga24 = makeTga(3, 5, 24, pattern(3, 5, false));
    const Bytes tga32 = makeTga(4, 4, 32, pattern(4, 4, true));
    const Bytes tiny = makeTga(2, 2, 32, pattern(2, 2, true));
    const Bytes bmp = makeBmp24(5, 3);
    const Bytes wide = makeTga(8192, 1, 24, std::vector<uint32_t>(8192, 0xFF102030));
    // Level counts follow from the larger side: 3x5 grows to 4x8 and gives 8, 4, 2, 1, so four
    // levels, while 5x3 kept as it is gives 5, 2, 1, so three.
    const Case cases[] = {
        {"24-bit, defaults: power of two, full chain, X8R8G8B8", tga24, D3DX_DEFAULT, D3DX_DEFAULT,
         D3DX_DEFAULT, D3DFMT_UNKNOWN, 4, 8, 4, D3DFMT_X8R8G8B8},
        {"0 means default too", tga24, 0, 0, 0, D3DFMT_UNKNOWN, 4, 8, 4, D3DFMT_X8R8G8B8},
        {"32-bit gives A8R8G8B8", tga32, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, 4, 4, 3,
         D3DFMT_A8R8G8B8},
        {"keep the size", bmp, D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, D3DX_DEFAULT, D3DFMT_UNKNOWN, 5, 3, 3,
         D3DFMT_X8R8G8B8},
        {"explicit size", bmp, 16, 8, D3DX_DEFAULT, D3DFMT_UNKNOWN, 16, 8, 5, D3DFMT_X8R8G8B8},
        {"explicit mip count", tga32, D3DX_DEFAULT, D3DX_DEFAULT, 2, D3DFMT_UNKNOWN, 4, 4, 2,
         D3DFMT_A8R8G8B8},
        {"too many mips: the full chain", tga32, D3DX_DEFAULT, D3DX_DEFAULT, 40, D3DFMT_UNKNOWN, 4, 4, 3,
         D3DFMT_A8R8G8B8},
        {"mips from a file without any", tga32, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_FROM_FILE, D3DFMT_UNKNOWN, 4,
         4, 1, D3DFMT_A8R8G8B8},
        {"DXT5 rounds a 2x2 to whole blocks", tiny, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_DXT5, 4,
         4, 3, D3DFMT_DXT5},
        {"DXT1 from 24 bits", tga24, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_DXT1, 4, 8, 4,
         D3DFMT_DXT1},
        {"DXT3", tga32, D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_DXT3, 4, 4, 1, D3DFMT_DXT3},
        {"R8G8B8 asked for", tga24, D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_R8G8B8, 4, 8, 1, D3DFMT_R8G8B8},
        {"a format the loader cannot fill: nearest 32-bit", tga24, D3DX_DEFAULT, D3DX_DEFAULT, 1,
         D3DFMT_A1R5G5B5, 4, 8, 1, D3DFMT_A8R8G8B8},
        {"wider than the device allows: clamped", wide, D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, 4096,
         1, 1, D3DFMT_X8R8G8B8},
    };
    for (const Case& c : cases) {
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(load(c.file, c.w, c.h, c.mips, c.format, &tex), D3D_OK) << c.label;
        ASSERT_NE(tex, nullptr) << c.label;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, c.wantW) << c.label;
        EXPECT_EQ(desc.Height, c.wantH) << c.label;
        EXPECT_EQ(desc.Format, c.wantFormat) << c.label;
        EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED) << c.label;
        EXPECT_EQ(tex->GetLevelCount(), c.wantLevels) << c.label;
        // Zero shows that the loader kept no reference of its own.
        EXPECT_EQ(tex->Release(), 0u) << c.label;
    }
}

TEST_F(D3dxTexture, DefaultCallTakesEveryDefault) {
    // The same file as in the first row of SizeMipAndFormatRules, so the short call must end up
    // with the same texture as the long one given defaults throughout.
    const Bytes file = makeTga(3, 5, 24, pattern(3, 5, false));
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(D3DXCreateTextureFromFileInMemory(device_, file.data(), static_cast<UINT>(file.size()), &tex),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 4u);
    EXPECT_EQ(desc.Height, 8u);
    EXPECT_EQ(desc.Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(desc.Pool, D3DPOOL_MANAGED);
    EXPECT_EQ(tex->GetLevelCount(), 4u);
    tex->Release();
}

TEST_F(D3dxTexture, TexelsArriveAndMipsAreBoxFiltered) {
    // Chosen for the one mip below: each colour channel averages 0, 4, 8 and 12 to 6, and alpha
    // averages three 255s and a 0 to 191.25, kept as 0xBF. Alpha does not weight the colours.
    const std::vector<uint32_t> src = {0xFF000000, 0xFF040404, 0x00080808, 0xFF0C0C0C};
    const Bytes file = makeTga(2, 2, 32, src);
    IDirect3DTexture9* tex = nullptr;
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(
        load(file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, &tex, D3DX_FILTER_NONE, &info),
        D3D_OK);
    // info describes the file, not the texture: one level here, though the texture is given two.
    EXPECT_EQ(info.Width, 2u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.MipLevels, 1u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);
    EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
    ASSERT_EQ(tex->GetLevelCount(), 2u);
    EXPECT_EQ(levelTexels(tex, 0), src);
    EXPECT_EQ(levelTexels(tex, 1), std::vector<uint32_t>{0xBF060606});
    tex->Release();

    // The colour key turns texels of exactly that colour transparent black.
    const Bytes keyed = makeTga(2, 1, 24, {0xFFFF0000, 0xFF00FF00});
    // The 24-bit texel counts as opaque, so the key needs alpha 0xFF to match. A8R8G8B8 is asked
    // for because X8R8G8B8, the default for 24 bits, could not hold the cleared alpha.
    ASSERT_EQ(load(keyed, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, D3DFMT_A8R8G8B8, &tex,
                   D3DX_FILTER_NONE, nullptr, 0xFFFF0000),
              D3D_OK);
    EXPECT_EQ(levelTexels(tex, 0), (std::vector<uint32_t>{0x00000000, 0xFF00FF00}));
    tex->Release();
}

TEST_F(D3dxTexture, SavedDdsReadsBackLevelByLevel) {
    testsupport::TempDir dir;
    // The chain 16, 8, 4, 2, 1 has five levels, and the last ones are smaller than a DXT block.
    const Bytes image = makeTga(16, 8, 32, pattern(16, 8, true));
    for (D3DFORMAT format :
         {D3DFMT_DXT1, D3DFMT_DXT3, D3DFMT_DXT5, D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R8G8B8}) {
        SCOPED_TRACE(testing::Message() << "format " << std::hex << format);
        IDirect3DTexture9* first = nullptr;
        ASSERT_EQ(load(image, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, format, &first), D3D_OK);
        const UINT levels = first->GetLevelCount();
        ASSERT_EQ(levels, 5u);
        // Every format saves to the same path, so from the second round on the save also has to
        // replace an existing file.
        const std::string path = dir.file("cache.dds");
        ASSERT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, first, nullptr), D3D_OK);

        const std::string bytes = testsupport::readFile(path);
        // Four bytes of magic and a 124-byte header come before the level data; the checks below
        // index into them.
        ASSERT_GE(bytes.size(), 128u);
        EXPECT_EQ(bytes.substr(0, 4), "DDS ");
        EXPECT_EQ(static_cast<uint8_t>(bytes[28]), levels) << "mip count at offset 28";
        zolt::d3dx::DdsImage dds;
        ASSERT_EQ(zolt::d3dx::parseDds(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), dds),
                  S_OK);
        EXPECT_EQ(dds.format, static_cast<uint32_t>(format));
        ASSERT_EQ(dds.levels.size(), levels);

        // As the cache loader reads it: the file's own format and levels, no filter.
        const Bytes file(bytes.begin(), bytes.end());
        IDirect3DTexture9* second = nullptr;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(device_, file.data(), static_cast<UINT>(file.size()),
                                                      D3DX_DEFAULT, D3DX_DEFAULT, bytes[28], 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_DEFAULT, 0, nullptr, nullptr, &second),
                  D3D_OK);
        ASSERT_EQ(second->GetLevelCount(), levels);
        for (UINT i = 0; i < levels; ++i) {
            D3DSURFACE_DESC a{}, b{};
            first->GetLevelDesc(i, &a);
            second->GetLevelDesc(i, &b);
            EXPECT_EQ(a.Width, b.Width) << "level " << i;
            EXPECT_EQ(a.Height, b.Height) << "level " << i;
            EXPECT_EQ(b.Format, format) << "level " << i;
            const Bytes la = levelBytes(first, i);
            // Three copies of each level are compared: the first texture, the one loaded back and
            // the bytes in the file. For the DXT formats equality means that the blocks themselves
            // came through unchanged.
            EXPECT_EQ(la, levelBytes(second, i)) << "level " << i;
            EXPECT_EQ(Bytes(dds.levels[i].data, dds.levels[i].data + dds.levels[i].size), la)
                << "level " << i;
        }
        first->Release();
        second->Release();
    }
}

TEST_F(D3dxTexture, DdsWithNoMipCountLoadsOneLevel) {
    // An 8x8 DXT1 surface is four blocks of 8 bytes, the 32 bytes that the last check expects
    // back.
    std::vector<std::vector<uint8_t>> one = {
        std::vector<uint8_t>(zolt::d3dx::formatSurfaceBytes(zolt::d3dx::FMT_DXT1, 8, 8), 0x11)};
    std::vector<uint8_t> file = zolt::d3dx::buildDds(zolt::d3dx::FMT_DXT1, 8, 8, one);
    // Clears the mip count, a 32-bit field at offset 28 of the file.
    std::memset(file.data() + 28, 0, 4);
    // Zero is turned into one before the call, so load is asked for a single level. Passing the 0
    // on would ask for the full chain instead.
    const UINT levels = file[28] ? file[28] : 1;
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(load(Bytes(file.begin(), file.end()), D3DX_DEFAULT, D3DX_DEFAULT, levels, D3DFMT_UNKNOWN, &tex,
                   D3DX_FILTER_NONE),
              D3D_OK);
    EXPECT_EQ(tex->GetLevelCount(), 1u);
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(levelBytes(tex, 0), Bytes(32, 0x11));
    tex->Release();
}

// A block-compressed file whose sides are no multiple of 4 fills its
// texture's levels (rounded up to whole blocks) with its own blocks: they are
// copied, never decoded, padded and compressed again.
TEST_F(D3dxTexture, DxtFileWithPartialEdgeBlocksKeepsItsBlocks) {
    using namespace zolt::d3dx;
    const uint32_t w = 50, h = 30;
    for (uint32_t format : {FMT_DXT1, FMT_DXT5}) {
        SCOPED_TRACE(testing::Message() << "format " << std::hex << format);
        // Six levels for 50x30: 50, 25, 12, 6, 3 and 1 wide. The texture of 52x32 has six as well,
        // so the counts can be compared directly.
        const uint32_t levelCount = fullMipCount(w, h);
        std::vector<std::vector<uint8_t>> levels;
        // A fixed start for the generator below, so the blocks look random but are the same on
        // every run. Varied blocks matter: decoded and compressed again they would hardly come
        // back byte for byte, whereas uniform ones might.
        uint32_t seed = 12345;
        for (uint32_t i = 0; i < levelCount; ++i) {
            std::vector<uint8_t> level(formatSurfaceBytes(format, mipSide(w, i), mipSide(h, i)));
            for (uint8_t& b : level) {
                seed = seed * 1103515245u + 12345u;
                b = static_cast<uint8_t>(seed >> 16);
            }
            levels.push_back(level);
        }
        const std::vector<uint8_t> file = buildDds(format, w, h, levels);
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(load(Bytes(file.begin(), file.end()), D3DX_FROM_FILE, D3DX_FROM_FILE, D3DX_FROM_FILE,
                       D3DFMT_FROM_FILE, &tex, D3DX_FILTER_NONE),
                  D3D_OK);
        ASSERT_EQ(tex->GetLevelCount(), levelCount);
        int copied = 0;
        for (uint32_t i = 0; i < levelCount; ++i) {
            D3DSURFACE_DESC desc{};
            ASSERT_EQ(tex->GetLevelDesc(i, &desc), D3D_OK);
            EXPECT_EQ(static_cast<uint32_t>(desc.Format), format) << "level " << i;
            const uint32_t fileW = mipSide(w, i), fileH = mipSide(h, i);
            // Compares sizes in whole blocks. Level 2 is 12x7 in the file and 13x8 in the texture,
            // 3 against 4 blocks across, so it is left out; at level 3, 6x3 and 6x4 are both 2x1
            // blocks.
            if ((fileW + 3) / 4 != (desc.Width + 3) / 4 || (fileH + 3) / 4 != (desc.Height + 3) / 4)
                continue; // the file's level has fewer blocks than the texture's
            const Bytes got = levelBytes(tex, i);
            ASSERT_EQ(got.size(), levels[i].size()) << "level " << i;
            const size_t blockBytes = format == FMT_DXT1 ? 8 : 16;
            int differing = 0;
            // Counts blocks, not bytes, so that the message tells a few wrong blocks at an edge
            // from a level that differs throughout.
            for (size_t b = 0; b < got.size(); b += blockBytes)
                differing += std::memcmp(got.data() + b, levels[i].data() + b, blockBytes) != 0;
            EXPECT_EQ(differing, 0) << "level " << i << ": " << differing << " of " << got.size() / blockBytes
                                    << " blocks differ";
            ++copied;
        }
        // 50 x 30 (13 x 8 blocks) fills 52 x 32, 25 x 15 fills 26 x 16, and so on;
        // only 12 x 7 has a column of blocks fewer than its 13 x 8 level.
        EXPECT_EQ(copied, static_cast<int>(levelCount) - 1);
        tex->Release();
    }
}

TEST_F(D3dxTexture, UnavailableFormatFallsBackTo32Bits) {
    zoltD3d9TestSetFormatAvailable(D3DFMT_DXT5, false);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(load(makeTga(4, 4, 32, pattern(4, 4, true)), D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_DXT5, &tex),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    // The exact texels show that the source was not squeezed through DXT5 on the way.
    EXPECT_EQ(levelTexels(tex, 0), pattern(4, 4, true));
    tex->Release();
}

TEST_F(D3dxTexture, DefaultPoolIsFilledThroughTheDevice) {
    IDirect3DTexture9* tex = nullptr;
    // A texture in D3DPOOL_DEFAULT without dynamic usage cannot be locked, so its texels have to
    // come by way of another resource; the object count at the end shows that it is released.
    ASSERT_EQ(load(makeTga(4, 4, 24, pattern(4, 4, false)), D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                   D3DFMT_UNKNOWN, &tex, D3DX_DEFAULT, nullptr, 0, D3DPOOL_DEFAULT),
              D3D_OK);
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    EXPECT_EQ(tex->Release(), 0u);
    EXPECT_EQ(zoltD3d9TestLiveObjects(), baseline_) << "no staging copy is left alive";
}

TEST_F(D3dxTexture, BadInputFails) {
    // Starts non-null, so that the check after the first load proves that a failure clears it.
    IDirect3DTexture9* tex = reinterpret_cast<IDirect3DTexture9*>(1);
    const Bytes junk = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    EXPECT_EQ(load(junk, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, &tex),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(tex, nullptr);
    // One byte short of the last texel: a truncated file is refused outright, not filled up.
    Bytes cut = makeTga(4, 4, 32, pattern(4, 4, true));
    cut.resize(cut.size() - 1);
    EXPECT_EQ(load(cut, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, &tex), D3DXERR_INVALIDDATA);
    const Bytes good = makeTga(1, 1, 24, {0xFF000000});
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(nullptr, good.data(), static_cast<UINT>(good.size()), &tex),
              D3DERR_INVALIDCALL);
    // Bad arguments give D3DERR_INVALIDCALL, whereas contents that cannot be read give
    // D3DXERR_INVALIDDATA.
    EXPECT_EQ(D3DXCreateTextureFromFileInMemory(device_, good.data(), 0, &tex), D3DERR_INVALIDCALL);
    EXPECT_EQ(load(good, D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, &tex, 9), D3DERR_INVALIDCALL)
        << "no such filter";
    // A failing device call is handed back and nothing is left alive.
    zoltD3d9TestFailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(load(good, D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, &tex), D3DERR_OUTOFVIDEOMEMORY);
    // The forced CreateTexture failure has to be lifted first, or the next load would not get as
    // far as LockRect.
    zoltD3d9TestResetSwitches();
    zoltD3d9TestFailCall("LockRect", D3DERR_INVALIDCALL);
    EXPECT_EQ(load(good, D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, &tex), D3DERR_INVALIDCALL);
    zoltD3d9TestResetSwitches();
    // Covers the failed loads above. The LockRect case matters most, as the texture exists by then
    // and has to be released.
    EXPECT_EQ(zoltD3d9TestLiveObjects(), baseline_);
}

TEST_F(D3dxTexture, SaveFailures) {
    testsupport::TempDir dir;
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(
        load(makeTga(4, 4, 32, pattern(4, 4, true)), D3DX_DEFAULT, D3DX_DEFAULT, 1, D3DFMT_UNKNOWN, &tex),
        D3D_OK);
    EXPECT_EQ(D3DXSaveTextureToFileA(dir.file("a.bmp").c_str(), D3DXIFF_BMP, tex, nullptr), E_NOTIMPL);
    EXPECT_EQ(D3DXSaveTextureToFileA(nullptr, D3DXIFF_DDS, tex, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveTextureToFileA(dir.file("a.dds").c_str(), D3DXIFF_DDS, nullptr, nullptr),
              D3DERR_INVALIDCALL);
    const std::string missing = dir.file("no/such/folder/a.dds");
    // No particular code is required for a folder that does not exist, just a failure.
    EXPECT_TRUE(FAILED(D3DXSaveTextureToFileA(missing.c_str(), D3DXIFF_DDS, tex, nullptr)));
    EXPECT_TRUE(testsupport::readFile(missing).empty());
    // A save that fails half-way leaves the old file alone and no scratch file.
    const std::string path = dir.file("kept.dds");
    ASSERT_TRUE(testsupport::writeFile(path, "old"));
    // Makes the save fail while it reads the texture, with content already at path. A scratch file
    // would be path + ".tmp", and the last check wants none there.
    zoltD3d9TestFailCall("LockRect", D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, tex, nullptr), D3DERR_INVALIDCALL);
    zoltD3d9TestResetSwitches();
    EXPECT_EQ(testsupport::readFile(path), "old");
    EXPECT_TRUE(testsupport::readFile(path + ".tmp").empty());
    tex->Release();
}

namespace {

// Every texture the device makes may have sides of 64 at the most.
void smallDevice(D3DCAPS9* caps) {
    // The other caps stay as they are handed in, so the side limit is the one thing that differs
    // in the tests that install this.
    caps->MaxTextureWidth = 64;
    caps->MaxTextureHeight = 64;
}

// A DDS of one A8R8G8B8 level with the given texels, top-left first.
Bytes makeDds(uint32_t w, uint32_t h, const std::vector<uint32_t>& texels) {
    std::vector<uint8_t> level(texels.size() * 4);
    std::memcpy(level.data(), texels.data(), level.size());
    return zolt::d3dx::buildDds(zolt::d3dx::FMT_A8R8G8B8, w, h, {level});
}

// The file decoded whole, as the texture's level 0 is made from it.
zolt::d3dx::Image wholeImage(const Bytes& file) {
    // Tries DDS, then TGA, then BMP. The DDS branch unpacks with a pitch of width * 4, so it suits
    // formats of four bytes a texel, such as makeDds writes.
    zolt::d3dx::DecodedImage decoded;
    zolt::d3dx::DdsImage dds;
    if (zolt::d3dx::parseDds(file.data(), file.size(), dds) == S_OK) {
        zolt::d3dx::unpackSurface(dds.format, dds.width, dds.height, dds.levels[0].data, dds.width * 4,
                                  decoded.image);
    } else if (zolt::d3dx::decodeTga(file.data(), file.size(), decoded, 1u << 20) != S_OK) {
        zolt::d3dx::decodeBmp(file.data(), file.size(), decoded, 1u << 20);
    }
    return decoded.image;
}

} // namespace

// An image larger than the device takes is decoded straight to the size it
// is kept at: its whole texels are never held. A TGA gets what the whole
// image resized gives. A BMP or an uncompressed DDS is halved first, each
// halving rounded half up (its rule is tested with the sinks), which can
// leave a channel one above the whole image's average: the DDS here is a
// ramp, whose averages halve exactly, and the BMP is one colour.
TEST_F(D3dxTexture, ImageLargerThanTheDeviceTakesIsDecodedToItsKeptSize) {
    // The device was made in SetUp, so the edited caps have to be seen by later calls on it.
    // TearDown takes the editor away again.
    zoltD3d9TestSetCapsEditor(smallDevice);
    struct Case {
        const char* label;
        Bytes file;
        uint64_t texelsDecoded; // by the TGA and BMP readers
    };
    const Case cases[] = {
        {"bottom-up TGA", makeTga(256, 128, 24, pattern(256, 128, false)), 256 * 128},
        {"32-bit TGA", makeTga(128, 256, 32, pattern(128, 256, true)), 128 * 256},
        {"BMP", makeBmp24(256, 256), 256 * 256},
        {"DDS", makeDds(256, 128, pattern(256, 128, true)), 0},
    };
    for (const Case& c : cases) {
        // The counters carry over from one load to the next, so they are cleared before each one
        // that is measured.
        zolt::d3dx::decodeCounters() = {};
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(load(c.file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, &tex), D3D_OK)
            << c.label;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, 64u) << c.label;
        EXPECT_EQ(desc.Height, 64u) << c.label;
        EXPECT_EQ(zolt::d3dx::decodeCounters().texels, c.texelsDecoded) << c.label;
        // 4096 texels, against 32768 or 65536 in the sources. Checked before wholeImage runs
        // below, since that decodes the file at full size.
        EXPECT_EQ(zolt::d3dx::decodeCounters().largestImage, 64u * 64u) << c.label << ": only the kept size";
        std::vector<uint32_t> want =
            zolt::d3dx::resizeImage(wholeImage(c.file), 64, 64, zolt::d3dx::FILTER_TRIANGLE).texels;
        // The top byte of X8R8G8B8 has no meaning, so it is set to 0xFF on both sides before they
        // are compared.
        if (desc.Format == D3DFMT_X8R8G8B8)
            for (uint32_t& t : want)
                t |= 0xFF000000u;
        std::vector<uint32_t> got = levelTexels(tex, 0);
        if (desc.Format == D3DFMT_X8R8G8B8)
            for (uint32_t& t : got)
                t |= 0xFF000000u;
        EXPECT_EQ(got, want) << c.label;
        EXPECT_EQ(tex->Release(), 0u) << c.label;
    }
}

// A DDS past the device's largest side starts from its own level of the
// kept size when its chain has one: that level and those below are the
// file's bytes, nothing decoded. A DXT file of one level is shrunk by whole
// blocks, no texel of its top level decoded.
TEST_F(D3dxTexture, DdsPastTheDeviceStartsFromItsOwnLevelOfTheKeptSize) {
    zoltD3d9TestSetCapsEditor(smallDevice);
    std::vector<std::vector<uint8_t>> levels;
    // Builds nine levels, 256 down to 1; the loop ends because 1 / 2 is 0. The k * 31 in the fill
    // makes each level start with a different byte, so a level taken from the wrong place is seen.
    for (uint32_t k = 0, side = 256; side >= 1; ++k, side /= 2) {
        std::vector<uint8_t> level(static_cast<size_t>(side) * side * 4);
        for (size_t i = 0; i < level.size(); ++i)
            level[i] = static_cast<uint8_t>(i * 7 + k * 31);
        levels.push_back(level);
    }
    const Bytes chain = zolt::d3dx::buildDds(zolt::d3dx::FMT_A8R8G8B8, 256, 256, levels);
    IDirect3DTexture9* tex = nullptr;
    ASSERT_EQ(load(chain, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, &tex), D3D_OK);
    ASSERT_EQ(tex->GetLevelCount(), 7u);
    // 256 and 128 are past the limit of 64, so level 0 of the texture is level 2 of the file.
    for (UINT i = 0; i < 7; ++i)
        EXPECT_EQ(levelBytes(tex, i), levels[i + 2]) << "level " << i << " is the file's level " << i + 2;
    tex->Release();

    // 256 / 4 = 64 blocks a side, 8 bytes each in DXT1. In the fill, i * 13 repeats every 256
    // bytes, and i >> 9 adds one for each block row of 512 bytes, so neighbouring rows differ.
    std::vector<uint8_t> blocks(64 * 64 * 8);
    for (size_t i = 0; i < blocks.size(); ++i)
        blocks[i] = static_cast<uint8_t>(i * 13 + (i >> 9));
    const Bytes dxt = zolt::d3dx::buildDds(zolt::d3dx::FMT_DXT1, 256, 256, {blocks});
    zolt::d3dx::decodeCounters() = {};
    ASSERT_EQ(load(dxt, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, &tex), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 64u);
    EXPECT_EQ(desc.Format, D3DFMT_DXT1);
    EXPECT_EQ(zolt::d3dx::decodeCounters().summedBlocks, 64u * 64u) << "each block of the top level once";
    EXPECT_EQ(zolt::d3dx::decodeCounters().largestImage, 64u * 64u) << "only the kept size";
    tex->Release();
}

// What a file holds is read from its header, without decoding a texel, and
// is what the texture call reports of it.
TEST_F(D3dxTexture, ImageInfoIsReadFromTheHeaderAlone) {
    struct Case {
        const char* label;
        Bytes file;
        UINT w, h, levels;
        D3DFORMAT format;
        D3DXIMAGE_FILEFORMAT type;
    };
    // The formats are those of the file: a 24-bit TGA is R8G8B8 here, though its texture is made
    // X8R8G8B8 by default.
    const Case cases[] = {
        {"24-bit TGA", makeTga(3, 5, 24, pattern(3, 5, false)), 3, 5, 1, D3DFMT_R8G8B8, D3DXIFF_TGA},
        {"32-bit TGA", makeTga(4, 2, 32, pattern(4, 2, true)), 4, 2, 1, D3DFMT_A8R8G8B8, D3DXIFF_TGA},
        {"BMP", makeBmp24(5, 3), 5, 3, 1, D3DFMT_R8G8B8, D3DXIFF_BMP},
        {"DDS", makeDds(8, 4, pattern(8, 4, true)), 8, 4, 1, D3DFMT_A8R8G8B8, D3DXIFF_DDS},
    };
    for (const Case& c : cases) {
        zolt::d3dx::decodeCounters() = {};
        D3DXIMAGE_INFO info{};
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(c.file.data(), static_cast<UINT>(c.file.size()), &info),
                  D3D_OK)
            << c.label;
        EXPECT_EQ(zolt::d3dx::decodeCounters().texels, 0u) << c.label;
        EXPECT_EQ(zolt::d3dx::decodeCounters().largestImage, 0u) << c.label;
        EXPECT_EQ(info.Width, c.w) << c.label;
        EXPECT_EQ(info.Height, c.h) << c.label;
        EXPECT_EQ(info.Depth, 1u) << c.label;
        EXPECT_EQ(info.MipLevels, c.levels) << c.label;
        EXPECT_EQ(info.Format, c.format) << c.label;
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE) << c.label;
        EXPECT_EQ(info.ImageFileFormat, c.type) << c.label;

        D3DXIMAGE_INFO made{};
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(
            load(c.file, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, D3DFMT_UNKNOWN, &tex, D3DX_DEFAULT, &made),
            D3D_OK)
            << c.label;
        // Compares all fields at once, which works bytewise because the struct is made up of
        // four-byte members with no gaps.
        EXPECT_EQ(std::memcmp(&made, &info, sizeof(info)), 0) << c.label;
        tex->Release();
    }
    D3DXIMAGE_INFO info{};
    const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(garbage.data(), static_cast<UINT>(garbage.size()), &info),
              D3DXERR_INVALIDDATA);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(nullptr, 4, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(garbage.data(), 0, &info), D3DERR_INVALIDCALL);
    EXPECT_EQ(D3DXGetImageInfoFromFileInMemory(garbage.data(), 12, nullptr), D3DERR_INVALIDCALL);
}

// The requirements a caller reads to weigh a texture are the ones the
// texture call applies: both fit by one rule.
TEST_F(D3dxTexture, TextureRequirementsAreTheOnesTheTextureCallApplies) {
    zoltD3d9TestSetCapsEditor(smallDevice);
    struct Case {
        const char* label;
        UINT w, h, levels;
        D3DFORMAT format;
        UINT wantW, wantH, wantLevels;
        D3DFORMAT wantFormat;
    };
    // Each side is clamped by itself and not rounded to a power of two: 100x30 becomes 64x30, and
    // 64 gives seven levels. 6x6 in DXT1 grows to whole blocks, 8x8, with four levels.
    const Case cases[] = {
        {"clamped to the largest side", 100, 30, 0, D3DFMT_A8R8G8B8, 64, 30, 7, D3DFMT_A8R8G8B8},
        {"whole blocks for DXT1", 6, 6, D3DX_DEFAULT, D3DFMT_DXT1, 8, 8, 4, D3DFMT_DXT1},
        {"a mip count kept", 16, 16, 2, D3DFMT_X8R8G8B8, 16, 16, 2, D3DFMT_X8R8G8B8},
        {"too many mips: the full chain", 4, 4, 40, D3DFMT_A8R8G8B8, 4, 4, 3, D3DFMT_A8R8G8B8},
        {"a format this face cannot fill", 8, 8, 1, D3DFMT_A1R5G5B5, 8, 8, 1, D3DFMT_A8R8G8B8},
        {"no format: A8R8G8B8", 8, 8, 1, D3DFMT_UNKNOWN, 8, 8, 1, D3DFMT_A8R8G8B8},
    };
    for (const Case& c : cases) {
        // The call writes its answers over its arguments, so it works on copies; c keeps the
        // request for the texture call below.
        UINT w = c.w, h = c.h, levels = c.levels;
        D3DFORMAT format = c.format;
        ASSERT_EQ(D3DXCheckTextureRequirements(device_, &w, &h, &levels, 0, &format, D3DPOOL_MANAGED), D3D_OK)
            << c.label;
        EXPECT_EQ(w, c.wantW) << c.label;
        EXPECT_EQ(h, c.wantH) << c.label;
        EXPECT_EQ(levels, c.wantLevels) << c.label;
        EXPECT_EQ(format, c.wantFormat) << c.label;

        // The texture call, given the same request for a file of that size.
        const Bytes file = makeTga(c.w, c.h, 32, pattern(c.w, c.h, true));
        IDirect3DTexture9* tex = nullptr;
        // D3DX_DEFAULT_NONPOW2 keeps the file's own size, as the requirements call does not round
        // to powers of two either. Without a format the texture call would go by the file, which
        // the requirements call never sees, so A8R8G8B8 is named for it.
        ASSERT_EQ(load(file, D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, c.levels,
                       c.format == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : c.format, &tex),
                  D3D_OK)
            << c.label;
        D3DSURFACE_DESC desc{};
        ASSERT_EQ(tex->GetLevelDesc(0, &desc), D3D_OK);
        EXPECT_EQ(desc.Width, w) << c.label;
        EXPECT_EQ(desc.Height, h) << c.label;
        EXPECT_EQ(desc.Format, format) << c.label;
        EXPECT_EQ(tex->GetLevelCount(), levels) << c.label;
        tex->Release();
    }
    // 0 and D3DX_DEFAULT both ask for the default side. The null pointers for level count and
    // format are allowed and leave just the size to be answered.
    UINT w = 0, h = D3DX_DEFAULT;
    ASSERT_EQ(D3DXCheckTextureRequirements(device_, &w, &h, nullptr, 0, nullptr, D3DPOOL_MANAGED), D3D_OK);
    EXPECT_EQ(w, 64u) << "the default 256, clamped";
    EXPECT_EQ(h, 64u);
    EXPECT_EQ(D3DXCheckTextureRequirements(nullptr, &w, &h, nullptr, 0, nullptr, D3DPOOL_MANAGED),
              D3DERR_INVALIDCALL);
}
