// The cutscene player: the RunSkipDump opcodes on the picture, LPF files and
// play lists found through the data roots, frame and file sequencing, end
// frames, seeking and stills, the frame clock, damaged files, and the picture
// reaching the video texture through the headless device.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FrameReadback.h"
#include "LpfFixtures.h"
#include "TestSupport.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Stream.h"
#include "frontend/CutscenePlayer.h"
#include "graphics/GfxTexture.h"
#include "tests/core/CoreTestSupport.h"
#include "tests/graphics/GfxTestSupport.h"

namespace {

using lpftest::bytes;
using lpftest::Lpf;
using lpftest::markFrame;
using lpftest::record;

constexpr u32 SENTINEL = 0xEEEEEEEE;

u32 rgbOf(int index) {
    return (static_cast<u32>(index) << 16) | 0x4000u | static_cast<u32>(255 - index);
}
u32 shown(int index) {
    return 0xFF000000u | rgbOf(index);
}

std::map<int, u32> fullPalette() {
    std::map<int, u32> p;
    for (int i = 0; i < 256; ++i)
        p[i] = rgbOf(i);
    return p;
}

// Pixel i of the picture as 0xAARRGGBB (bytes blue, green, red, alpha).
u32 pixelAt(const CutscenePlayer& player, int i) {
    const u8* p = player.pixels + 4 * i;
    return (u32(p[3]) << 24) | (u32(p[2]) << 16) | (u32(p[1]) << 8) | u32(p[0]);
}

// Files go into the first data root before the first lookup builds the database.
class Cutscene : public ::testing::Test {
  protected:
    void SetUp() override {
        base = root.path() + "/";
        coretest::makeConfig(base);
        globalConfig->time = 0.0f;
        mkdir((base + "uw1module").c_str(), 0755);
    }
    void add(const std::string& name, const std::string& content) {
        ASSERT_TRUE(testsupport::writeFile(base + "uw1module/" + name, content));
    }
    // An animation of one page whose frames mark pixel 0 with the given indices.
    void addMarked(const std::string& name, std::vector<int> marks, u16 fps = 10) {
        Lpf lpf;
        lpf.fps = fps;
        lpf.palette = fullPalette();
        lpf.pages.push_back({});
        for (int m : marks)
            lpf.pages[0].records.push_back(markFrame(m));
        add(name, lpftest::lpfBytes(lpf));
    }
    // "show": a list of a 3-frame and a 4-frame file.
    void addTwoFileShow() {
        addMarked("a.lpf", {10, 11, 12});
        addMarked("b.lpf", {20, 21, 22, 23});
        add("show.cut", lpftest::cutBytes({"a.lpf", "b.lpf"}));
    }
    std::vector<std::string> lines() const { return testsupport::withoutFileDatabaseLines(log.lines()); }
    size_t countStarting(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& l : lines())
            if (l.rfind(prefix, 0) == 0)
                ++n;
        return n;
    }

    coretest::CapturedLog log;
    testsupport::TempDir root;
    std::string base;
};

struct OpcodeCase {
    const char* name;
    std::string data;
    std::map<int, int> written; // pixel -> palette index; every other pixel keeps its colour
};

