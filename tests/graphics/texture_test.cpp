// Textures by name (with the compressed cache and failure memory), texture
// handles, system textures, render targets, z-buffers and the temporary
// default render target.
#include <d3dx9.h>
#include <dxerr9.h>
#include <memory>

#include "FrameReadback.h"
#include "GfxTestSupport.h"
#include "core/ModuleAllowance.h"
#include "graphics/GfxTexture.h"
#include "graphics/TextureHandle.h"
#include "platform/d3dx/ImageCodec.h"

namespace {

using gfxtest::DriverTest;

// Puts image files in a scratch tree, asks a Dx9Driver for them by name, and checks the pointers,
// texels, log lines and counters that result. The driver keeps names in textures and the textures
// made from files in ownedTextures, so several names can lead to one pointer. Failures are brought
// about by forced Direct3D errors, or by setting the byte counters and limits directly. Many
// checks depend on what earlier lines of the same test loaded or logged, so steps cannot be
// reordered freely. The colours are written as alpha, red, green, blue from the high byte down.
const u32 RED = 0xFFFF0000, GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;

// Texel (x, y) of level 0 of a lockable texture.
u32 texel(IDirect3DTexture9* texture, int x, int y) {
    D3DLOCKED_RECT locked;
    // A failed lock returns a value that no test expects as a texel, so the caller's comparison
    // fails instead of reading through a bad pointer.
    if (FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return 0xDEADBEEF;
    u32 value;
    // Rows lie Pitch bytes apart, which may be more than the width times four. With a pitch of 32,
    // texel (3, 2) is at byte 2 * 32 + 3 * 4 = 76. The texture must have four bytes per texel.
    std::memcpy(&value, static_cast<const u8*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    texture->UnlockRect(0);
    return value;
}

class Textures : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use driver
        // without checking it.
        ASSERT_TRUE(start());
    }

    // A DDS of one colour made with D3DX, as the cache would hold it.
    std::string ddsBytes(u32 colour, int size) {
        std::string tga = gfxtest::tgaBytes(size, size, {colour});
        IDirect3DTexture9* texture = nullptr;
        // The zero for mip levels asks D3DX for the full chain, which the mip level test needs in
        // the saved header. EXPECT is used because ASSERT cannot return from a function that gives
        // back a value.
        EXPECT_EQ(D3DXCreateTextureFromFileInMemoryEx(driver->device, tga.data(), tga.size(), D3DX_DEFAULT,
                                                      D3DX_DEFAULT, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr,
                                                      &texture),
                  D3D_OK);
        std::string path = root.file("made.dds");
        EXPECT_EQ(D3DXSaveTextureToFileA(path.c_str(), D3DXIFF_DDS, texture, nullptr), D3D_OK);
        texture->Release();
        return testsupport::readFile(path);
    }
};

TEST_F(Textures, MissingTextureWarnsOnceAndIsRemembered) {
    EXPECT_EQ(driver->getTexture("nothere.tga"), nullptr);
    EXPECT_EQ(driver->getTexture("nothere.tga"), nullptr);
    EXPECT_EQ(logCount("WARNING: Failed to create texture 'nothere.tga'"), 1u);
    EXPECT_TRUE(driver->textures.contains("nothere.tga"));
    EXPECT_EQ(driver->getTexture(""), nullptr);
    // The empty name gives null without being entered, so the count still stands for "nothere.tga"
    // alone.
    EXPECT_EQ(driver->textures.count, 1);

    TextureSize size = driver->getTextureSize("alsomissing.bmp");
    EXPECT_EQ(size.width, 0.0f);
    EXPECT_EQ(size.height, 0.0f);
    // Asking for a size goes through the same lookup as asking for the texture, so it also logs
    // and remembers the failure.
    EXPECT_TRUE(driver->textures.contains("alsomissing.bmp"));
    EXPECT_EQ(logCount("WARNING: Failed to create texture 'alsomissing.bmp'"), 1u);

    // Undecodable bytes are a failure too.
    addFile("data/garbage.tga", "not an image at all");
    EXPECT_EQ(driver->getTexture("garbage.tga"), nullptr);
    EXPECT_EQ(logCount("WARNING: Failed to create texture 'garbage.tga'"), 1u);
}

TEST_F(Textures, ImagesLoadByNameAndAreKeptUnderTheNameAsked) {
    addFile("uw1module/textures/wall.tga", gfxtest::tgaBytes(8, 4, {GREEN}));
    addFile("uw1module/floor.bmp", gfxtest::bmpBytes(4, 4, 0x0000FF));
    GfxTexture* wall = driver->getTexture("textures/wall.tga");
    ASSERT_NE(wall, nullptr);
    ASSERT_NE(wall->texture, nullptr);
    EXPECT_EQ(texel(wall->texture, 3, 2), GREEN);
    EXPECT_EQ(driver->getTexture("textures/wall.tga"), wall);
    EXPECT_TRUE(driver->textures.contains("textures/wall.tga"));
    EXPECT_FALSE(driver->textures.contains("wall.tga"));
    // Names are kept exactly as asked: another spelling is another entry,
    // and as it opens the same file it shares that file's one texture.
    GfxTexture* upper = driver->getTexture("WALL.tga");
    ASSERT_NE(upper, nullptr);
    EXPECT_TRUE(driver->textures.contains("WALL.tga"));
    EXPECT_EQ(upper, wall);
    // Two names are entered by now, but only one texture was made for them.
    EXPECT_EQ(driver->ownedTextures.count, 1);

    TextureSize size = driver->getTextureSize("textures/wall.tga");
    EXPECT_EQ(size.width, 8.0f);
    EXPECT_EQ(size.height, 4.0f);
    GfxTexture* floor = driver->getTexture("floor.bmp");
    ASSERT_NE(floor, nullptr);
    // The alpha byte is forced to full before comparing, so only the colour from the BMP matters
    // here.
    EXPECT_EQ(texel(floor->texture, 0, 0) | 0xFF000000, BLUE);
    // These two lines come from starting the driver. Finding nothing after them shows that none of
    // the loads above warned.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"NOT using compressed textures",
                                                    "Creating hardware vertex processing device"}));
}

