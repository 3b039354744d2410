// The cutscene writers: one small animation pinned byte for byte, and every
// generated play list and animation walked by a reader of its own (nothing
// here comes from the writer or from the engine), which checks that every
// page, record and run stays in bounds and that the pictures come back as
// they were drawn.
#include "DemoModule.h"
#include "TestSupport.h"
#include "content/Cutscenes.h"
#include "writers/LpfWriter.h"
#include "writers/ObjectWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace datagen;

namespace {

// Takes ints so that numbers above 127 and character literals mix in one list without casts; a
// value keeps its low 8 bits.
Bytes hex(std::initializer_list<int> values) {
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<u8>(v));
    return b;
}

// The size check comes first, so the loop cannot index past the end of a short file. A failed
// ASSERT leaves this helper alone: the calling test goes on with its next check.
void expectBytesAt(const Bytes& file, size_t at, const Bytes& expected, const char* what) {
    ASSERT_LE(at + expected.size(), file.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(expected[i], file[at + i]) << what << ": byte " << i << " (file offset " << at + i << ")";
}

// Low byte first and no bounds check, so callers establish the file's size before they read a
// field.
unsigned le16(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8);
}
// The high half is unsigned before the shift, so a value with its top bit set does not pass
// through a negative int.
unsigned le32(const Bytes& b, size_t at) {
    return le16(b, at) | (le16(b, at + 2) << 16);
}

// ---- the reader of this test -------------------------------------------

struct OpCounts {
    // Counted by encoding rather than by effect, so a test can ask whether the writer chose, say,
    // a long dump and not many short ones.
    int shortSkips = 0, longSkips = 0, shortRuns = 0, longRuns = 0, shortDumps = 0, longDumps = 0;
    int total() const { return shortSkips + longSkips + shortRuns + longRuns + shortDumps + longDumps; }
};

// Filled step by step by readLpf. When a check fails there, the fields keep what had been read so
// far, so callers look at HasFatalFailure before they index the vectors.
struct Decoded {
    unsigned pages = 0, records = 0, frames = 0, fps = 0, width = 0, height = 0;
    std::vector<std::array<u8, 3>> palette; // r, g, b
    std::vector<std::vector<u8>> pictures;  // the picture after each frame
    std::vector<unsigned> firstRecordOfPage;
    OpCounts ops;
};

