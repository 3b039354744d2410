// The compressed-texture cache: built when missing or stale, left alone when
// fresh, formats from description files, and a round trip that draws the
// same picture as the source image.
#include <d3dx9.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "FrameReadback.h"
#include "GfxTestSupport.h"
#include "core/FileDatabase.h"
#include "core/HashTable.h"
#include "core/ModuleAllowance.h"
#include "core/Stream.h"
#include "graphics/GfxTexture.h"
#include "platform/d3dx/ImageCodec.h"

namespace {

using gfxtest::DriverTest;

std::vector<std::string> statusLines;
void recordStatus(const std::string& text) {
    statusLines.push_back(text);
}

u32 readU32(const std::string& bytes, size_t at) {
    u32 v = 0;
    if (at + 4 <= bytes.size())
        std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

void setTime(const std::string& path, time_t when) {
    struct utimbuf times = {when, when};
    ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

class Cache : public DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        statusLines.clear();
        gfxStatusMessageHook = recordStatus;
        config->compressedTextures = true;
        past = time(nullptr) - 1000;
    }
    void TearDown() override {
        gfxStatusMessageHook = nullptr;
        DriverTest::TearDown();
    }
    // An image whose file time lies in the past, so that whatever the cache
    // writes now is newer.
    std::string image(const std::string& relative, const std::string& bytes) {
        std::string path = addFile(relative, bytes);
        setTime(path, past);
        return path;
    }
    std::string cacheFile(const std::string& stem) {
        return base + "data/compressedTextures/" + stem + ".dds";
    }

    time_t past = 0;
};

TEST_F(Cache, MissingCacheIsBuiltWithTheFormatsAskedFor) {
    image("data/tex/plain.tga", gfxtest::tgaBytes(8, 8, {0xFFFF0000}));
    image("data/tex/brick.bmp", gfxtest::bmpBytes(8, 8, 0x00FF00));
    image("data/tex/one.tga", gfxtest::tgaBytes(8, 8, {0xFF0000FF}));
    image("data/tex/one.xml", "<texture><format name=\"DXT1\"/><mipmap numLevels=\"1\"/></texture>");
    image("data/tex/lower.tga", gfxtest::tgaBytes(8, 8, {0x80FFFFFF}));
    image("data/tex/lower.xml", "<texture><format name=\"dxt5\"/></texture>");
    image("data/tex/broken.tga", gfxtest::tgaBytes(8, 8, {0xFFFFFFFF}));
    image("data/tex/broken.xml", "<texture><format name=\"DXT1\"></texture>");
    image("data/tex/bare.tga", gfxtest::tgaBytes(8, 8, {0xFFFFFFFF}));
    image("data/tex/bare.xml", "<texture><comment/></texture>");
    ASSERT_TRUE(start());
    ASSERT_TRUE(driver->compressedTexturesEnabled);
    driver->checkCompressedTextures();

    // One status line per image, counted from 0, in the order compressed.
    ASSERT_EQ(statusLines.size(), 6u);
    std::vector<std::string> names;
    for (size_t i = 0; i < statusLines.size(); ++i) {
        std::string prefix = "Compressing texture " + std::to_string(i) + " of 6 (";
        ASSERT_EQ(statusLines[i].rfind(prefix, 0), 0u) << statusLines[i];
        names.push_back(statusLines[i].substr(prefix.size(), statusLines[i].size() - prefix.size() - 1));
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bare.tga", "brick.bmp", "broken.tga", "lower.tga", "one.tga",
                                               "plain.tga"}));

    const struct {
        const char* stem;
        u32 fourCC; // 0: an uncompressed format
        u32 levels;
    } expected[] = {{"plain", D3DFMT_DXT5, 4}, {"brick", D3DFMT_DXT1, 4}, {"one", D3DFMT_DXT1, 1},
                    {"lower", 0, 4},           {"broken", 0, 4},          {"bare", 0, 4}};
    for (const auto& row : expected) {
        SCOPED_TRACE(row.stem);
        std::string dds = testsupport::readFile(cacheFile(row.stem));
        ASSERT_GE(dds.size(), 128u);
        EXPECT_EQ(dds.substr(0, 4), "DDS ");
        EXPECT_EQ(readU32(dds, 84), row.fourCC);
        EXPECT_EQ(readU32(dds, 28), row.levels);
        EXPECT_TRUE(FileDatabase::instance()->exists(row.stem + std::string(".dds")));
    }

    EXPECT_EQ(logCount("WARNING: Texture XML file 'lower.xml' contained an unknown format name dxt5"), 1u);
    size_t parseWarnings = 0, timing = 0;
    for (const std::string& line : logLines()) {
        if (line.rfind("WARNING: Failed to parse texture XML file broken.xml - error is ", 0) == 0)
            ++parseWarnings;
        if (line.rfind("Checking compressed textures took ", 0) == 0 &&
            line.find(" seconds") != std::string::npos)
            ++timing;
        EXPECT_EQ(line.find("bare.xml"), std::string::npos)
            << "a description without the elements is no error";
    }
    EXPECT_EQ(parseWarnings, 1u);
    EXPECT_EQ(timing, 1u);
}