// A large image named many ways (each name resolving to the one file) is
// decoded once; textures past the allowance are not made, with the failure
// line of each name.
TEST_F(Textures, NamesOfOneFileShareItsTextureAndTexturesHaveAnAllowance) {
    addFile("uw1module/art/big.tga", gfxtest::tgaBytes(64, 64, {GREEN}));
    GfxTexture* first = driver->getTexture("big.tga");
    ASSERT_NE(first, nullptr);
    // The names differ in folder and in case, yet each must reach the file in the art folder and
    // return the first pointer.
    for (const char* name : {"a/big.tga", "b/c/big.tga", "BIG.TGA", "art/big.tga"})
        EXPECT_EQ(driver->getTexture(name), first) << name;
    EXPECT_EQ(driver->ownedTextures.count, 1);
    const u64 one = driver->textureBytes;
    // The charge must cover at least the top level, 64 * 64 texels of four bytes or 16384 bytes.
    // The exact figure is checked in a later test.
    EXPECT_GE(one, 64u * 64u * 4u);

    addFile("uw1module/art/other.tga", gfxtest::tgaBytes(64, 64, {GREEN}));
    // This leaves room for half of a texture like the first one, so another of the same size
    // cannot fit. The counter is set by hand to avoid loading real textures up to the limit.
    driver->textureBytes = Dx9Driver::MAX_TEXTURE_BYTES - one / 2;
    EXPECT_EQ(driver->getTexture("other.tga"), nullptr);
    EXPECT_EQ(logLines().back(), "WARNING: Failed to create texture 'other.tga'");
    EXPECT_EQ(driver->textureBytes, Dx9Driver::MAX_TEXTURE_BYTES - one / 2);
    // Another name of the file that failed fails with its own line, without
    // the file being decoded again.
    driver->textureBytes = 0;
    // With the counter back at zero there is room for the texture, so a null here can come only
    // from the remembered failure of the file.
    EXPECT_EQ(driver->getTexture("x/other.tga"), nullptr) << "the file's failure is remembered";
    EXPECT_EQ(logLines().back(), "WARNING: Failed to create texture 'x/other.tga'");
    EXPECT_EQ(driver->textureBytes, 0u);
}

