// The cutscene player: the RunSkipDump opcodes on the picture, LPF files and
// play lists found through the data roots, frame and file sequencing, end
// frames, seeking and stills, and the frame clock. cutscene_damaged_test.cpp
// holds damaged files and later pages, cutscene_video_test.cpp the picture
// reaching the video texture through the headless device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "CutsceneTestSupport.h"
#include "core/FileDatabase.h"
#include "core/ModuleAllowance.h"
#include "core/Stream.h"

using namespace cutscenetest;

namespace {

constexpr u32 SENTINEL = 0xEEEEEEEE;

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

TEST(CutscenePlayerRead, PagesAreDecodedWhereTheyLieInTheStream) {
    Lpf lpf;
    lpf.palette = fullPalette();
    lpf.pages.push_back({0, {markFrame(30), markFrame(31)}});
    const std::string file = lpftest::lpfBytes(lpf);
    InStream in(file.data(), static_cast<u32>(file.size()));
    CutscenePlayer player;
    ASSERT_TRUE(player.readAnimation(in));
    EXPECT_EQ(player.pages, in.buffer + 2816);
    EXPECT_EQ(player.pagesSize, file.size() - 2816);
    // A change to the stream's bytes after the read is what the next frame
    // shows: the mark index of the first frame's dump.
    const size_t mark = file.size() - markFrame(31).size() - markFrame(30).size() + 4 + 1;
    ASSERT_EQ(static_cast<u8>(file[mark]), 30);
    in.buffer[mark] = 77;
    player.decodeFrame();
    EXPECT_EQ(pixelAt(player, 0), shown(77));
    player.decodeFrame();
    EXPECT_EQ(pixelAt(player, 0), shown(31));

    // A file that ends with its header area has no pages.
    InStream headerOnly(file.data(), 2816);
    ASSERT_TRUE(player.readAnimation(headerOnly));
    EXPECT_EQ(player.pages, nullptr);
    EXPECT_EQ(player.pagesSize, 0u);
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

// Where a seek that did not end the show left the player.
void expectSoughtTo(const CutscenePlayer& player, int frame, int fileIndex, int frameInFile, u32 pixel) {
    EXPECT_FALSE(player.finished);
    EXPECT_EQ(player.globalFrame, frame);
    EXPECT_EQ(player.fileIndex, fileIndex);
    EXPECT_EQ(player.frameInFile, frameInFile);
    EXPECT_EQ(pixelAt(player, 0), pixel);
}

// A gravestone's picture index reaches 32,767: a list that names one file
// that many times reads it once, and the seek decodes the passes that leave
// the picture as it is only once; the picture is the one every pass leaves.
TEST_F(Cutscene, SeekThroughAListNamingOneFileAgainAndAgainReadsItOnceInBoundedWork) {
    addMarked("one.lpf", {5, 6});
    add("many.cut", lpftest::cutBytes(std::vector<std::string>(16383, "one.lpf")));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("many"));
    player.seek(32001);
    expectSoughtTo(player, 32001, 16000, 1, shown(5));
    EXPECT_EQ(player.filesRead, 1u);
    EXPECT_LE(player.framesDecoded, 5u);
    EXPECT_TRUE(player.step());
    EXPECT_EQ(pixelAt(player, 0), shown(6));
    // An end frame inside the passes is still met.
    CutscenePlayer ending;
    ASSERT_TRUE(ending.play("many"));
    ending.endFrame = 1001;
    ending.seek(20000);
    EXPECT_TRUE(ending.finished);
    EXPECT_EQ(ending.globalFrame, 1001);
    EXPECT_EQ(pixelAt(ending, 0), shown(5));
}

// A file is known by what it is, not by how the list spells it: a list
// naming one file by a different path in every entry (each found through
// the data roots by its bare name, or as a path that leads to it) reads it
// once, keeps one copy, drawn on the module allowance while the player
// lives, and the seek still passes over the whole passes it repeats.
TEST_F(Cutscene, EverySpellingOfOneFileIsOneFile) {
    addMarked("g.lpf", {5, 6});
    const u64 size = testsupport::readFile(base + "uw1module/g.lpf").size();
    std::vector<std::string> list;
    for (int i = 0; i < 6000; ++i) {
        if (i % 3 == 0) {
            list.push_back(std::to_string(i) + "/g.lpf"); // no such folder: found by its bare name
        } else if (i % 3 == 1) {
            mkdir((base + "uw1module/" + std::to_string(i)).c_str(), 0755);
            list.push_back(base + "uw1module/" + std::to_string(i) + "/../g.lpf");
        } else {
            list.push_back(base + "uw1module//./g.lpf");
        }
    }
    add("graves.cut", lpftest::cutBytes(list));
    const u64 heldBefore = ModuleAllowance::instance().held();
    {
        CutscenePlayer player;
        ASSERT_TRUE(player.play("graves"));
        player.seek(2 * 5999 + 1);
        expectSoughtTo(player, 2 * 5999 + 1, 5999, 1, shown(5));
        EXPECT_EQ(player.filesRead, 1u);
        EXPECT_LE(player.framesDecoded, 2u + 1u);
        EXPECT_EQ(player.keptBytes, size);
        EXPECT_EQ(player.keptFiles.count, 1);
        EXPECT_EQ(ModuleAllowance::instance().held() - heldBefore, size);
        EXPECT_FALSE(player.step()) << "the last frame of the list";
        EXPECT_EQ(pixelAt(player, 0), shown(6));
    }
    EXPECT_EQ(ModuleAllowance::instance().held(), heldBefore) << "given back with the player";
}

// A file the module allowance has no room for is not kept: it is read again
// for each entry that plays it, and the show goes on.
TEST_F(Cutscene, FilesPastTheModuleAllowanceAreReadEachTimeAndStillPlay) {
    addMarked("a.lpf", {10, 11});
    add("again.cut", lpftest::cutBytes({"a.lpf", "./a.lpf", "a.lpf"}));
    ModuleAllowance& allowance = ModuleAllowance::instance();
    const u64 limit = allowance.limit;
    allowance.limit = allowance.held() + 1000; // less than one file
    const u64 refused = allowance.refused;
    {
        CutscenePlayer player;
        ASSERT_TRUE(player.play("again"));
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(player.step()) << i;
        EXPECT_EQ(pixelAt(player, 0), shown(10));
        EXPECT_EQ(player.fileIndex, 2);
        EXPECT_EQ(player.keptBytes, 0u);
        EXPECT_EQ(player.filesRead, 3u) << "one read for each entry played";
        EXPECT_EQ(allowance.refused - refused, 3u);
    }
    allowance.limit = limit;
}

// A list that takes turns between two files reads each once, and the seek
// decodes at most one whole pass of each before the partial pass it stops in.
TEST_F(Cutscene, SeekThroughAListTakingTurnsBetweenTwoFilesDecodesEachOnce) {
    addMarked("a.lpf", {10, 11, 12});
    addMarked("b.lpf", {20, 21});
    std::vector<std::string> list;
    for (int i = 0; i < 8000; ++i)
        list.push_back(i % 2 ? "b.lpf" : "a.lpf");
    add("turns.cut", lpftest::cutBytes(list));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("turns"));
    // 3999 pairs of 5 frames, then a.lpf's second frame.
    player.seek(3999 * 5 + 1);
    expectSoughtTo(player, 3999 * 5 + 1, 7998, 1, shown(10));
    EXPECT_EQ(player.filesRead, 2u);
    EXPECT_LE(player.framesDecoded, 3u + 2u + 1u);
    EXPECT_EQ(countStarting("Anim file:"), 5u) << "the play, the seek's restart and the three entries played";
    EXPECT_TRUE(player.step());
    EXPECT_EQ(pixelAt(player, 0), shown(11));
}

// The frames of a page are decoded in order, each from the record offset
// of the one before: a seek through a page of many frames reads each
// record's size once, not all the sizes before every frame.
TEST_F(Cutscene, SeekThroughAPageReadsEachRecordSizeOnce) {
    std::vector<int> marks;
    for (int i = 0; i < 3000; ++i)
        marks.push_back(i % 200);
    addMarked("long.lpf", marks);
    add("long.cut", lpftest::cutBytes({"long.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("long"));
    player.seek(2999);
    EXPECT_EQ(player.globalFrame, 2999);
    EXPECT_EQ(player.framesDecoded, 2999u);
    EXPECT_LE(player.recordSizesRead, 3000u);
    EXPECT_EQ(pixelAt(player, 0), shown(2998 % 200));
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

} // namespace