TEST(CutscenePlayerDecode, RunSkipDumpOpcodes) {
    const std::string skipTo63998 = bytes({0x80, 0xFF, 0x7F, 0x80, 0xFF, 0x79});
    const OpcodeCase cases[] = {
        {"dump", bytes({0x03, 1, 2, 3, 0x80, 0, 0}), {{0, 1}, {1, 2}, {2, 3}}},
        {"run", bytes({0x00, 5, 9, 0x80, 0, 0}), {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}}},
        {"empty run", bytes({0x00, 0, 9, 0x01, 7, 0x80, 0, 0}), {{0, 7}}},
        {"skip", bytes({0x83, 0x01, 4, 0x80, 0, 0}), {{3, 4}}},
        {"end of frame", bytes({0x80, 0, 0, 0x01, 5}), {}},
        {"long skip of one row", bytes({0x80, 0x40, 0x01, 0x01, 6, 0x80, 0, 0}), {{320, 6}}},
        {"long dump", bytes({0x80, 0x02, 0x80, 5, 6, 0x80, 0, 0}), {{0, 5}, {1, 6}}},
        {"long run", bytes({0x80, 0x05, 0xC0, 9, 0x80, 0, 0}), {{0, 9}, {1, 9}, {2, 9}, {3, 9}, {4, 9}}},
        {"long run past the last pixel",
         skipTo63998 + bytes({0x80, 0x64, 0xC0, 9}),
         {{63998, 9}, {63999, 9}}},
        {"run past the last pixel", skipTo63998 + bytes({0x00, 200, 8}), {{63998, 8}, {63999, 8}}},
        {"dump past the last pixel", skipTo63998 + bytes({0x05, 1, 2, 3, 4, 5}), {{63998, 1}, {63999, 2}}},
        {"long dump past the last pixel",
         skipTo63998 + bytes({0x80, 0x05, 0x80, 1, 2, 3, 4, 5}),
         {{63998, 1}, {63999, 2}}},
        {"skip past the last pixel", bytes({0x80, 0xFF, 0x7F, 0x80, 0xFF, 0x7F, 0x03, 1, 2, 3}), {}},
        {"data ends inside a dump", bytes({0x05, 1, 2}), {{0, 1}, {1, 2}}},
        {"data ends inside a long dump", bytes({0x80, 0x03, 0x80, 1}), {{0, 1}}},
        {"data ends inside a long code", bytes({0x01, 3, 0x80, 0x40}), {{0, 3}}},
        {"data ends before a run's index", bytes({0x00, 5}), {}},
        {"data ends before a long run's index", bytes({0x80, 0x05, 0xC0}), {}},
        {"no end mark", bytes({0x01, 4}), {{0, 4}}},
    };
    for (const OpcodeCase& c : cases) {
        CutscenePlayer player;
        for (int i = 0; i < 256; ++i)
            player.palette[i] = Color(float(i), 64.0f, float(255 - i), 255.0f);
        std::memset(player.pixels, 0xEE, LPF_PIXEL_BYTES);
        // A copy of exactly the data, so that a read past it is caught.
        std::vector<u8> data(c.data.begin(), c.data.end());
        player.decodeRunSkipDump(data.data(), data.data() + data.size());
        for (int i = 0; i < LPF_PIXEL_COUNT; ++i) {
            auto it = c.written.find(i);
            u32 expected = it == c.written.end() ? SENTINEL : shown(it->second);
            ASSERT_EQ(pixelAt(player, i), expected) << c.name << ", pixel " << i;
        }
    }
}

TEST(CutscenePlayerDecode, StartsEmpty) {
    CutscenePlayer player;
    for (int i = 0; i < LPF_PIXEL_BYTES; ++i)
        ASSERT_EQ(player.pixels[i], 0) << "byte " << i;
    EXPECT_EQ(player.endFrame, -1);
    EXPECT_FALSE(player.finished);
    EXPECT_EQ(player.pages, nullptr);
    EXPECT_EQ(player.files.count, 0);
    EXPECT_EQ(player.palette[7], Color(0, 0, 0, 0));
}

TEST_F(Cutscene, PlaysAFileFromItsListFrameByFrame) {
    Lpf lpf;
    lpf.palette = {{9, 0x123456}, {1, 0x010101}, {2, 0x020202}, {3, 0xA0B0C0}};
    lpf.pages.push_back({0,
                         {record(bytes({0x00, 5, 9, 0x80, 0, 0})),
                          record(bytes({0x80, 0x40, 0x01, 0x03, 1, 2, 3, 0x80, 0, 0}))}});
    std::string file = lpftest::lpfBytes(lpf);
    ASSERT_EQ(file.size(), 2852u);
    add("tiny.lpf", file);
    add("tiny.cut", lpftest::cutBytes({"tiny.lpf"}));
    globalConfig->time = 2.5f;

    CutscenePlayer player;
    ASSERT_TRUE(player.play("tiny"));
    EXPECT_EQ(player.name, "tiny");
    ASSERT_EQ(player.files.count, 1);
    EXPECT_EQ(player.files[0], "tiny.lpf");
    EXPECT_EQ(player.lastStepTime, 2.5f);
    EXPECT_EQ(player.palette[9], Color(0x12, 0x34, 0x56, 255));
    EXPECT_EQ(player.pagesSize, 36u);

    EXPECT_TRUE(player.step());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pixelAt(player, i), 0xFF123456u) << i;
    EXPECT_EQ(pixelAt(player, 5), 0u);
    EXPECT_FALSE(player.step());
    // Frames are deltas: the first frame's run stays.
    EXPECT_EQ(pixelAt(player, 0), 0xFF123456u);
    EXPECT_EQ(pixelAt(player, 320), 0xFF010101u);
    EXPECT_EQ(pixelAt(player, 322), 0xFFA0B0C0u);
    EXPECT_EQ(pixelAt(player, 323), 0u);
    EXPECT_TRUE(player.finished);

    std::vector<std::string> expected = {
        "playing cutscene with 1 files", "Anim file: 1 pages, 2 frames, 2 records, fps=10 - size=(320,200)",
        "offset for pageFrame=0 is 0, dataSize = 24", "offset for pageFrame=1 is 10, dataSize = 24",
        "ending cutscene: no more files"};
    EXPECT_EQ(lines(), expected);
}