// Spellings of one file's path, and names of it from another start folder,
// are one texture, read and decoded once.
TEST_F(Textures, SpellingsOfOneFileAreOneTextureDecodedOnce) {
    addFile("uw1module/big0.tga", gfxtest::tgaBytes(32, 32, {GREEN}));
    // The decode counters outlive a single test, so they are cleared before counting.
    zolt::d3dx::decodeCounters() = {};
    GfxTexture* first = driver->getTexture("uw1module/big0.tga");
    ASSERT_NE(first, nullptr);
    for (const char* name :
         {"uw1module/./big0.tga", "uw1module/././big0.tga", "uw1module/../uw1module/big0.tga"})
        EXPECT_EQ(driver->getTexture(name), first) << name;
    {
        // The working folder changes only within this block. The relative name then reaches the
        // same file from another start, and must still be recognised as that file.
        coretest::ScopedCwd cwd(base + "uw1module");
        EXPECT_EQ(driver->getTexture("./big0.tga"), first) << "from the module's folder";
    }
    EXPECT_EQ(driver->ownedTextures.count, 1);
    EXPECT_EQ(zolt::d3dx::decodeCounters().texels, 32u * 32u) << "decoded once";
    // Each spelling has its own entry: the first name, the three in the loop and "./big0.tga" make
    // five.
    EXPECT_EQ(driver->textures.count, 5);
}

// What the face keeps of a 64 x 64 texture of 32-bit texels with its full
// chain (64, 32, ... 1).
constexpr u64 CHAIN_64 = 4 * (4096 + 1024 + 256 + 64 + 16 + 4 + 1);

// A texture is charged, by its file's header, as its levels twice; its
// making holds the file, the top level and the next besides for a moment.
// What does not fit is refused before a texel is decoded.
TEST_F(Textures, TexturesAreChargedByTheirHeaderBeforeTheyAreDecoded) {
    ModuleAllowance& allowance = ModuleAllowance::instance();
    // The allowance is a shared instance that may already hold something, so the checks below are
    // made relative to this figure.
    const u64 before = allowance.held();
    const std::string tga = gfxtest::tgaBytes(64, 64, {GREEN});
    addFile("uw1module/one.tga", tga);
    addFile("uw1module/two.tga", tga);
    addFile("uw1module/three.tga", tga);

    zolt::d3dx::decodeCounters() = {};
    ASSERT_NE(driver->getTexture("one.tga"), nullptr);
    // CHAIN_64 is 4 * 5461 = 21844 bytes, and this is that figure once for each copy charged.
    const u64 held = Dx9Driver::TEXTURE_COPIES * CHAIN_64;
    EXPECT_EQ(driver->textureBytes, held);
    EXPECT_EQ(allowance.held(), before + held);
    // The top level is 64 * 64 * 4 = 16384 bytes. The next is 32 x 32 texels of four bytes, 4096,
    // which is written as 64 * 64. With the file's own bytes they are held only during the making,
    // so they show in the peak and not in held().
    EXPECT_EQ(allowance.peak, before + held + 64 * 64 * 4 + 64 * 64 + tga.size()) << "while it was made";
    EXPECT_EQ(zolt::d3dx::decodeCounters().texels, 64u * 64u);

    // The module's allowance holds the texture, not its making.
    allowance.limit = allowance.held() + held + 64 * 64 * 4;
    const u64 refusedBefore = allowance.refused;
    EXPECT_EQ(driver->getTexture("two.tga"), nullptr);
    EXPECT_EQ(logLines().back(), "WARNING: Failed to create texture 'two.tga'");
    EXPECT_EQ(allowance.refused, refusedBefore + 1);
    EXPECT_EQ(allowance.held(), before + held) << "nothing kept of the refused one";
    // The texel count is still that of one.tga, so the refusal came before any decoding of the
    // second file.
    EXPECT_EQ(zolt::d3dx::decodeCounters().texels, 64u * 64u) << "refused by its header";
    // The normal limit is put back so that the next refusal can come only from the textures' own
    // limit.
    allowance.limit = ModuleAllowance::DEFAULT_LIMIT;

    // Nor the textures' own allowance.
    driver->textureBytes = Dx9Driver::MAX_TEXTURE_BYTES - held + 1;
    EXPECT_EQ(driver->getTexture("three.tga"), nullptr);
    EXPECT_EQ(logLines().back(), "WARNING: Failed to create texture 'three.tga'");
    EXPECT_EQ(zolt::d3dx::decodeCounters().texels, 64u * 64u) << "refused by its header";
    EXPECT_EQ(allowance.held(), before + held);
    // The counter again matches the one texture really kept before the driver is deleted and its
    // charge is given back.
    driver->textureBytes = held;

    // The driver gives back what its textures held when it goes.
    delete driver;
    // Both pointers to the deleted driver are cleared, so that later code finds null rather than a
    // dangling pointer.
    driver = nullptr;
    globalGfxDriver = nullptr;
    EXPECT_EQ(allowance.held(), before);
}