TEST_F(Cache, FreshCacheIsLeftAloneAndStaleEntriesAreRebuilt) {
    image("data/tex/a.tga", gfxtest::tgaBytes(4, 4, {0xFFFF0000}));
    image("data/tex/b.tga", gfxtest::tgaBytes(4, 4, {0xFF00FF00}));
    image("data/tex/c.tga", gfxtest::tgaBytes(4, 4, {0xFF0000FF}));
    image("data/tex/c.xml", "<t><format name=\"DXT1\"/></t>");
    ASSERT_TRUE(start());
    driver->checkCompressedTextures();
    ASSERT_EQ(statusLines.size(), 3u);

    // Nothing touched: no work, only the timing line.
    statusLines.clear();
    size_t linesBefore = logLines().size();
    driver->checkCompressedTextures();
    EXPECT_TRUE(statusLines.empty());
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), linesBefore + 1);
    EXPECT_EQ(lines.back().rfind("Checking compressed textures took ", 0), 0u);

    // A newer description makes only its image stale; so does a newer image.
    time_t now = time(nullptr);
    setTime(base + "data/tex/c.xml", now + 100);
    setTime(base + "data/tex/a.tga", now + 100);
    // Equal times count as fresh.
    setTime(cacheFile("b"), past);
    statusLines.clear();
    driver->checkCompressedTextures();
    ASSERT_EQ(statusLines.size(), 2u);
    std::vector<std::string> sorted = statusLines;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(sorted[0].find("(a.tga)"), std::string::npos);
    EXPECT_NE(sorted[1].find("(c.tga)"), std::string::npos);
    EXPECT_EQ(sorted[0].rfind("Compressing texture ", 0), 0u);
    EXPECT_NE(sorted[0].find(" of 2 ("), std::string::npos);
}

// The module's images lie in no "data" folder; the game started from a
// folder of the player's still caches them in the program's data folder,
// which the file database scans at every start.
TEST_F(Cache, ImageOutsideTheDataFolderCachesUnderTheProgramsDataFolder) {
    image("uw1module/art/rock.tga", gfxtest::tgaBytes(4, 4, {0xFF808080}));
    testsupport::TempDir work;
    coretest::ScopedCwd cwd(work.path());
    ASSERT_TRUE(start());
    driver->checkCompressedTextures();
    ASSERT_EQ(statusLines, std::vector<std::string>{"Compressing texture 0 of 1 (rock.tga)"});
    // The folder path did not exist: it is made, level by level.
    std::string dds = testsupport::readFile(cacheFile("rock"));
    EXPECT_EQ(dds.substr(0, 4), "DDS ");
    EXPECT_EQ(FileDatabase::instance()->getFullName("rock.dds"), cacheFile("rock"));
    EXPECT_TRUE(std::filesystem::is_empty(work.path())) << "nothing in the current folder";
}