TEST_F(Cutscene, MissingListChangesNothing) {
    addMarked("a.lpf", {1});
    CutscenePlayer player;
    EXPECT_FALSE(player.play("a"));
    EXPECT_EQ(player.files.count, 0);
    EXPECT_EQ(player.pages, nullptr);
    EXPECT_FALSE(player.finished);
    EXPECT_TRUE(lines().empty());
}

TEST_F(Cutscene, ListsWithoutAPlayableFirstFileAreRefused) {
    addMarked("good.lpf", {1});
    std::string shortFile = lpftest::lpfBytes(Lpf{}).substr(0, 2815);
    add("short.lpf", shortFile);
    std::string negative;
    lpftest::put16(negative, 0, 0xFFFE);
    negative += "good.lpf";
    negative.push_back('\0');
    add("empty.cut", lpftest::cutBytes({}));
    add("negative.cut", negative);
    add("missing.cut", lpftest::cutBytes({"nothere.lpf", "good.lpf"}));
    add("short.cut", lpftest::cutBytes({"short.lpf"}));
    add("blank.cut", "");
    for (const char* name : {"empty", "negative", "missing", "short", "blank"}) {
        CutscenePlayer player;
        EXPECT_FALSE(player.play(name)) << name;
        EXPECT_EQ(player.pages, nullptr) << name;
    }
    EXPECT_EQ(countStarting("Anim file:"), 0u);
}

TEST_F(Cutscene, GlobalFrameCountsOnAcrossFilesToTheEndFrame) {
    addTwoFileShow();
    CutscenePlayer player;
    ASSERT_TRUE(player.play("show"));
    player.endFrame = 5;
    const int marks[] = {10, 11, 12, 20, 21};
    for (int m : marks) {
        ASSERT_TRUE(player.step()) << m;
        EXPECT_EQ(pixelAt(player, 0), shown(m));
    }
    EXPECT_EQ(player.fileIndex, 1);
    EXPECT_EQ(player.frameInFile, 2);
    EXPECT_FALSE(player.step());
    EXPECT_TRUE(player.finished);
    EXPECT_EQ(player.globalFrame, 5);
    EXPECT_EQ(pixelAt(player, 0), shown(21));
    EXPECT_EQ(countStarting("offset for pageFrame="), 5u);
    EXPECT_EQ(lines().back(), "ending cutscene: globalframe == endFrame == 5");
    EXPECT_EQ(log.count("Anim file: 1 pages, 4 frames, 4 records, fps=10 - size=(320,200)"), 1u);
}

TEST_F(Cutscene, ShowEndsAfterTheLastFrameOfTheLastFile) {
    addTwoFileShow();
    CutscenePlayer player;
    ASSERT_TRUE(player.play("show"));
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(player.step()) << i;
    EXPECT_FALSE(player.step());
    EXPECT_TRUE(player.finished);
    EXPECT_EQ(player.globalFrame, 7);
    EXPECT_EQ(pixelAt(player, 0), shown(23));
    EXPECT_EQ(lines().back(), "ending cutscene: no more files");
}