// Decodes one record's delta onto `picture`; fails the test on anything out
// of bounds or a stream that does not end with the end code.
void applyDelta(const u8* data, size_t size, std::vector<u8>& picture, std::vector<bool>& written,
                OpCounts& ops) {
    // p walks the bytes of the record and pixel walks the picture. They advance at different
    // rates: a skip moves pixel without using data beyond its count, and a run paints many pixels
    // from one byte.
    size_t p = 0, pixel = 0;
    auto need = [&](size_t n) { ASSERT_LE(p + n, size) << "frame data ends inside an operation"; };
    while (true) {
        need(1);
        // The first byte picks the operation: 0x80 announces a 16-bit word, above 0x80 is a short
        // skip, 0 is a short run and 1 to 0x7F is a short dump.
        const u8 b = data[p++];
        size_t count = 0;
        enum { SKIP, RUN, DUMP } op;
        // Read as a short skip, 0x80 would have length 0, so the value is free to introduce the
        // long forms and the end code.
        if (b == 0x80) {
            need(2);
            const unsigned w = data[p] | (data[p + 1] << 8);
            p += 2;
            // A zero word ends the record. Pixels not reached by then keep the value of the frame
            // before, so a record may stop early, but it may not carry bytes after this point.
            if (w == 0) {
                ASSERT_EQ(p, size) << "bytes after the end code";
                return;
            }
            // The word splits into three ranges: 1 to 0x7FFF skips, 0x8000 to 0xBFFF dumps, 0xC000
            // to 0xFFFF runs. For example 80 DC 03 gives w = 0x03DC, a skip of 988.
            if (w < 0x8000) {
                op = SKIP, count = w, ++ops.longSkips;
            } else if ((w & 0x7FFF) < 0x4000) {
                // 80 C8 80 gives w = 0x80C8; without the top bit that is 0xC8, below 0x4000, so
                // 200 literal bytes follow.
                op = DUMP, count = w & 0x7FFF, ++ops.longDumps;
            } else {
                // 80 2C C1 gives w = 0xC12C; 0x412C less 0x4000 is 0x12C, a run of 300. The
                // longest run is 0x3FFF, or 16383 pixels.
                op = RUN, count = (w & 0x7FFF) - 0x4000, ++ops.longRuns;
            }
        } else if (b > 0x80) {
            // The low seven bits are the length, so 0x8A skips 10 pixels and 0xFF skips 127.
            op = SKIP, count = b & 0x7F, ++ops.shortSkips;
        } else if (b == 0) {
            need(1);
            // The count comes before the colour: 00 0A 09 is ten pixels of 9. The colour byte is
            // still unread here and is fetched in the paint loop below.
            op = RUN, count = data[p++], ++ops.shortRuns;
        } else {
            op = DUMP, count = b, ++ops.shortDumps;
        }
        // Zero lengths can be written as 00 00, 80 00 80 or 80 00 C0. They would decode to
        // nothing, so a writer that emits them is wasting space and is failed here.
        ASSERT_GT(count, 0u) << "an operation that does nothing";
        // Checked for skips too, and before the paint loop, so pixel never passes the end of the
        // picture and the writes below stay inside both vectors.
        ASSERT_LE(pixel + count, picture.size()) << "an operation past the last pixel";
        // Skipped pixels are left unmarked in written. A pixel that is skipped in every frame is
        // therefore found by the last check of readLpf.
        if (op == SKIP) {
            pixel += count;
            continue;
        }
        if (op == RUN)
            need(1);
        else
            need(count);
        for (size_t i = 0; i < count; ++i) {
            // A run reads the same byte each time round, while a dump takes the next one.
            picture[pixel] = op == RUN ? data[p] : data[p + i];
            written[pixel] = true;
            ++pixel;
        }
        // p moves after the loop because the loop reads relative to it: one byte for a run, count
        // bytes for a dump.
        p += op == RUN ? 1 : count;
    }
}