// The cache serves every module the program plays: a cached file made from
// one module's image is not used for another module's image of the same
// name, however old that one is.
TEST_F(Cache, CachedFileIsUsedOnlyForTheImageItWasMadeFrom) {
    const std::string first = image("uw1module/art/rock.tga", gfxtest::tgaBytes(4, 4, {0xFF808080}));
    const std::string second = image("other/art/rock.tga", gfxtest::tgaBytes(8, 8, {0xFF00FF00}));
    setTime(second, past - 500);
    ASSERT_TRUE(start());
    driver->checkCompressedTextures();
    ASSERT_EQ(statusLines, std::vector<std::string>{"Compressing texture 0 of 1 (rock.tga)"});
    EXPECT_EQ(readU32(testsupport::readFile(cacheFile("rock")), 12), 4u) << "height of the first image";
    statusLines.clear();
    driver->checkCompressedTextures();
    EXPECT_TRUE(statusLines.empty()) << "the same image again: fresh";

    // The data path now names the other module, whose rock.tga is older
    // than the cached file.
    HashTable<std::string, std::string>& table = *FileDatabase::instance()->table;
    table.remove("rock.tga");
    table.insert("rock.tga", second);
    driver->checkCompressedTextures();
    ASSERT_EQ(statusLines, std::vector<std::string>{"Compressing texture 0 of 1 (rock.tga)"});
    EXPECT_EQ(readU32(testsupport::readFile(cacheFile("rock")), 12), 8u) << "height of the second image";
}

// The cached file knows its image by the image's identity: however the
// database spells the image's path, and from whatever folder the game
// starts, it stays fresh; the note is no file the game looks up, so the log
// has the Part's lines only.
TEST_F(Cache, CachedFileStaysFreshForItsImageHoweverItsPathIsSpelled) {
    const std::string rock = image("uw1module/art/rock.tga", gfxtest::tgaBytes(4, 4, {0xFF808080}));
    ASSERT_TRUE(start());
    driver->checkCompressedTextures();
    ASSERT_EQ(statusLines, std::vector<std::string>{"Compressing texture 0 of 1 (rock.tga)"});
    EXPECT_EQ(testsupport::readFile(base + "data/compressedTextures/rock.source"), canonicalPath(rock));
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(cacheFile("rock"));

    struct Start {
        const char* folder; // under the program's
        std::string spelled;
    };
    const Start starts[] = {
        {"", base + "uw1module/./art/rock.tga"},
        {"", "uw1module/art/rock.tga"},
        {"uw1module", "art/rock.tga"},
        {"uw1module/art", "../../uw1module/art/rock.tga"},
    };
    HashTable<std::string, std::string>& table = *FileDatabase::instance()->table;
    for (const Start& s : starts) {
        coretest::ScopedCwd cwd(base + s.folder);
        table.remove("rock.tga");
        table.insert("rock.tga", s.spelled);
        statusLines.clear();
        driver->checkCompressedTextures();
        EXPECT_TRUE(statusLines.empty()) << s.spelled << " from '" << s.folder << "'";
    }
    EXPECT_EQ(std::filesystem::last_write_time(cacheFile("rock")), written);
    for (const std::string& line : logLines())
        EXPECT_EQ(line.find(".source"), std::string::npos) << line;
}