// An image larger than the device takes still loads, shrunk, and is charged
// at the size it is kept at; its whole texels are never held.
TEST_F(Textures, ImageLargerThanTheDeviceTakesLoadsShrunkAndIsChargedAsKept) {
    // The driver is already running when its device limits are edited, so the load has to respect
    // the limit in force when the texture is made.
    zoltD3d9TestSetCapsEditor([](D3DCAPS9* caps) {
        caps->MaxTextureWidth = 64;
        caps->MaxTextureHeight = 64;
    });
    addFile("uw1module/huge.tga", gfxtest::tgaBytes(256, 256, {BLUE}));
    zolt::d3dx::decodeCounters() = {};
    GfxTexture* huge = driver->getTexture("huge.tga");
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(driver->getTextureSize("huge.tga").width, 64.0f);
    EXPECT_EQ(texel(huge->texture, 63, 63), BLUE);
    EXPECT_EQ(driver->textureBytes, Dx9Driver::TEXTURE_COPIES * CHAIN_64);
    // All 65536 source texels are decoded, but the largest image held at once is the 64 x 64 one
    // of 4096 texels. The shrinking therefore happens while the file is read.
    EXPECT_EQ(zolt::d3dx::decodeCounters().texels, 256u * 256u);
    EXPECT_EQ(zolt::d3dx::decodeCounters().largestImage, 64u * 64u) << "only the kept size";
}

TEST_F(Textures, CompressedCacheIsPreferredWhenEnabled) {
    addFile("uw1module/textures/wall.tga", gfxtest::tgaBytes(8, 8, {GREEN}));
    // The cache file is found by the bare name with its ending changed: "textures/wall.tga" leads
    // to "wall.dds". It is red and the source image green, so one texel tells which file was used.
    addFile("data/compressedTextures/wall.dds", ddsBytes(RED, 8));
    driver->compressedTexturesEnabled = true;
    GfxTexture* cached = driver->getTexture("textures/wall.tga");
    ASSERT_NE(cached, nullptr);
    EXPECT_EQ(texel(cached->texture, 1, 1), RED);
    EXPECT_TRUE(driver->textures.contains("textures/wall.tga"));

    driver->compressedTexturesEnabled = false;
    // Another spelling is asked for because "textures/wall.tga" is already entered with the cached
    // texture. The image must be loaded from its own file here and not shared with the cached one.
    GfxTexture* source = driver->getTexture("wall.tga");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(texel(source->texture, 1, 1), GREEN);
}

TEST_F(Textures, CacheHeaderDecidesTheMipLevels) {
    std::string dds = ddsBytes(RED, 8);
    // A DDS file begins with a four-byte mark and a 124-byte header, so this guards the byte
    // accesses below.
    ASSERT_GE(dds.size(), 128u);
    std::string none = dds;
    // Bytes 28 to 31 of a DDS file hold its mip level count. A count of zero must give a texture
    // of one level, even though the data for the other levels is still in the file.
    none[28] = none[29] = none[30] = none[31] = 0;
    addFile("data/compressedTextures/single.dds", none);
    addFile("data/compressedTextures/full.dds", dds);
    addFile("data/single.tga", gfxtest::tgaBytes(8, 8, {GREEN}));
    addFile("data/full.tga", gfxtest::tgaBytes(8, 8, {GREEN}));
    driver->compressedTexturesEnabled = true;
    GfxTexture* single = driver->getTexture("single.tga");
    GfxTexture* full = driver->getTexture("full.tga");
    ASSERT_TRUE(single && full);
    EXPECT_EQ(single->texture->GetLevelCount(), 1u);
    // The low byte is enough for so small a count. It passes through u8 because a plain char may
    // be signed.
    EXPECT_EQ(full->texture->GetLevelCount(), static_cast<DWORD>(static_cast<u8>(dds[28])));
    EXPECT_EQ(texel(single->texture, 0, 0), RED);
}