TEST_F(Cutscene, SeekDecodesEveryFrameBeforeTheStart) {
    addTwoFileShow();
    CutscenePlayer player;
    ASSERT_TRUE(player.play("show"));
    globalConfig->time = 3.0f;
    player.seek(4);
    EXPECT_FALSE(player.finished);
    EXPECT_EQ(player.globalFrame, 4);
    EXPECT_EQ(player.fileIndex, 1);
    EXPECT_EQ(player.frameInFile, 1);
    EXPECT_EQ(pixelAt(player, 0), shown(20));
    EXPECT_EQ(player.lastStepTime, 0.0f);
    EXPECT_EQ(countStarting("offset for pageFrame="), 4u);
    EXPECT_TRUE(player.step());
    EXPECT_EQ(pixelAt(player, 0), shown(21));
}

TEST_F(Cutscene, StillEndsAtItsFirstDueStepWithoutDecoding) {
    addTwoFileShow();
    CutscenePlayer player;
    ASSERT_TRUE(player.play("show"));
    player.endFrame = 2;
    player.seek(2);
    EXPECT_EQ(pixelAt(player, 0), shown(11));
    EXPECT_TRUE(player.advance());
    globalConfig->time = 1.0f;
    EXPECT_FALSE(player.advance());
    EXPECT_TRUE(player.finished);
    EXPECT_EQ(pixelAt(player, 0), shown(11));
    EXPECT_EQ(countStarting("offset for pageFrame="), 2u);
    EXPECT_EQ(lines().back(), "ending cutscene: globalframe == endFrame == 2");
}

TEST_F(Cutscene, StillOfFrameZeroIsTheEmptyPicture) {
    addTwoFileShow();
    CutscenePlayer player;
    ASSERT_TRUE(player.play("show"));
    player.endFrame = 0;
    player.seek(0);
    globalConfig->time = 1.0f;
    EXPECT_FALSE(player.advance());
    EXPECT_EQ(pixelAt(player, 0), 0u);
    EXPECT_EQ(countStarting("offset for pageFrame="), 0u);
}

TEST_F(Cutscene, SeekPastTheEndStops) {
    addTwoFileShow();
    CutscenePlayer player;
    ASSERT_TRUE(player.play("show"));
    player.seek(20);
    EXPECT_TRUE(player.finished);
    EXPECT_EQ(player.globalFrame, 7);
    EXPECT_EQ(pixelAt(player, 0), shown(23));
    std::vector<std::string> all = lines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "ending cutscene: no more files");
    EXPECT_EQ(all.back(), "stopping seek");
}