// The header takes 2816 bytes: fields, then 256 palette entries of 4 bytes at 256, then 256 page
// entries of 6 bytes at 1280. Whole pages of 65536 bytes follow. Records are applied in file order
// to one running picture, since a record holds just the changes from the frame before.
void readLpf(const Bytes& f, Decoded& out) {
    // This one check covers the fixed header, so the fields, the palette and the whole page table
    // can be read without further tests.
    ASSERT_GE(f.size(), 2816u);
    ASSERT_EQ(0, std::memcmp(f.data(), "LPF ", 4));
    out.pages = le16(f, 6);
    out.records = le32(f, 8);
    out.width = le16(f, 20);
    out.height = le16(f, 22);
    out.frames = le32(f, 64);
    out.fps = le16(f, 68);
    ASSERT_GE(out.pages, 1u);
    // The page table has room for 256 entries; a larger count would read page data as table
    // entries.
    ASSERT_LE(out.pages, 256u);
    ASSERT_EQ(out.records, out.frames);
    // An exact size, not a minimum: one page makes 68352 bytes. It also guarantees that the page
    // headers read below lie inside the file.
    ASSERT_EQ(f.size(), 2816u + 65536u * out.pages) << "pages are whole";
    // Entries are stored blue, green, red and a fourth byte, and are turned round here to match
    // the r, g, b order of Decoded.
    for (int i = 0; i < 256; ++i)
        out.palette.push_back({f[256 + 4 * i + 2], f[256 + 4 * i + 1], f[256 + 4 * i]});

    std::vector<u8> picture(320 * 200, 0);
    // A pixel drawn in colour 0 looks the same as one that was never touched, so drawing is
    // tracked apart from the picture.
    std::vector<bool> written(picture.size(), false);
    unsigned expectedFirst = 0;
    for (unsigned page = 0; page < out.pages; ++page) {
        const size_t table = 1280 + 6 * page;
        // An entry holds the number of the page's first record, how many records it has and how
        // many bytes those records take.
        const unsigned first = le16(f, table), count = le16(f, table + 2), used = le16(f, table + 4);
        const size_t start = 2816 + 65536 * static_cast<size_t>(page);
        // The page repeats its table entry; its records follow on from the page before.
        ASSERT_EQ(first, le16(f, start)) << "page " << page;
        ASSERT_EQ(count, le16(f, start + 2)) << "page " << page;
        ASSERT_EQ(used, le16(f, start + 4)) << "page " << page;
        // Pages must continue the numbering without a gap or an overlap: a page with first 0 and
        // count 2 has to be followed by one with first 2.
        ASSERT_EQ(first, expectedFirst) << "page " << page;
        ASSERT_GE(count, 1u);
        out.firstRecordOfPage.push_back(first);
        // Records start after 8 bytes of page header and one 16-bit size for each record. With two
        // records in page 0 that is 2816 + 8 + 4 = 2828.
        size_t at = start + 8 + 2 * count, sum = 0;
        for (unsigned r = 0; r < count; ++r) {
            const unsigned size = le16(f, start + 8 + 2 * r);
            // The least a record can hold is its 4-byte header and the 3-byte end code 80 00 00.
            ASSERT_GE(size, 4u + 3u) << "record " << first + r;
            ASSERT_LE(at + size, start + 65536) << "record " << first + r << " leaves its page";
            ASSERT_LT(sum, used) << "a record the player would not decode";
            size_t data = at + 4;
            // A non-zero second byte says that extra data stands before the delta. Its length is
            // in the next word and is rounded up to even, so 5 extra bytes move the start by 6.
            if (f[at + 1] != 0) {
                const unsigned extra = le16(f, at + 2);
                data += extra + (extra & 1);
            }
            // Without this, extra data longer than the record would make at + size - data wrap to
            // a huge unsigned size.
            ASSERT_LT(data, at + size);
            applyDelta(&f[data], at + size - data, picture, written, out.ops);
            // A failed ASSERT in applyDelta returns from applyDelta alone. Stopping here keeps a
            // half-decoded picture out of the results and out of later frames.
            if (::testing::Test::HasFatalFailure())
                return;
            out.pictures.push_back(picture);
            at += size;
            sum += size;
        }
        // The used bytes cover the records alone, without the page header or the size list: two
        // records of 230 and 17 give 247.
        ASSERT_EQ(sum, used) << "page " << page;
        expectedFirst = first + count;
    }
    for (unsigned page = out.pages; page < 256; ++page)
        ASSERT_EQ(0u, le16(f, 1280 + 6 * page + 2)) << "an unused page with records";
    ASSERT_EQ(expectedFirst, out.frames) << "every frame has its record";
    // Checked after the last frame, so a pixel may first be drawn late, but it has to be drawn at
    // some time.
    for (size_t i = 0; i < written.size(); ++i)
        ASSERT_TRUE(written[i]) << "pixel " << i << " never drawn: the player's blank picture would show";
}

// Reads a 16-bit count and that many names ended by NUL. Under two bytes it returns an empty list
// without a failure of its own, so callers compare the number of names.
std::vector<std::string> readCut(const Bytes& b) {
    std::vector<std::string> names;
    if (b.size() < 2)
        return names;
    // The count is signed: 0xFFFF becomes -1, the loop does not run, and the final position check
    // then fails on whatever follows the count.
    const int n = static_cast<int16_t>(le16(b, 0));
    size_t p = 2;
    for (int i = 0; i < n; ++i) {
        std::string s;
        // Bounded by the file as well as by the NUL, so a last name without its end is reported
        // rather than read past.
        while (p < b.size() && b[p] != 0)
            s += static_cast<char>(b[p++]);
        EXPECT_LT(p, b.size()) << "name without its NUL";
        ++p;
        names.push_back(s);
    }
    EXPECT_EQ(p, b.size()) << "bytes after the last name";
    return names;
}

Bytes readBytes(const std::string& path) {
    const std::string s = testsupport::readFile(path);
    return Bytes(s.begin(), s.end());
}

} // namespace

// ---- the writers, pinned --------------------------------------------------