// The check weighs each image as the game would hold its texture, by the
// image's header, and gives back what it charged: an image that would pass
// what the allowance has left is not decoded, and waits.
TEST_F(Cache, CheckWeighsEachImageWithoutSpendingTheAllowance) {
    image("data/tex/small.tga", gfxtest::tgaBytes(16, 16, {0xFFFF0000}));
    image("data/tex/large.tga", gfxtest::tgaBytes(64, 64, {0xFF00FF00}));
    image("data/tex/large.xml", "<t><format name=\"A8R8G8B8\"/></t>");
    ASSERT_TRUE(start());
    ModuleAllowance& allowance = ModuleAllowance::instance();
    const u64 before = allowance.held();
    // The large one's texture holds two copies of 64 x 64 x 4 bytes and more.
    allowance.limit = before + 2 * 64 * 64 * 4;
    zolt::d3dx::decodeCounters() = {};
    driver->checkCompressedTextures();
    EXPECT_EQ(statusLines.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(cacheFile("small")));
    EXPECT_FALSE(std::filesystem::exists(cacheFile("large")));
    EXPECT_EQ(zolt::d3dx::decodeCounters().texels, 16u * 16u) << "the large one is never decoded";
    EXPECT_EQ(allowance.held(), before) << "what the check charged is given back";
    EXPECT_EQ(driver->textureBytes, 0u);

    allowance.limit = ModuleAllowance::DEFAULT_LIMIT;
    statusLines.clear();
    driver->checkCompressedTextures();
    EXPECT_EQ(statusLines, std::vector<std::string>{"Compressing texture 0 of 1 (large.tga)"});
    EXPECT_TRUE(std::filesystem::exists(cacheFile("large")));
    EXPECT_EQ(allowance.held(), before);
}

// What one check writes has a bound; the images past it stay stale and are
// compressed by the next check, with one warning.
TEST_F(Cache, WhatOneCheckWritesHasABound) {
    for (const char* stem : {"a", "b", "c"}) {
        image(std::string("data/tex/") + stem + ".tga", gfxtest::tgaBytes(16, 16, {0xFF0000FF}));
        image(std::string("data/tex/") + stem + ".xml", "<t><format name=\"A8R8G8B8\"/></t>");
    }
    ASSERT_TRUE(start());
    // 16 x 16 with its chain, 32-bit texels, after the 128-byte header.
    const u64 dds = 128 + 4 * (256 + 64 + 16 + 4 + 1);
    driver->cacheWriteLimit = 2 * dds + dds / 2;
    driver->checkCompressedTextures();
    EXPECT_EQ(statusLines.size(), 3u);
    size_t written = 0;
    for (const char* stem : {"a", "b", "c"})
        if (std::filesystem::exists(cacheFile(stem))) {
            ++written;
            EXPECT_EQ(std::filesystem::file_size(cacheFile(stem)), dds) << stem;
        }
    EXPECT_EQ(written, 2u);
    size_t warnings = 0;
    for (const std::string& line : logLines())
        warnings += line.rfind("WARNING: The compressed textures of one start may take ", 0) == 0;
    EXPECT_EQ(warnings, 1u);

    statusLines.clear();
    driver->checkCompressedTextures();
    EXPECT_EQ(statusLines.size(), 1u) << "the one left waits for the next check";
    for (const char* stem : {"a", "b", "c"})
        EXPECT_TRUE(std::filesystem::exists(cacheFile(stem))) << stem;
}

TEST_F(Cache, FirstFailedSaveIsReportedOnce) {
    image("data/tex/x.tga", gfxtest::tgaBytes(4, 4, {0xFF808080}));
    image("data/tex/y.tga", gfxtest::tgaBytes(4, 4, {0xFF808080}));
    // A file where the cache folder should be: no save can succeed.
    addFile("data/compressedTextures", "in the way");
    ASSERT_TRUE(start());
    driver->checkCompressedTextures();
    EXPECT_EQ(statusLines.size(), 2u);
    size_t failures = 0;
    for (const std::string& line : logLines())
        if (line.rfind("WARNING: Failed to save compressed texture '" + base + "data/compressedTextures/",
                       0) == 0)
            ++failures;
    EXPECT_EQ(failures, 1u);
}

