// The cutscene player on files whose frames sit on later pages, are missing
// from the page table or lie beyond the bytes used, files that cannot be
// opened or claim no frames, and damaged or truncated files, which play to
// their end within their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CutsceneTestSupport.h"
#include "core/Stream.h"

using namespace cutscenetest;

namespace {

// Extra bytes sit between a record's four-byte head and its frame data. Lengths 1 and 3 need a pad
// byte and 4 needs none, so the data is found only if the skip rounds odd lengths up and leaves
// even ones alone.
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
        // A new player's picture is all zero, so a zero here shows that the dump wrote one pixel
        // and no more.
        EXPECT_EQ(pixelAt(player, 1), 0u) << extra;
    }
}

TEST_F(Cutscene, FramesOnALaterPage) {
    Lpf lpf;
    lpf.palette = fullPalette();
    lpf.pages.push_back({0, {markFrame(30), markFrame(31)}});
    // The 2 is the page's first record: frames 2 and 3 are this page's records 0 and 1.
    lpf.pages.push_back({2, {markFrame(32), markFrame(33)}});
    add("pages.lpf", lpftest::lpfBytes(lpf));
    add("pages.cut", lpftest::cutBytes({"pages.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("pages"));
    for (int m : {30, 31, 32}) {
        ASSERT_TRUE(player.step());
        EXPECT_EQ(pixelAt(player, 0), shown(m));
    }
    // The step that decodes the last frame of the last file already returns false, so the fourth
    // mark is checked outside the loop.
    EXPECT_FALSE(player.step());
    EXPECT_EQ(pixelAt(player, 0), shown(33));
    // Frames 1 and 3 are both record 1 of their page, after one record of 9 bytes (a 4-byte head
    // and 5 of data), hence the same line twice.
    EXPECT_EQ(log.count("offset for pageFrame=1 is 9, dataSize = 18"), 2u);
    EXPECT_EQ(log.count("Anim file: 2 pages, 4 frames, 4 records, fps=10 - size=(320,200)"), 1u);
}

TEST_F(Cutscene, FrameMissingFromThePageTableKeepsThePicture) {
    Lpf lpf;
    lpf.palette = fullPalette();
    // The file claims three frames while its only page holds records 0 and 1, so no table entry
    // covers frame 2.
    lpf.frameCount = 3;
    lpf.pages.push_back({0, {markFrame(40), markFrame(41)}});
    add("gap.lpf", lpftest::lpfBytes(lpf));
    add("gap.cut", lpftest::cutBytes({"gap.lpf"}));
    CutscenePlayer player;
    ASSERT_TRUE(player.play("gap"));
    ASSERT_TRUE(player.step());
    ASSERT_TRUE(player.step());
    // The missing frame still counts: globalFrame moves on to 3 and the show ends normally, which
    // puts the error one line before the last.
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
    // Bytes used stands both in the page table entry and in the page's own header. Both become 9,
    // the size of the first record, so the second record starts exactly at the limit and counts as
    // outside.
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
    // Only the first file is opened by play. The missing one is met when the second step moves on,
    // and the third entry is not tried although it exists.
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
    // Offset 64 holds the frame count. A step decodes before it checks for the end, so the one
    // frame is still shown.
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
    // A page table entry is six bytes: first record, record count, bytes used. So table + 30 is
    // entry 5. A page starts with an 8-byte header, then two bytes of size per record, which puts
    // the first of two records at page + 12.
    const u32 page = 2816, table = 1280;
    // With a first record of 0x8000, frame 0 becomes page frame 0 - 32768 and its offset stays 0,
    // so both frames draw record 0 and mark 1 remains. A count of 0xFFFF puts the end of the size
    // table at 8 + 2 * 65535, far past the file, so nothing is drawn.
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
        // The log is shared by all cases, so only lines added from here on are counted for this
        // one.
        const size_t before = log.lines().size();
        CutscenePlayer player;
        std::vector<u8> data(file.begin(), file.end());
        InStream in(data.data(), static_cast<u32>(data.size()));
        ASSERT_TRUE(player.readAnimation(in));
        // readAnimation does not fill the play list. One entry makes this the last file, so the
        // show ends after its frames.
        player.files.add("damaged");
        int steps = 0;
        // The limit keeps a player that never finishes from hanging the test.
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
        // The buffer must outlive the steps, because pages are decoded where they lie in the
        // stream.
        std::vector<u8> data(whole.begin(), whole.begin() + keep);
        InStream in(data.data(), static_cast<u32>(data.size()));
        ASSERT_TRUE(player.readAnimation(in)) << keep;
        EXPECT_EQ(player.pagesSize, keep - 2816);
        player.files.add("cut");
        EXPECT_FALSE(player.step()) << keep;
        int written = 0;
        while (written < 5 && pixelAt(player, written) != 0)
            ++written;
        // The longest cut keeps 17 bytes of the page: 8 of header, 2 of size, 4 of record head,
        // then 0x05, 1 and 2. The dump asks for five indices and gets two; the shorter cuts leave
        // no index to draw.
        EXPECT_EQ(written, keep == 2816 + 17 ? 2 : 0) << keep;
    }
}

} // namespace
