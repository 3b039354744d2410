/*
 * These tests run Win32-style calls for paths, directory listing, file moves, clocks and virtual
 * memory on a POSIX host, and check the results against the host's own view through getcwd,
 * std::filesystem, utimensat and usleep. Most file tests work inside a fresh TempDir, and a test
 * that changes the process-wide current directory sets it back before it ends. The clocks are
 * process-wide too: nothing here thaws them after zoltFreezeClock, so the freezing test comes
 * after those that need running clocks.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "windows.h"
#include "zolt_platform/win_testing.h"

namespace {

static_assert(MAX_PATH == 260, "MAX_PATH");
static_assert(FILE_ATTRIBUTE_DIRECTORY == 0x10, "directory attribute");
// The sum is attributes (4), three FILETIMEs (24), four DWORDs (16), the names (260 and 14) and 2
// bytes of padding: 318 rounds up to 320, a multiple of 4.
static_assert(sizeof(WIN32_FIND_DATAA) == 4 + 3 * 8 + 4 * 4 + MAX_PATH + 14 + 2, "WIN32_FIND_DATAA layout");

std::string cwd() {
    char buf[4096];
    return getcwd(buf, sizeof(buf)) ? buf : "";
}

TEST(WinSys, CommandLineStartsWithTheRealExecutablePath) {
    // The link in /proc names the running binary itself, whereas argv[0] may be relative or
    // anything the caller chose.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string line = GetCommandLineA();
    // A path with a space must come quoted, or splitting at the first space would cut it: /tmp/my
    // app/t is expected as "/tmp/my app/t" with the quotes, while /tmp/t stays bare.
    std::string expected = exe.find(' ') == std::string::npos ? exe : "\"" + exe + "\"";
    // This has to be an ASSERT: on a shorter line the later substr(expected.size()) would throw.
    ASSERT_GE(line.size(), expected.size());
    EXPECT_EQ(line.substr(0, expected.size()), expected);
    // The arguments follow, separated by spaces (gtest_discover_tests passes a filter).
    std::string rest = line.substr(expected.size());
    EXPECT_TRUE(rest.empty() || rest[0] == ' ') << line;
    // On two char pointers EXPECT_EQ compares the addresses, not the text.
    EXPECT_EQ(GetCommandLineA(), GetCommandLineA()); // one string for the process
}

// The return value has two meanings. When the path fits, it is the length without the terminator;
// when it doesn't, it is the size needed with the terminator. For the path /tmp, a size of 5
// returns 4 and a size of 4 returns 5.
TEST(WinSys, CurrentDirectoryBufferRules) {
    std::string here = cwd();
    char big[4096];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof(big), big), here.size());
    EXPECT_EQ(std::string(big), here);
    // Two bytes hold only a one-character path, so this case relies on the test not running in the
    // root directory.
    char small[2] = {'x', 'y'};
    EXPECT_EQ(GetCurrentDirectoryA(2, small), here.size() + 1);
    EXPECT_EQ(small[0], 'x'); // untouched
    // Room for the characters but not for the terminator counts as too small; one byte more,
    // below, is enough.
    EXPECT_EQ(GetCurrentDirectoryA((DWORD)here.size(), big), here.size() + 1);
    EXPECT_EQ(GetCurrentDirectoryA((DWORD)here.size() + 1, big), here.size());
}

TEST(WinSys, SetCurrentDirectoryAcceptsTrailingSlash) {
    testsupport::TempDir dir;
    std::string before = cwd();
    EXPECT_TRUE(SetCurrentDirectoryA((dir.path() + "/").c_str()));
    // Both sides are made canonical because getcwd gives a resolved path, while the temporary path
    // may lead through a symlink.
    EXPECT_EQ(std::filesystem::canonical(cwd()), std::filesystem::canonical(dir.path()));
    EXPECT_FALSE(SetCurrentDirectoryA((dir.path() + "/missing").c_str()));
    EXPECT_FALSE(SetCurrentDirectoryA(""));
    EXPECT_TRUE(SetCurrentDirectoryA(before.c_str()));
}

struct Found {
    std::string name;
    DWORD attributes;
    DWORD size;
};

// Collects the matches in the order the search gives them. A failed search and one without matches
// both come back as an empty vector, so tests of failure call FindFirstFileA directly.
std::vector<Found> findAll(const std::string& pattern) {
    std::vector<Found> out;
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    // FindFirstFileA has already filled data with the first match, so the body must run before
    // FindNextFileA overwrites it.
    do {
        out.push_back({data.cFileName, data.dwFileAttributes, data.nFileSizeLow});
    } while (FindNextFileA(h, &data));
    // A search that has run out must keep saying so until its handle is closed.
    EXPECT_FALSE(FindNextFileA(h, &data));
    EXPECT_TRUE(FindClose(h));
    return out;
}

// Joins the names in their given order, so that one string comparison checks content, order and
// duplicates together.
std::string names(const std::vector<Found>& f) {
    std::string s;
    for (const Found& e : f)
        s += (s.empty() ? "" : ",") + e.name;
    return s;
}

TEST(WinSys, FindListsEveryNameSortedWithDotsFirst) {
    testsupport::TempDir dir;
    for (const char* f : {"b", "a.txt", "C.TXT", "!bang", "noext"})
        testsupport::writeFile(dir.file(f), "12345");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_directory(dir.file("Sub2"));
    std::vector<Found> all = findAll(dir.path() + "/*.*");
    // The order is by byte value, so capitals come before small letters (C.TXT, Sub2, then a.txt).
    // The dot entries lead regardless: '!' is 0x21 and would otherwise sort before '.' at 0x2E.
    // The pattern *.* also has to match names without a dot, such as b and noext.
    EXPECT_EQ(names(all), ".,..,!bang,C.TXT,Sub2,a.txt,b,noext,sub");
    for (const Found& e : all) {
        bool isDir = e.name == "." || e.name == ".." || e.name == "sub" || e.name == "Sub2";
        EXPECT_EQ((e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, isDir) << e.name;
        if (!isDir) {
            EXPECT_EQ(e.size, 5u) << e.name;
        }
    }
    // Relative to the current directory, the way the file database lists.
    std::string before = cwd();
    ASSERT_TRUE(SetCurrentDirectoryA(dir.path().c_str()));
    EXPECT_EQ(names(findAll("*.*")), names(all));
    EXPECT_EQ(names(findAll("*")), names(all));
    // Matching heeds case: *.txt leaves out C.TXT, and ?.TXT below leaves out a.txt.
    EXPECT_EQ(names(findAll("*.txt")), "a.txt");
    EXPECT_EQ(names(findAll("?.TXT")), "C.TXT");
    // A pattern without wildcards finds just the entry of that name.
    EXPECT_EQ(names(findAll("b")), "b");
    ASSERT_TRUE(SetCurrentDirectoryA(before.c_str()));
}

TEST(WinSys, FindMarksSymlinkedDirectoriesAsReparsePoints) {
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.file("real"));
    testsupport::writeFile(dir.file("file"), "x");
    ASSERT_EQ(symlink(dir.file("real").c_str(), dir.file("dirlink").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("file").c_str(), dir.file("filelink").c_str()), 0);
    ASSERT_EQ(symlink(dir.file("nothing").c_str(), dir.file("dangling").c_str()), 0);
    for (const Found& e : findAll(dir.path() + "/*.*")) {
        // An entry not named below keeps 0 as its expected value, so a stray name with attributes
        // set fails the comparison.
        DWORD expected = 0;
        // Two facts combine here: the link's target decides the directory bit, and the link itself
        // adds the reparse bit. A dangling link has no target to ask, so it gets the reparse bit
        // alone.
        if (e.name == "dirlink")
            expected = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if (e.name == "filelink" || e.name == "dangling")
            expected = FILE_ATTRIBUTE_REPARSE_POINT;
        if (e.name == "real" || e.name == "." || e.name == "..")
            expected = FILE_ATTRIBUTE_DIRECTORY;
        // FILE_ATTRIBUTE_NORMAL stands only by itself, for a file with no other attribute; the
        // comparison is exact, so a link that also carried it would fail.
        if (e.name == "file")
            expected = FILE_ATTRIBUTE_NORMAL;
        EXPECT_EQ(e.attributes, expected) << e.name;
    }
}

TEST(WinSys, FindFailsOnMissingDirectoryOrNoMatch) {
    testsupport::TempDir dir;
    WIN32_FIND_DATAA data;
    EXPECT_EQ(FindFirstFileA((dir.path() + "/missing/*.*").c_str(), &data), INVALID_HANDLE_VALUE);
    // The directory exists here, but not even the dot entries match the pattern; the result is the
    // same as for a missing directory.
    EXPECT_EQ(FindFirstFileA((dir.path() + "/*.none").c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindClose(INVALID_HANDLE_VALUE));
}

TEST(WinSys, FindGivesTheLastWriteTime) {
    testsupport::TempDir dir;
    testsupport::writeFile(dir.file("t"), "x");
    // The first entry is the access time, left as it is by UTIME_OMIT; the second sets the
    // modification time to a known second.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("t").c_str(), times, 0), 0);
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(dir.file("t").c_str(), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The results live in the caller's struct, so they can be read after the handle is closed.
    FindClose(h);
    // The high half must be widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    uint64_t ft = ((uint64_t)data.ftLastWriteTime.dwHighDateTime << 32) | data.ftLastWriteTime.dwLowDateTime;
    // FILETIME counts 100-nanosecond units from 1601, and 11644473600 seconds lie between 1601 and
    // the Unix epoch. The sum is 12879041490 seconds, times 10000000 units each.
    EXPECT_EQ(ft, (1234567890ull + 11644473600ull) * 10000000ull);
}

TEST(WinSys, CreateDirectoryOnlyWhenNew) {
    testsupport::TempDir dir;
    EXPECT_TRUE(CreateDirectoryA(dir.file("d").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA(dir.file("d").c_str(), nullptr));
    // The parent x does not exist, and only the last component of a path is ever created.
    EXPECT_FALSE(CreateDirectoryA(dir.file("x/y").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryA("", nullptr));
}

TEST(WinSys, MoveFileRefusesAnExistingTargetUnlessAskedToReplace) {
    testsupport::TempDir dir;
    const std::string from = dir.file("new"), to = dir.file("old");
    ASSERT_TRUE(testsupport::writeFile(from, "new contents"));
    ASSERT_TRUE(testsupport::writeFile(to, "old contents"));

    EXPECT_FALSE(MoveFileExA(from.c_str(), to.c_str(), 0));
    EXPECT_EQ(testsupport::readFile(to), "old contents") << "the refused target is untouched";
    EXPECT_EQ(testsupport::readFile(from), "new contents") << "the refused source stays";

    EXPECT_TRUE(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(testsupport::readFile(to), "new contents");
    // A move leaves no source behind, unlike a copy.
    EXPECT_FALSE(std::filesystem::exists(from));

    // Without a target the flag makes no difference.
    ASSERT_TRUE(testsupport::writeFile(from, "a"));
    EXPECT_TRUE(MoveFileExA(from.c_str(), dir.file("fresh").c_str(), 0));
    EXPECT_EQ(testsupport::readFile(dir.file("fresh")), "a");
}

// MOVEFILE_REPLACE_EXISTING covers files only. A directory as target is refused with or without
// the flag, and the checks after the refusals make sure that both the directory and the source
// file are still there.
TEST(WinSys, MoveFileFailsWithoutASourceAndNeverReplacesADirectory) {
    testsupport::TempDir dir;
    const std::string file = dir.file("f"), folder = dir.file("d");
    ASSERT_TRUE(testsupport::writeFile(file, "x"));
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    EXPECT_FALSE(MoveFileExA(dir.file("missing").c_str(), dir.file("g").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExA(file.c_str(), folder.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExA(file.c_str(), folder.c_str(), 0));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(testsupport::readFile(file), "x");
    EXPECT_FALSE(MoveFileExA("", folder.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExA(file.c_str(), "", MOVEFILE_REPLACE_EXISTING));
}

// Turns a nanosecond counter into the value timeGetTime should show. The division drops the
// fraction (17666667 gives 17), and the cast to uint32_t wraps as a DWORD does, so 4294967296
// milliseconds become 0. The wider return type lets the result be compared without sign trouble.
long long millisecondsOf(const LARGE_INTEGER& counter) {
    return (long long)(uint32_t)(counter.QuadPart / 1000000);
}

// Running, the two clocks read the same monotonic clock: each reading of one
// lies between two readings of the other, however long the machine takes
// between them.
TEST(WinSys, PerformanceCounterAndMillisecondClockAgree) {
    LARGE_INTEGER f, a, b;
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    // At this frequency one tick is one nanosecond, which is why the tests read counter
    // differences as nanoseconds.
    EXPECT_EQ(f.QuadPart, 1000000000);
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    const DWORD ms = timeGetTime();
    usleep(30000);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    const DWORD ms2 = timeGetTime();
    EXPECT_GE(b.QuadPart - a.QuadPart, 30000000) << "the sleep is no shorter than asked";
    // The unsigned difference stays right even if the 32-bit count wraps: from 4294967290 to 24 is
    // 30.
    EXPECT_GE((DWORD)(ms2 - ms), 29u);
    EXPECT_LE(millisecondsOf(a), (long long)ms);
    EXPECT_LE((long long)ms, millisecondsOf(b));
    EXPECT_LE(millisecondsOf(b), (long long)ms2);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

// Moving the running clocks on adds to where they are.
TEST(WinSys, AdvancingTheRunningClocksMovesThemOnBesideTheMachine) {
    const int64_t HOUR = 3600LL * 1000000000LL;
    LARGE_INTEGER a, b;
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    const DWORD ms = timeGetTime();
    zoltAdvanceClock(HOUR);
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    const DWORD ms2 = timeGetTime();
    // Only a lower bound is exact, because real time passes between the readings on top of the
    // hour added.
    EXPECT_GE(b.QuadPart - a.QuadPart, HOUR);
    EXPECT_GE((DWORD)(ms2 - ms), 3600000u);
    // A generous bound that only a hang between the readings could pass.
    EXPECT_LT(b.QuadPart - a.QuadPart, HOUR + 60LL * 1000000000LL);
}

// Frozen, the clocks tell only what the test moved them by, and both tell
// the same time to the millisecond.
TEST(WinSys, FrozenClocksMoveOnlyByWhatTheTestAdvances) {
    LARGE_INTEGER before, a, b, c;
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    zoltFreezeClock();
    ASSERT_TRUE(QueryPerformanceCounter(&a));
    // Freezing at a whole millisecond must not round down past an earlier reading: after 5300000,
    // a stop at 5000000 would fail and one at 6000000 would pass.
    EXPECT_GE(a.QuadPart, before.QuadPart) << "no clock goes back";
    EXPECT_EQ(a.QuadPart % 1000000, 0) << "frozen at a whole millisecond";
    EXPECT_EQ((long long)timeGetTime(), millisecondsOf(a));
    usleep(20000);
    zoltFreezeClock(); // a second freeze changes nothing
    ASSERT_TRUE(QueryPerformanceCounter(&b));
    EXPECT_EQ(b.QuadPart, a.QuadPart) << "the machine's time does not move it";
    const struct {
        int64_t step;
        int64_t counter; // since the freeze, nanoseconds
        DWORD ms;        // since the freeze
    } steps[] = {
        {1, 1, 0}, {999998, 999999, 0}, {1, 1000000, 1}, {16666667, 17666667, 17}, {0, 17666667, 17},
    };
    // The steps add up, and the expected columns are totals since the freeze. After 1 and 999998
    // the counter is at 999999 and the millisecond clock still shows 0; one more nanosecond makes
    // it 1. The remainder must be kept between steps, and a step of 0 moves nothing.
    for (const auto& s : steps) {
        zoltAdvanceClock(s.step);
        ASSERT_TRUE(QueryPerformanceCounter(&c));
        EXPECT_EQ(c.QuadPart - a.QuadPart, s.counter) << s.step;
        EXPECT_EQ((DWORD)(timeGetTime() - (DWORD)millisecondsOf(a)), s.ms) << s.step;
    }
}

} // namespace

TEST(WinSys, VirtualAllocGivesZeroedWritableRegionsThatFreeOnce) {
    // The size, 196708 bytes, is deliberately no multiple of 4096, so the checks reach into a
    // partly used last page.
    const SIZE_T size = 3 * 65536 + 100;
    BYTE* a = static_cast<BYTE*>(VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    BYTE* b = static_cast<BYTE*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    size_t nonZero = 0;
    for (SIZE_T i = 0; i < size; ++i)
        nonZero += a[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    // Filling the regions to their last bytes with different patterns shows that all of each can
    // be written.
    std::memset(a, 0x5A, size);
    std::memset(b, 0xA5, 4096);
    EXPECT_EQ(a[size - 1], 0x5A);
    EXPECT_EQ(b[0], 0xA5) << "regions do not overlap";
    // Only what the engine asks for is offered.
    struct Refused {
        LPVOID address;
        SIZE_T size;
        DWORD type, protect;
    } refused[] = {{a, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
                   {nullptr, 0, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE},
                   {nullptr, 4096, MEM_COMMIT, PAGE_READWRITE},
                   {nullptr, 4096, MEM_RESERVE | MEM_COMMIT, 0x02}};
    // Each row departs from the accepted call in one argument: a chosen address, a zero size, a
    // commit without a reserve, or a protection other than PAGE_READWRITE.
    for (const Refused& r : refused)
        EXPECT_EQ(VirtualAlloc(r.address, r.size, r.type, r.protect), nullptr);
    // MEM_RELEASE takes a whole region, so it wants size 0 and the exact start address. Both
    // refusals must leave the region allocated, or the proper release below would fail.
    EXPECT_FALSE(VirtualFree(a, size, MEM_RELEASE)) << "a size with MEM_RELEASE";
    EXPECT_FALSE(VirtualFree(a + 16, 0, MEM_RELEASE)) << "not the start of a region";
    EXPECT_TRUE(VirtualFree(a, 0, MEM_RELEASE));
    EXPECT_FALSE(VirtualFree(a, 0, MEM_RELEASE)) << "released already";
    EXPECT_EQ(b[4095], 0xA5) << "the other region stays";
    EXPECT_TRUE(VirtualFree(b, 0, MEM_RELEASE));
}