TEST(LpfWriter, SmallAnimationIsPinnedByteForByte) {
    Animation a;
    a.framesPerSecond = 12;
    a.palette[1] = {10, 20, 30};
    a.palette[255] = {200, 100, 50};
    IndexedFrame first(64000, 0);
    // Neighbours differ, and pixel 199 is 4 while pixel 200 is 5, so the dump is exactly 200 long
    // and does not run into the next area.
    for (int i = 0; i < 200; ++i)
        first[i] = static_cast<u8>(i % 7 + 1); // no repeat: one long dump
    for (int i = 200; i < 500; ++i)
        first[i] = 5; // a long run, the rest long runs of 0
    IndexedFrame second = first;
    // These two pixels were 4 and 5. They differ from the old values and from each other, which
    // leaves a dump of two after a skip of ten.
    second[10] = 30, second[11] = 31; // a short skip and a short dump
    for (int i = 1000; i < 1010; ++i) // a long skip and a short run
        second[i] = 9;
    a.frames = {first, second};
    const Bytes f = encodeLpf(a);

    ASSERT_EQ(2816u + 65536u, f.size());
    // Sizes are low byte first: 0x40 0x01 is a width of 320 and 0xC8 0x00 a height of 200.
    expectBytesAt(f, 0, hex({'L',  'P',  'F',  ' ',  0x00, 0x01, // id, at most 256 pages
                             0x01, 0x00,                         // one page
                             0x02, 0x00, 0x00, 0x00,             // two records
                             0x00, 0x01, 0x00, 0x05,             // 256 records a page, table at 1280
                             'A',  'N',  'I',  'M',  0x40, 0x01, 0xC8, 0x00}),
                  "header");
    expectBytesAt(f, 24, hex({0, 0, 0, 0, 0, 1, 0, 1}), "variant to bitmap type");
    expectBytesAt(f, 64, hex({0x02, 0x00, 0x00, 0x00, 0x0C, 0x00}), "frames and rate");
    // Entry 1 was set as red 10, green 20, blue 30 and appears as 30, 20, 10, 0.
    expectBytesAt(f, 256, hex({0, 0, 0, 0, 30, 20, 10, 0}), "palette entries 0 and 1, blue first");
    expectBytesAt(f, 256 + 4 * 255, hex({50, 100, 200, 0}), "palette entry 255");
    // Entry 0 says first record 0, two records, 0xF7 = 247 bytes. The six zeros after it are the
    // unused entry 1.
    expectBytesAt(f, 1280, hex({0x00, 0x00, 0x02, 0x00, 0xF7, 0x00, 0, 0, 0, 0, 0, 0}), "page table");

    // The page: header, record sizes 230 and 17, the two records.
    expectBytesAt(f, 2816, hex({0x00, 0x00, 0x02, 0x00, 0xF7, 0x00, 0x00, 0x00, 0xE6, 0x00, 0x11, 0x00}),
                  "page header and sizes");
    // Four header bytes, the second one 0 for no extra data, then the long dump: 0x80C8 without
    // its top bit is 200.
    Bytes record0 = hex({0x42, 0x00, 0x00, 0x00, 0x80, 0xC8, 0x80});
    for (int i = 0; i < 200; ++i)
        record0.push_back(static_cast<u8>(i % 7 + 1));
    // After 500 pixels, 63500 of colour 0 remain, more than one run can hold: 3 x 16383 = 49149,
    // which leaves 14351 for the fourth.
    for (int v : {0x80, 0x2C, 0xC1, 0x05,                                                 // 300 of 5
                  0x80, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0xFF, 0x00, // 3 x 16383 of 0
                  0x80, 0x0F, 0xF8, 0x00,                                                 // 14351 of 0
                  0x80, 0x00, 0x00})                                                      // end
        record0.push_back(static_cast<u8>(v));
    // Guards the hand-made record itself: 4 + 3 + 200 + 4 + 12 + 4 + 3 = 230, the size in the
    // page's list.
    ASSERT_EQ(230u, record0.size());
    expectBytesAt(f, 2828, record0, "record 0");
    // Record 1 follows without a gap. The long skip goes from pixel 12 to 1000, which is 988 or
    // 0x03DC, and the total is 17 bytes.
    expectBytesAt(f, 2828 + 230,
                  hex({0x42, 0x00, 0x00, 0x00, 0x8A, // skip 10
                       0x02, 30, 31,                 // dump 2
                       0x80, 0xDC, 0x03,             // skip 988
                       0x00, 0x0A, 0x09,             // 10 of 9
                       0x80, 0x00, 0x00}),           // end: the rest stays
                  "record 1");
    // The records end at 2828 + 247; from there to the end of the page the writer must leave
    // zeros.
    for (size_t i = 2828 + 247; i < f.size(); ++i)
        ASSERT_EQ(0, f[i]) << "page padding at " << i;
}