TEST_F(Cache, UnreadableImageIsSkippedAndTriedAgainNextTime) {
    image("data/tex/bad.tga", "no image here");
    ASSERT_TRUE(start());
    driver->checkCompressedTextures();
    EXPECT_EQ(statusLines.size(), 1u);
    statusLines.clear();
    driver->checkCompressedTextures();
    EXPECT_EQ(statusLines.size(), 1u);
}

// Draws a 4x4 texture over the whole back buffer and reads the centre of each
// of its texels back.
std::vector<u32> drawAndRead(Dx9Driver* driver, GfxTexture* texture) {
    std::vector<u32> out;
    if (!driver->beginScene())
        return out;
    driver->clear(Color(0, 0, 0, 255), CLEAR_ALL);
    driver->resetState();
    driver->zBufferType = ZBUFFER_OFF;
    driver->cullMode = CULL_NONE;
    driver->samplerStages[0].filter = FILTER_POINT;
    driver->samplerStages[0].texture = texture;
    driver->dirty = true;
    float w = static_cast<float>(driver->width), h = static_cast<float>(driver->height);
    ScreenVertex quad[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                            {w, 0, 0.5f, 1, 0xFFFFFFFF, 0, 1, 0},
                            {0, h, 0.5f, 1, 0xFFFFFFFF, 0, 0, 1},
                            {w, h, 0.5f, 1, 0xFFFFFFFF, 0, 1, 1}};
    driver->drawTriangleStrip(quad, 4);
    driver->endScene();
    std::vector<u32> frame = testsupport::readBackBuffer(driver);
    if (!frame.empty()) {
        for (int ty = 0; ty < 4; ++ty)
            for (int tx = 0; tx < 4; ++tx) {
                int x = static_cast<int>((tx + 0.5f) * w / 4), y = static_cast<int>((ty + 0.5f) * h / 4);
                out.push_back(frame[static_cast<size_t>(y) * static_cast<size_t>(driver->width) +
                                    static_cast<size_t>(x)]);
            }
    }
    driver->present();
    return out;
}

TEST_F(Cache, RoundTripDrawsTheSamePicture) {
    std::vector<u32> pattern;
    for (int i = 0; i < 16; ++i)
        pattern.push_back(0xFF000000 | (i * 16) << 16 | (255 - i * 16) << 8 | (i % 2 ? 0xFF : 0));
    image("data/tex/exact.tga", gfxtest::tgaBytes(4, 4, pattern));
    image("data/tex/exact.xml", "<t><format name=\"A8R8G8B8\"/><mipmap numLevels=\"1\"/></t>");
    // A solid colour that DXT1 keeps exactly.
    image("data/tex/solid.bmp", gfxtest::bmpBytes(4, 4, 0xFF0000));
    ASSERT_TRUE(start());
    driver->checkCompressedTextures();
    ASSERT_EQ(statusLines.size(), 2u);

    for (const char* name : {"exact.tga", "solid.bmp"}) {
        SCOPED_TRACE(name);
        driver->compressedTexturesEnabled = false;
        GfxTexture* source = driver->getTexture(name);
        driver->textures.remove(name);
        driver->compressedTexturesEnabled = true;
        GfxTexture* cached = driver->getTexture(name);
        ASSERT_TRUE(source && cached);
        ASSERT_NE(source, cached);
        std::vector<u32> fromSource = drawAndRead(driver, source);
        std::vector<u32> fromCache = drawAndRead(driver, cached);
        ASSERT_EQ(fromSource.size(), 16u);
        EXPECT_EQ(fromCache, fromSource);
        if (std::string(name) == "exact.tga")
            for (int i = 0; i < 16; ++i)
                EXPECT_EQ(fromSource[i], pattern[i] & 0x00FFFFFF) << i;
        else
            EXPECT_EQ(fromSource[5], 0xFF0000u);
    }
}

} // namespace