TEST_F(Cutscene, AdvanceStepsAtTheFileRateAndNeverCatchesUp) {
    addMarked("clock.lpf", {1, 2, 3, 4, 5, 6});
    add("clock.cut", lpftest::cutBytes({"clock.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("clock"));
    struct Tick {
        float time;
        int globalFrame;
    };
    // 10 frames a second; a late step does not carry its lateness over.
    const Tick ticks[] = {{0.05f, 0}, {0.1f, 1}, {0.15f, 1}, {0.25f, 2}, {5.0f, 3}, {5.05f, 3}, {5.25f, 4}};
    for (const Tick& t : ticks) {
        globalConfig->time = t.time;
        EXPECT_TRUE(player.advance()) << t.time;
        EXPECT_EQ(player.globalFrame, t.globalFrame) << t.time;
    }
    EXPECT_EQ(player.lastStepTime, 5.25f);
}

TEST_F(Cutscene, ZeroFrameRateNeverSteps) {
    addMarked("still.lpf", {1, 2}, 0);
    add("still.cut", lpftest::cutBytes({"still.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("still"));
    globalConfig->time = 1000.0f;
    EXPECT_TRUE(player.advance());
    EXPECT_EQ(player.globalFrame, 0);
}

TEST_F(Cutscene, ExtraRecordBytesAreSkippedPaddedToEven) {
    // The extra bytes read as frame data would dump index 1 over pixel 0.
    for (size_t extra : {size_t(1), size_t(3), size_t(4)}) {
        CutscenePlayer player;
        Lpf lpf;
        lpf.palette = fullPalette();
        lpf.pages.push_back({0, {record(bytes({0x01, 7, 0x80, 0, 0}), std::string(extra, '\x01'))}});
        const std::string file = lpftest::lpfBytes(lpf);
        InStream in(file.data(), static_cast<u32>(file.size()));
        ASSERT_TRUE(player.readAnimation(in));
        player.decodeFrame();
        EXPECT_EQ(pixelAt(player, 0), shown(7)) << extra;
        EXPECT_EQ(pixelAt(player, 1), 0u) << extra;
    }
}

TEST_F(Cutscene, FramesOnALaterPage) {
    Lpf lpf;
    lpf.palette = fullPalette();
    lpf.pages.push_back({0, {markFrame(30), markFrame(31)}});
    lpf.pages.push_back({2, {markFrame(32), markFrame(33)}});
    add("pages.lpf", lpftest::lpfBytes(lpf));
    add("pages.cut", lpftest::cutBytes({"pages.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("pages"));
    for (int m : {30, 31, 32}) {
        ASSERT_TRUE(player.step());
        EXPECT_EQ(pixelAt(player, 0), shown(m));
    }
    EXPECT_FALSE(player.step());
    EXPECT_EQ(pixelAt(player, 0), shown(33));
    EXPECT_EQ(log.count("offset for pageFrame=1 is 9, dataSize = 18"), 2u);
    EXPECT_EQ(log.count("Anim file: 2 pages, 4 frames, 4 records, fps=10 - size=(320,200)"), 1u);
}

TEST_F(Cutscene, FrameMissingFromThePageTableKeepsThePicture) {
    Lpf lpf;
    lpf.palette = fullPalette();
    lpf.frameCount = 3;
    lpf.pages.push_back({0, {markFrame(40), markFrame(41)}});
    add("gap.lpf", lpftest::lpfBytes(lpf));
    add("gap.cut", lpftest::cutBytes({"gap.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("gap"));
    ASSERT_TRUE(player.step());
    ASSERT_TRUE(player.step());
    EXPECT_FALSE(player.step());
    EXPECT_EQ(player.globalFrame, 3);
    EXPECT_EQ(pixelAt(player, 0), shown(41));
    std::vector<std::string> all = lines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[all.size() - 2], "ERROR - could not find frame number 2");
}

TEST_F(Cutscene, RecordAtOrBeyondTheBytesUsedIsNotDecoded) {
    Lpf lpf;
    lpf.palette = fullPalette();
    lpf.pages.push_back({0, {markFrame(50), markFrame(51)}});
    std::string file = lpftest::lpfBytes(lpf);
    lpftest::put16(file, 1280 + 4, 9);
    lpftest::put16(file, 2816 + 4, 9);
    add("used.lpf", file);
    add("used.cut", lpftest::cutBytes({"used.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("used"));
    ASSERT_TRUE(player.step());
    EXPECT_FALSE(player.step());
    EXPECT_EQ(pixelAt(player, 0), shown(50));
    EXPECT_EQ(log.count("offset for pageFrame=1 is 9, dataSize = 9"), 1u);
}

TEST_F(Cutscene, FileThatCannotBeOpenedEndsTheShow) {
    addMarked("a.lpf", {60, 61});
    add("broken.cut", lpftest::cutBytes({"a.lpf", "gone.lpf", "a.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("broken"));
    ASSERT_TRUE(player.step());
    EXPECT_FALSE(player.step());
    EXPECT_TRUE(player.finished);
    EXPECT_EQ(pixelAt(player, 0), shown(61));
    EXPECT_EQ(lines().back(), "ending cutscene: no more files");
}

TEST_F(Cutscene, FileClaimingNoFramesEndsAfterItsFirst) {
    Lpf lpf;
    lpf.palette = fullPalette();
    lpf.pages.push_back({0, {markFrame(70)}});
    std::string file = lpftest::lpfBytes(lpf);
    lpftest::put32(file, 64, 0);
    add("none.lpf", file);
    add("none.cut", lpftest::cutBytes({"none.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("none"));
    EXPECT_FALSE(player.step());
    EXPECT_EQ(pixelAt(player, 0), shown(70));
    EXPECT_EQ(lines().back(), "ending cutscene: no more files");
}

struct Patch {
    size_t at;
    int width; // 2 or 4 bytes
    u32 value;
};

struct DamagedCase {
    const char* name;
    std::vector<Patch> patches; // over a file of two frames on one page
    const char* line;           // a line the damage must produce
    int mark;                   // the index shown at pixel 0 at the end; -1: never written
};

TEST_F(Cutscene, DamagedFilesPlayToTheirEndWithinTheirBytes) {
    const u32 page = 2816, table = 1280;
    const DamagedCase cases[] = {
        {"page count beyond the table",
         {{6, 2, 0xFFFF}},
         "Anim file: 65535 pages, 2 frames, 2 records, fps=10 - size=(320,200)",
         2},
        {"frames on a page past the file",
         {{6, 2, 6}, {table, 2, 0xFFFF}, {table + 30, 2, 0}, {table + 32, 2, 2}, {table + 34, 2, 18}},
         "ERROR - could not find frame number 0",
         -1},
        {"huge record count in the page",
         {{page + 2, 2, 0xFFFF}},
         "offset for pageFrame=0 is 0, dataSize = 18",
         -1},
        {"page's first record after the frame",
         {{page, 2, 0x8000}},
         "offset for pageFrame=-32768 is 0, dataSize = 18",
         1},
        {"huge record size", {{page + 8, 2, 0xFFF0}}, "offset for pageFrame=1 is 65520, dataSize = 18", 1},
        {"huge bytes used", {{page + 4, 2, 0xFFFF}}, "offset for pageFrame=1 is 9, dataSize = 65535", 2},
        {"huge extra length",
         {{page + 12 + 1, 4, 0xFFFF0101u}},
         "offset for pageFrame=0 is 0, dataSize = 18",
         2},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.name);
        Lpf lpf;
        lpf.palette = fullPalette();
        lpf.pages.push_back({0, {markFrame(1), markFrame(2)}});
        std::string file = lpftest::lpfBytes(lpf);
        for (const Patch& p : c.patches) {
            if (p.width == 2)
                lpftest::put16(file, p.at, static_cast<u16>(p.value));
            else
                lpftest::put32(file, p.at, p.value);
        }
        const size_t before = log.lines().size();
        CutscenePlayer player;
        std::vector<u8> data(file.begin(), file.end());
        InStream in(data.data(), static_cast<u32>(data.size()));
        ASSERT_TRUE(player.readAnimation(in));
        player.files.add("damaged");
        int steps = 0;
        while (player.step() && steps < 10)
            ++steps;
        EXPECT_TRUE(player.finished);
        EXPECT_EQ(player.globalFrame, 2);
        EXPECT_EQ(pixelAt(player, 0), c.mark < 0 ? 0u : shown(c.mark));
        std::vector<std::string> all = log.lines();
        EXPECT_EQ(std::count(all.begin() + before, all.end(), c.line), 1);
    }
}

TEST_F(Cutscene, TruncatedPagesAreReadOnlyAsFarAsTheyGo) {
    Lpf lpf;
    lpf.palette = fullPalette();
    lpf.pages.push_back({0, {record(bytes({0x05, 1, 2, 3, 4, 5, 0x80, 0, 0}))}});
    const std::string whole = lpftest::lpfBytes(lpf);
    // Cut inside the dump, inside the record head, inside the size table and
    // inside the page header.
    for (size_t keep : {size_t(2816 + 10 + 4 + 3), size_t(2816 + 10 + 2), size_t(2816 + 9), size_t(2816 + 4),
                        size_t(2816)}) {
        CutscenePlayer player;
        std::vector<u8> data(whole.begin(), whole.begin() + keep);
        InStream in(data.data(), static_cast<u32>(data.size()));
        ASSERT_TRUE(player.readAnimation(in)) << keep;
        EXPECT_EQ(player.pagesSize, keep - 2816);
        player.files.add("cut");
        EXPECT_FALSE(player.step()) << keep;
        int written = 0;
        while (written < 5 && pixelAt(player, written) != 0)
            ++written;
        EXPECT_EQ(written, keep == 2816 + 17 ? 2 : 0) << keep;
    }
}

// The picture reaches the "videoTexture" render target through the
// system-memory texture; the test draws the target over the back buffer and
// reads it back.
class CutsceneVideo : public gfxtest::DriverTest {
  protected:
    void SetUp() override {
        DriverTest::SetUp();
        mkdir((base + "uw1module").c_str(), 0755);
        // Frame 0 paints the top half (rows 0-99) in index 1, frame 1 the
        // bottom half in index 2; long runs hold at most 16,383 pixels.
        const std::string run1 = bytes({0x80, 0x80, 0xFE, 1});
        const std::string run2 = bytes({0x80, 0x80, 0xFE, 2});
        Lpf lpf;
        lpf.palette = {{1, 0xFF0000}, {2, 0x0000FF}};
        lpf.pages.push_back(
            {0,
             {lpftest::record(run1 + run1 + bytes({0x80, 0, 0})),
              lpftest::record(bytes({0x80, 0x00, 0x7D}) + run2 + run2 + bytes({0x80, 0, 0}))}});
        addFile("uw1module/halves.lpf", lpftest::lpfBytes(lpf));
        addFile("uw1module/halves.cut", lpftest::cutBytes({"halves.lpf"}));
        globalConfig->time = 0.0f;
        ASSERT_TRUE(start());
        system = driver->createSystemTexture(320, 200);
        video = driver->createRenderTarget("videoTexture", 320, 200);
        GfxTexture* probe = driver->createRenderTarget("probe", 320, 200);
        ASSERT_TRUE(system && video && probe);
        if (FAILED(driver->device->UpdateTexture(system->texture, probe->texture)))
            GTEST_SKIP() << "the platform layer refuses UpdateTexture into a render-target texture";
    }

    // The colours (0xRRGGBB) shown in the top and the bottom half.
    std::pair<u32, u32> halves() {
        EXPECT_TRUE(driver->beginScene());
        driver->resetState();
        driver->cullMode = CULL_NONE;
        driver->zBufferType = ZBUFFER_OFF;
        driver->samplerStages[0].texture = video;
        driver->samplerStages[0].filter = FILTER_POINT;
        driver->dirty = true;
        driver->clear(Color(0, 255, 0, 255), CLEAR_ALL);
        const u32 white = 0xFFFFFFFF;
        ScreenVertex quad[4] = {{0, 0, 0.5f, 1, white, 0, 0, 0},
                                {320, 0, 0.5f, 1, white, 0, 1, 0},
                                {0, 200, 0.5f, 1, white, 0, 0, 1},
                                {320, 200, 0.5f, 1, white, 0, 1, 1}};
        driver->drawTriangleStrip(quad, 4);
        driver->endScene();
        u32 top = testsupport::backBufferPixel(driver, 160, 50);
        u32 bottom = testsupport::backBufferPixel(driver, 160, 150);
        driver->present();
        return {top & 0xFFFFFF, bottom & 0xFFFFFF};
    }

    GfxTexture* system = nullptr;
    GfxTexture* video = nullptr;
};

TEST_F(CutsceneVideo, EveryFrameIsUploadedAndTheLastOneStays) {
    CutscenePlayer player;
    ASSERT_TRUE(player.play("halves"));
    EXPECT_TRUE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0x000000u, 0x000000u));
    globalConfig->time = 0.1f;
    EXPECT_TRUE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x000000u));
    // This step decodes the last frame and ends the show; its picture is
    // what the screen keeps.
    globalConfig->time = 0.2f;
    EXPECT_FALSE(player.showFrame(system, video));
    EXPECT_TRUE(player.finished);
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x0000FFu));
    globalConfig->time = 0.3f;
    EXPECT_FALSE(player.showFrame(system, video));
    EXPECT_EQ(player.globalFrame, 2);
}

TEST_F(CutsceneVideo, StillSoughtPastTheEndShowsItsPicture) {
    CutscenePlayer player;
    ASSERT_TRUE(player.play("halves"));
    player.endFrame = 5;
    player.seek(5);
    EXPECT_TRUE(player.finished);
    EXPECT_FALSE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x0000FFu));
}

TEST_F(CutsceneVideo, StillIsUploadedInTheFrameItStarts) {
    CutscenePlayer player;
    ASSERT_TRUE(player.play("halves"));
    player.endFrame = 1;
    player.seek(1);
    EXPECT_TRUE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x000000u));
    globalConfig->time = 0.5f;
    EXPECT_FALSE(player.showFrame(system, video));
    EXPECT_EQ(halves(), std::make_pair(0xFF0000u, 0x000000u));
}

} // namespace