TEST(LpfWriter, PlayListIsACountAndNamesEndedByNul) {
    EXPECT_EQ(hex({0x02, 0x00, 'a', '.', 'l', 'p', 'f', 0, 'b', 'c', 0}), encodeCutList({"a.lpf", "bc"}));
    EXPECT_THROW(encodeCutList({}), std::invalid_argument);
}

TEST(LpfWriter, FramesOfManyChangesFillSeveralPagesAndComeBackWhole) {
    // Every pixel changes every frame: each record nearly fills a page alone.
    Animation a;
    for (int k = 0; k < 5; ++k) {
        IndexedFrame f(64000);
        // Neighbours differ by 7 or 8 modulo 251, so no run can form. From one frame to the next
        // the 13 and the odd-frame 1 cannot cancel, so no pixel can be skipped. A record thus
        // holds at least 64000 bytes, and two do not fit in 65536.
        for (int i = 0; i < 64000; ++i)
            f[i] = static_cast<u8>((i * 7 + k * 13 + (i >> 5)) % 251 + (k & 1));
        a.frames.push_back(f);
    }
    Decoded d;
    readLpf(encodeLpf(a), d);
    // The checks below index d.pictures, which may be short if the reader stopped early.
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(5u, d.pages);
    EXPECT_EQ((std::vector<unsigned>{0, 1, 2, 3, 4}), d.firstRecordOfPage);
    ASSERT_EQ(5u, d.pictures.size());
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(a.frames[k], d.pictures[k]) << "frame " << k;
    EXPECT_GT(d.ops.longDumps, 0);

    // Cuts the animation to one frame of 100 pixels, then to no frames: both must be refused
    // rather than written as a broken file.
    a.frames.resize(1);
    a.frames[0].resize(100);
    EXPECT_THROW(encodeLpf(a), std::invalid_argument) << "a picture that is not 320 x 200";
    a.frames.clear();
    EXPECT_THROW(encodeLpf(a), std::invalid_argument);
}

// ---- the generated shows ----------------------------------------------

namespace {

// files and decoded run in parallel: decoded[i] is the content of files[i]. seconds adds up the
// playing time of the whole list.
struct Show {
    std::vector<std::string> files;
    std::vector<Decoded> decoded;
    double seconds = 0;
};

// The module is generated once for the suite and shared through dir_, so the tests must leave its
// files as they are.
class GeneratedCutscenes : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        dir_ = new testsupport::TempDir;
        writeDemoModule(dir_->path());
    }
    static void TearDownTestSuite() {
        delete dir_;
        dir_ = nullptr;
    }
    static std::string file(const std::string& name) { return dir_->file("uw1module/" + name); }
    // Reads a play list, then decodes the files it names in order. It returns a value, so it uses
    // EXPECT: the ASSERT macros need a void function, which is also why readLpf fills a parameter.
    static Show show(const std::string& name) {
        Show s;
        s.files = readCut(readBytes(file(name + ".cut")));
        for (const std::string& f : s.files) {
            Decoded d;
            EXPECT_TRUE(std::filesystem::exists(file(f))) << f;
            readLpf(readBytes(file(f)), d);
            EXPECT_FALSE(::testing::Test::HasFatalFailure()) << f;
            // A rate of 0 would divide by zero; such a file adds no time. Otherwise 18 frames at
            // 12 a second add 1.5 seconds.
            if (d.fps > 0)
                s.seconds += static_cast<double>(d.frames) / d.fps;
            s.decoded.push_back(std::move(d));
        }
        return s;
    }
    // Counts positions that differ. The loop runs over a, so b must be at least as long; decoded
    // pictures are all 64000 pixels.
    static int changedPixels(const std::vector<u8>& a, const std::vector<u8>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += a[i] != b[i];
        return n;
    }
    static testsupport::TempDir* dir_;
};
testsupport::TempDir* GeneratedCutscenes::dir_ = nullptr;

} // namespace