TEST_F(Textures, CacheFileTooShortForItsHeaderFallsBackToTheImage) {
    std::string dds = ddsBytes(RED, 8);
    // Twenty bytes end before the mip level count at byte 28, so the header cannot be read whole.
    addFile("data/compressedTextures/short.dds", dds.substr(0, 20));
    addFile("data/short.tga", gfxtest::tgaBytes(8, 8, {GREEN}));
    driver->compressedTexturesEnabled = true;
    GfxTexture* t = driver->getTexture("short.tga");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(texel(t->texture, 0, 0), GREEN);
}

TEST_F(Textures, HandleResolvesOnFirstBindOnly) {
    addFile("data/stone.tga", gfxtest::tgaBytes(4, 4, {RED}));
    TextureHandle later("stone.tga", false);
    // UNRESOLVED is a different value from null: it means the name has not been looked up yet,
    // while null means the lookup failed.
    EXPECT_EQ(later.handle, TextureHandle::UNRESOLVED);
    EXPECT_EQ(driver->textures.count, 0);
    // The flag is cleared first so that the check after the bind sees only what the bind itself
    // did.
    driver->dirty = false;
    later.bind(1);
    ASSERT_NE(later.handle, nullptr);
    EXPECT_NE(later.handle, TextureHandle::UNRESOLVED);
    EXPECT_EQ(driver->samplerStages[1].texture, later.handle);
    EXPECT_TRUE(driver->dirty);
    GfxTexture* first = later.handle;
    driver->textures.remove("stone.tga"); // a second lookup would load anew
    later.bind(0);
    EXPECT_EQ(later.handle, first);
    // A lookup by name would have entered "stone.tga" again, so an empty table shows that the
    // second bind used the stored handle.
    EXPECT_EQ(driver->textures.count, 0);

    TextureHandle now("stone.tga", true);
    EXPECT_NE(now.handle, TextureHandle::UNRESOLVED);
    EXPECT_NE(now.handle, nullptr);

    TextureHandle missing("gone.tga", true);
    EXPECT_EQ(missing.handle, nullptr);
    // The stage is given a real texture first. Binding a handle whose lookup failed must replace
    // it with null, not leave the old texture in place.
    driver->samplerStages[0].texture = first;
    missing.bind(0);
    EXPECT_EQ(driver->samplerStages[0].texture, nullptr);
    EXPECT_EQ(logCount("WARNING: Failed to create texture 'gone.tga'"), 1u);
}

TEST_F(Textures, SetTextureLoadsOnFirstUse) {
    addFile("data/moss.tga", gfxtest::tgaBytes(4, 4, {GREEN}));
    driver->setTexture("moss.tga", 3);
    ASSERT_NE(driver->samplerStages[3].texture, nullptr);
    // setTexture enters the texture under the same name as getTexture, so both give one pointer.
    EXPECT_EQ(driver->samplerStages[3].texture, driver->getTexture("moss.tga"));
    driver->setTexture("void.tga", 2);
    // The second use of a missing name binds null again but adds no second warning.
    driver->setTexture("void.tga", 2);
    EXPECT_EQ(driver->samplerStages[2].texture, nullptr);
    EXPECT_EQ(logCount("WARNING: Failed to create texture 'void.tga'"), 1u);
}