TEST_F(GeneratedCutscenes, EveryListAndAnimationReadsBackAsDrawn) {
    std::set<std::string> listed;
    // The pictures as drawn come from demoCutscenes, the other side from the files on disk, so
    // writing and reading are tested together on the real content.
    for (const Cutscene& c : demoCutscenes(static_cast<int>(demoLevels().size()))) {
        Show s = show(c.name);
        // An ASSERT, because the loop below uses one index for both lists.
        ASSERT_EQ(c.files.size(), s.files.size()) << c.name;
        for (size_t i = 0; i < c.files.size(); ++i) {
            SCOPED_TRACE(c.files[i].name);
            EXPECT_EQ(c.files[i].name, s.files[i]);
            // A set, so a file that two lists play counts once in the total at the end.
            listed.insert(s.files[i]);
            const Decoded& d = s.decoded[i];
            const Animation& a = c.files[i].animation;
            EXPECT_EQ(320u, d.width);
            EXPECT_EQ(200u, d.height);
            EXPECT_EQ(a.framesPerSecond, d.fps);
            ASSERT_EQ(a.frames.size(), d.pictures.size());
            for (size_t k = 0; k < a.frames.size(); ++k)
                ASSERT_EQ(a.frames[k], d.pictures[k]) << "frame " << k;
            for (int e = 0; e < 256; ++e) {
                EXPECT_EQ(a.palette[e].r, d.palette[e][0]);
                EXPECT_EQ(a.palette[e].g, d.palette[e][1]);
                EXPECT_EQ(a.palette[e].b, d.palette[e][2]);
            }
        }
    }
    // Nothing in the module is an animation no list plays.
    for (const auto& e : std::filesystem::directory_iterator(dir_->file("uw1module"))) {
        // The directory also holds play lists and the rest of the module; the animations alone
        // have to appear in a list.
        if (e.path().extension() == ".lpf") {
            EXPECT_EQ(1u, listed.count(e.path().filename().string())) << e.path();
        }
    }
    EXPECT_EQ(6u, listed.size()) << "splash, three intro files, graves, window";
}

TEST_F(GeneratedCutscenes, SplashIsAShortMovingTitleCard) {
    Show s = show("splash");
    ASSERT_EQ(1u, s.decoded.size());
    EXPECT_GE(s.seconds, 1.0);
    EXPECT_LE(s.seconds, 2.0);
    const Decoded& d = s.decoded[0];
    // Starts at 1 because a frame is compared with the one before it.
    for (size_t k = 1; k < d.pictures.size(); ++k)
        EXPECT_GT(changedPixels(d.pictures[k - 1], d.pictures[k]), 0) << "frame " << k << " stands still";
    // Comparing the two ends rules out a picture that merely flickers and returns; 5000 pixels are
    // about 8 percent of the screen.
    EXPECT_GT(changedPixels(d.pictures.front(), d.pictures.back()), 5000);
}

TEST_F(GeneratedCutscenes, IntroIsSeveralFilesOfSeveralPagesAllMoving) {
    Show s = show("intro");
    ASSERT_GE(s.decoded.size(), 3u);
    EXPECT_GE(s.seconds, 5.0);
    EXPECT_LE(s.seconds, 12.0);
    for (size_t i = 0; i < s.decoded.size(); ++i) {
        SCOPED_TRACE(s.files[i]);
        const Decoded& d = s.decoded[i];
        EXPECT_GE(d.pages, 2u) << "the page search has more than one page to look through";
        for (size_t k = 1; k < d.pictures.size(); ++k) {
            const int changed = changedPixels(d.pictures[k - 1], d.pictures[k]);
            EXPECT_GT(changed, 100) << "frame " << k;
            // The limit is 48000 of 64000 pixels. Above it a frame would be close to a full
            // redraw, and the skips would save little.
            EXPECT_LT(changed, 64000 * 3 / 4) << "frame " << k << ": motion over a still background";
        }
        // Real deltas: unchanged pixels are skipped, flat areas run, the rest is dumped.
        EXPECT_GT(d.ops.shortSkips + d.ops.longSkips, 0);
        EXPECT_GT(d.ops.shortRuns + d.ops.longRuns, 0);
        EXPECT_GT(d.ops.shortDumps + d.ops.longDumps, 0);
    }
}

TEST_F(GeneratedCutscenes, GravestonesAndWindowsPointAtPicturesOfTheirOwn) {
    const std::vector<Level> levels = demoLevels();
    Show graves = show("graves"), window = show("window");
    ASSERT_EQ(1u, graves.decoded.size());
    ASSERT_EQ(1u, window.decoded.size());
    const Decoded& g = graves.decoded[0];
    const Decoded& w = window.decoded[0];
    ASSERT_EQ(static_cast<unsigned>(GRAVE_PICTURES), g.frames);
    ASSERT_EQ(levels.size(), w.frames) << "one view per level";
    // b starts after a, so each pair of pictures is compared once and none with itself.
    for (const Decoded* d : {&g, &w})
        for (size_t a = 0; a < d->pictures.size(); ++a)
            for (size_t b = a + 1; b < d->pictures.size(); ++b)
                EXPECT_GT(changedPixels(d->pictures[a], d->pictures[b]), 10000) << a << " and " << b;

    // A gravestone's index n shows picture n (frames 0..n-1 decoded): never
    // 0, which is the blank picture, and never past the file.
    std::map<int, int> pictureUse;
    // Indexed by level, so its size has to be at least the number of demo levels.
    int windowsByLevel[16] = {};
    for (size_t l = 0; l < levels.size(); ++l)
        for (const ObjectRecord& o : levels[l].objects)
            if (const auto* d = std::get_if<DecoPart>(&o.part)) {
                if (d->kind == 3) {
                    EXPECT_GE(d->imageIndex, 1) << o.name;
                    EXPECT_LE(d->imageIndex, GRAVE_PICTURES) << o.name;
                    ++pictureUse[d->imageIndex];
                }
                if (d->kind == 0 && d->materialId == MAT_WINDOW)
                    ++windowsByLevel[l];
            }
    // With the range check above, as many different indices as pictures means that 1 to
    // GRAVE_PICTURES all occur. The next loop adds that none is used twice.
    EXPECT_EQ(static_cast<size_t>(GRAVE_PICTURES), pictureUse.size())
        << "each picture belongs to a gravestone";
    for (auto [index, uses] : pictureUse)
        EXPECT_EQ(1, uses) << "picture " << index;
    for (size_t l = 0; l < levels.size(); ++l)
        EXPECT_GE(windowsByLevel[l], 1) << "level " << l + 1 << " has no window to look through";

    // The window material is the one whose flags make a wall quad a window.
    const Bytes m = readBytes(file("materials.dat"));
    ASSERT_GE(m.size(), 4u);
    const unsigned count = le32(m, 0);
    ASSERT_GT(count, static_cast<unsigned>(MAT_WINDOW));
    // The count takes four bytes. An entry is then a picture name and a description, both ended by
    // NUL, and 32 bits of flags.
    size_t p = 4;
    for (unsigned i = 0; i < count; ++i) {
        std::string frame, description;
        // at() throws past the end, so a name without its NUL ends the test instead of reading on.
        while (m.at(p) != 0)
            frame += static_cast<char>(m[p++]);
        ++p;
        while (m.at(p) != 0)
            description += static_cast<char>(m[p++]);
        ++p;
        const unsigned flags = le32(m, p);
        p += 4;
        // Holds in both directions: the window material must have flags 9, and no other material
        // may.
        EXPECT_EQ(i == MAT_WINDOW, flags == 9) << i << " " << frame;
        if (i == MAT_WINDOW) {
            EXPECT_TRUE(std::filesystem::exists(file(frame))) << frame;
        }
    }
}