TEST_F(Textures, RenderTargetsAreMadeOnceAndEnteredByName) {
    GfxTexture* video = driver->createRenderTarget("videoTexture", 320, 200);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(video->texture, nullptr);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(video->texture->GetLevelDesc(0, &desc), D3D_OK);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 200u);
    EXPECT_EQ(desc.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(desc.Usage, (DWORD)D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(desc.Pool, D3DPOOL_DEFAULT);
    // The size counts only when the target is made: asking for 64 x 64 under a known name returns
    // the 320 x 200 target.
    EXPECT_EQ(driver->createRenderTarget("videoTexture", 64, 64), video);
    EXPECT_EQ(driver->renderTargetRecords.count, 1);
    EXPECT_EQ(driver->getTexture("videoTexture"), video);
    driver->setRenderTarget("videoTexture", 0);
    EXPECT_EQ(driver->renderTargets[0], video);

    // A loaded texture's name gives that texture and makes nothing.
    addFile("data/picture.tga", gfxtest::tgaBytes(4, 4, {RED}));
    GfxTexture* picture = driver->getTexture("picture.tga");
    EXPECT_EQ(driver->createRenderTarget("picture.tga", 16, 16), picture);
    EXPECT_EQ(driver->renderTargetRecords.count, 1);

    // A name remembered as a failed image is no reason to refuse a target.
    EXPECT_EQ(driver->getTexture("later"), nullptr);
    // The name is in the table with a null texture at this point. Making the target replaces that
    // entry, so the later lookup finds the target.
    GfxTexture* later = driver->createRenderTarget("later", 16, 16);
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(driver->getTexture("later"), later);
    EXPECT_EQ(driver->renderTargetRecords.count, 2);
}

TEST_F(Textures, FailedRenderTargetIsTriedAgain) {
    // The forced error affects one CreateTexture call and lets the following one through, which
    // the retry below depends on.
    zoltD3d9TestFailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    EXPECT_EQ(driver->createRenderTarget("target", 64, 64), nullptr);
    EXPECT_EQ(logCount("ERROR - could not create rendertarget 'target'"), 1u);
    // Unlike a missing image, a failed target leaves no entry under its name, so the next request
    // tries again.
    EXPECT_FALSE(driver->textures.contains("target"));
    EXPECT_NE(driver->createRenderTarget("target", 64, 64), nullptr);
    EXPECT_EQ(driver->renderTargetRecords.count, 1);
}

TEST_F(Textures, SystemTextureTakesRowsAtTheLockedPitch) {
    // The caller owns a system texture.
    std::unique_ptr<GfxTexture> owned(driver->createSystemTexture(4, 2));
    GfxTexture* system = owned.get();
    ASSERT_NE(system, nullptr);
    // The values run on from row to row, so with a width of four the second row starts at 5. A
    // copy that ignored the locked pitch could put them in the wrong place.
    const u32 pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(driver->copyImageToSystemTexture(system, pixels, 4, 2));
    EXPECT_EQ(texel(system->texture, 0, 0), 1u);
    EXPECT_EQ(texel(system->texture, 3, 0), 4u);
    EXPECT_EQ(texel(system->texture, 0, 1), 5u);
    EXPECT_EQ(texel(system->texture, 3, 1), 8u);
    // A height of zero counts as success, while a null texture is refused.
    EXPECT_TRUE(driver->copyImageToSystemTexture(system, pixels, 4, 0));
    EXPECT_FALSE(driver->copyImageToSystemTexture(nullptr, pixels, 4, 2));

    // A larger picture than the texture is cut to it, never written past it.
    std::vector<u32> big(16 * 16, 0xAB);
    EXPECT_TRUE(driver->copyImageToSystemTexture(system, big.data(), 16, 16));
    EXPECT_EQ(texel(system->texture, 3, 1), 0xABu);

    GfxTexture* target = driver->createRenderTarget("copy", 4, 2);
    EXPECT_FALSE(driver->copySystemTexToHWTex(nullptr, target));
    EXPECT_FALSE(driver->copySystemTexToHWTex(system, nullptr));
    // The log still has just the two lines from starting the driver, so the null arguments were
    // refused without a message.
    EXPECT_EQ(logLines().size(), 2u);
}

TEST_F(Textures, SystemTextureUpdatesARenderTarget) {
    // The cutscene player and the automap copy each picture this way into
    // the "videoTexture" render target.
    std::unique_ptr<GfxTexture> owned(driver->createSystemTexture(320, 200));
    GfxTexture* system = owned.get();
    GfxTexture* video = driver->createRenderTarget("videoTexture", 320, 200);
    GfxTexture* probe = driver->createRenderTarget("probe", 320, 200);
    ASSERT_TRUE(system && video && probe);
    // Asked of a target the test does not look at, so that the check below
    // sees only the driver's own copy.
    if (FAILED(driver->device->UpdateTexture(system->texture, probe->texture)))
        GTEST_SKIP() << "the platform layer refuses UpdateTexture into a render-target texture";
    std::vector<u32> picture(320 * 200, 0xFF123456);
    ASSERT_TRUE(driver->copyImageToSystemTexture(system, picture.data(), 320, 200));
    EXPECT_TRUE(driver->copySystemTexToHWTex(system, video));

    // The target drawn over the whole back buffer shows the picture.
    ASSERT_TRUE(driver->beginScene());
    testsupport::drawTextureOver(driver, video, 320, 240, Color(0, 0, 0, 255));
    driver->endScene();
    u32 shown = testsupport::backBufferPixel(driver, 160, 120);
    ASSERT_NE(shown, testsupport::UNREADABLE_PIXEL) << "the back buffer cannot be locked";
    // The alpha byte is masked off, as only the colour of the picture is compared.
    EXPECT_EQ(shown & 0x00FFFFFF, 0x123456u);
    EXPECT_TRUE(driver->present());
}

TEST_F(Textures, SystemTextureFailuresAreReported) {
    zoltD3d9TestFailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    EXPECT_EQ(driver->createSystemTexture(320, 200), nullptr);
    EXPECT_EQ(logCount("ERROR - could not create system texture"), 1u);

    std::unique_ptr<GfxTexture> owned(driver->createSystemTexture(8, 8));
    GfxTexture* system = owned.get();
    GfxTexture* target = driver->createRenderTarget("dest", 8, 8);
    ASSERT_TRUE(system && target);
    const u32 pixels[64] = {};
    // Each forced failure is set just before the call it is meant for, so that nothing in between
    // uses it up.
    zoltD3d9TestFailCall("LockRect", D3DERR_INVALIDCALL, 0, 1);
    EXPECT_FALSE(driver->copyImageToSystemTexture(system, pixels, 8, 8));
    zoltD3d9TestFailCall("UpdateTexture", D3DERR_INVALIDCALL, 0, 1);
    EXPECT_FALSE(driver->copySystemTexToHWTex(system, target));
    // The expected text is taken from the library, so the test does not depend on the exact name
    // it gives the error.
    std::string name = DXGetErrorString9A(D3DERR_INVALIDCALL);
    EXPECT_EQ(logCount("Error::copyImageToSystemTexture - '" + name + "'"), 1u);
    EXPECT_EQ(logCount("Error::copySystemTexToHWTex - '" + name + "'"), 1u);
}

TEST_F(Textures, ZBuffersAreMadeOncePerName) {
    GfxTexture* z = driver->createZBuffer("shadow", 64, 64);
    ASSERT_NE(z, nullptr);
    ASSERT_NE(z->surface, nullptr);
    // As with render targets, a known name returns the first buffer and the new size is ignored,
    // so the width below is still 64.
    EXPECT_EQ(driver->createZBuffer("shadow", 32, 32), z);
    EXPECT_EQ(driver->zBufferRecords.count, 1);
    D3DSURFACE_DESC desc;
    ASSERT_EQ(z->surface->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Format, D3DFMT_D24S8);
    EXPECT_EQ(desc.Width, 64u);
    zoltD3d9TestFailCall("CreateDepthStencilSurface", D3DERR_OUTOFVIDEOMEMORY, 0, 1);
    EXPECT_EQ(driver->createZBuffer("other", 64, 64), nullptr);
    EXPECT_EQ(logCount("ERROR - could not create zBuffer 'other'"), 1u);
    // A failed z-buffer is not remembered either, and the same name works on the next try.
    EXPECT_NE(driver->createZBuffer("other", 64, 64), nullptr);
}

TEST_F(Textures, TemporaryDefaultRenderTargetIsMadeOnce) {
    driver->useTemporaryDefaultRenderTarget(true);
    driver->useTemporaryDefaultRenderTarget(true);
    EXPECT_EQ(logCount("Created 'temporaryDefaultRenderTarget'"), 1u);
    GfxTexture* temporary = nullptr;
    // The table is searched directly, so the check cannot itself load or make anything.
    ASSERT_TRUE(driver->textures.find("temporaryDefaultRenderTarget", temporary));
    ASSERT_NE(temporary, nullptr);
    D3DSURFACE_DESC desc;
    temporary->texture->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.Width, 320u);
    EXPECT_EQ(desc.Height, 240u);
    EXPECT_NE(driver->defaultRenderTarget, driver->backBuffer);
    // Slot 0 stays null: the drawing is redirected by changing defaultRenderTarget, not by setting
    // a target in the slot.
    EXPECT_EQ(driver->renderTargets[0], nullptr);
    driver->useTemporaryDefaultRenderTarget(false);
    EXPECT_EQ(driver->defaultRenderTarget, driver->backBuffer);

    // With this setting beginScene switches to the temporary target by itself. The switch was
    // turned off just above, so the check after beginScene sees its effect alone.
    config->useTemporaryRenderTarget = true;
    ASSERT_TRUE(driver->beginScene());
    EXPECT_NE(driver->defaultRenderTarget, driver->backBuffer);
    driver->clear(Color(0, 0, 0, 255), CLEAR_ALL);
    driver->endScene();
    EXPECT_TRUE(driver->present());
}

} // namespace
