/*
 * Checks the platform layer against the real system: the running executable, the clock, temporary
 * directories and symbolic links, with POSIX calls preparing some of what the functions then read.
 * Several listing tests compare the current directory before and after, since a listing must not
 * leave it changed. The frozen clock is state of the whole process and is therefore kept in a
 * child process, and the list of recorded message boxes is cleared before use.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "CoreTestSupport.h"
#include "TestSupport.h"
#include "core/Array.h"
#include "core/Platform.h"
#include "windows.h"
#include "zolt_platform/win_testing.h"

namespace {

struct CommandLineCase {
    const char* commandLine;
    const char* directory;
};

TEST(ParseExecutableDirectory, CommandLineTable) {
    // The directory runs up to the last separator of either kind in the program's own path, which
    // ends at the closing quote, at the first space when unquoted, or at the end of the text when
    // the quote is never closed. Separators in later arguments don't count, so "zolt.exe C:\x\y"
    // gives an empty string.
    const CommandLineCase cases[] = {
        {"\"C:\\g\\zolt.exe\" -window", "C:\\g\\"},
        {"\"C:\\Program Files\\zolt\\zolt.exe\" D:\\data x:y", "C:\\Program Files\\zolt\\"},
        {"\"C:\\g\\zolt.exe\" arg\\with\\backslash", "C:\\g\\"},
        {"C:\\g\\zolt.exe", "C:\\g\\"},
        {"C:\\g\\zolt.exe D:\\d", "C:\\g\\"},
        {"C:\\g\\zolt.exe ..\\x", "C:\\g\\"},
        {"C:\\a\\b\\c\\zolt.exe", "C:\\a\\b\\c\\"},
        {"zolt.exe", ""},
        {"zolt.exe C:\\x\\y", ""},
        {"\"zolt.exe\"", ""},
        {"\"zolt.exe\" C:\\x\\", ""},
        {"/home/u/zolt/zolt", "/home/u/zolt/"},
        {"/home/u/zolt/zolt -x ../y", "/home/u/zolt/"},
        {"\"/home/u s/zolt\" a/b", "/home/u s/"},
        {"/home/a:b/zolt", "/home/a:b/"},
        {"/zolt", "/"},
        {"C:/mixed\\sep/zolt.exe", "C:/mixed\\sep/"},
        {"\"/unclosed quote/zolt", "/unclosed quote/"},
        {"\"", ""},
        {"", ""},
    };
    for (const CommandLineCase& c : cases) {
        char* dir = parseExecutableDirectory(c.commandLine);
        ASSERT_NE(dir, nullptr) << c.commandLine;
        EXPECT_STREQ(dir, c.directory) << "command line: " << c.commandLine;
        // The caller owns the returned array and has to free it with delete[], even when the text
        // is empty.
        delete[] dir;
    }
}

TEST(ParseExecutableDirectory, NullCommandLineGivesNull) {
    EXPECT_EQ(parseExecutableDirectory(nullptr), nullptr);
}

TEST(ApplicationDirectory, IsTheRealExecutablesFolderWithSlash) {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    // Adding 1 to the position of the last slash keeps the slash itself.
    std::string expected = exe.substr(0, exe.rfind('/') + 1);
    EXPECT_EQ(getApplicationDirectory(), expected);
}

TEST(Clock, IsMonotonicInSeconds) {
    EXPECT_EQ(getPerformanceFrequency(), 1000000000);
    double first = getTimeSeconds();
    EXPECT_GT(first, 0.0);
    double previous = first;
    for (int i = 0; i < 1000; ++i) {
        double t = getTimeSeconds();
        // Two readings in a row may be equal, so the time is only required not to run backward.
        ASSERT_GE(t, previous);
        previous = t;
    }
    usleep(20000);
    double later = getTimeSeconds();
    EXPECT_GE(later - first, 0.019) << "the sleep is no shorter than asked";
}

// Seconds exactly: on a frozen clock the time moves by what was advanced.
// A frozen clock stays frozen for the rest of its process, so the check runs
// in a process of its own (the binary run again for this test only), and the
// clock of the other tests keeps running in any order.
TEST(Clock, CountsSecondsOfTheCounter) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code, so a failed check inside it is turned into 1, and
    // stdout is flushed first because _Exit may not do it. The counter makes 1000000000 steps a
    // second, so advancing by 1500000000 must give 1.5 s.
    EXPECT_EXIT(
        {
            zoltFreezeClock();
            const double first = getTimeSeconds();
            EXPECT_EQ(getTimeSeconds(), first);
            zoltAdvanceClock(1500000000);
            EXPECT_NEAR(getTimeSeconds() - first, 1.5, 1e-9);
            zoltAdvanceClock(1000);
            EXPECT_NEAR(getTimeSeconds() - first, 1.500001, 1e-7);
            std::fflush(stdout);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Memzero, ClearsExactlyNBytes) {
    unsigned char bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // Clearing starts at index 1 and covers five bytes, so indices 1 to 5 become 0 while 0, 6 and
    // 7 guard both sides.
    memzero(bytes + 1, 5);
    const unsigned char expected[8] = {1, 0, 0, 0, 0, 0, 7, 8};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    memzero(bytes, 0);
    EXPECT_EQ(bytes[0], 1);
}

TEST(CreateDirectory, TrueOnlyWhenCreated) {
    testsupport::TempDir dir;
    EXPECT_TRUE(createDirectory(dir.file("new")));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("new")));
    EXPECT_FALSE(createDirectory(dir.file("new")));
    // Only the last part of a path is created, so a missing parent makes the call fail.
    EXPECT_FALSE(createDirectory(dir.file("missing/parent")));
    testsupport::writeFile(dir.file("file"), "x");
    EXPECT_FALSE(createDirectory(dir.file("file")));
}

TEST(GetFileTime, ModificationTimeInUtcSecondsOrZero) {
    testsupport::TempDir dir;
    EXPECT_EQ(getFileTime(dir.file("missing")), 0);
    testsupport::writeFile(dir.file("f"), "x");
    // utimensat takes the access time first and the modification time second; they differ here so
    // that a mix-up of the two would show.
    struct timespec times[2] = {{1000000000, 0}, {1234567890, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("f").c_str(), times, 0), 0);
    EXPECT_EQ(getFileTime(dir.file("f")), (time_t)1234567890);
    time_t now = std::time(nullptr);
    testsupport::writeFile(dir.file("g"), "y");
    EXPECT_LE(std::llabs((long long)(getFileTime(dir.file("g")) - now)), 5);
}

std::string join(const Array<std::string>& a) {
    std::string s;
    for (int i = 0; i < a.count; ++i)
        s += (i ? "," : "") + a[i];
    return s;
}

TEST(GetDirectoryContents, SortedDirectoriesAndFilesWithoutDotEntries) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    for (const char* d : {"zeta", "Alpha", "mid", "CVS"})
        ASSERT_TRUE(createDirectory(dir.file(d)));
    for (const char* f : {"b.txt", "A.TGA", "a.tga", "noext", ".hidden", "c d.dat"})
        testsupport::writeFile(dir.file(f), f);
    std::string before = coretest::currentDirectory();

    Array<std::string> dirs, files;
    dirs.add("kept");
    getDirectoryContents(dir.path(), dirs, files);
    // "kept" stays first although it would sort after CVS: new entries are sorted among themselves
    // and appended, and what the array held is left alone. Upper case comes before lower case.
    EXPECT_EQ(join(dirs), "kept,Alpha,CVS,mid,zeta");
    EXPECT_EQ(join(files), ".hidden,A.TGA,a.tga,b.txt,c d.dat,noext");
    EXPECT_EQ(coretest::currentDirectory(), before);
    EXPECT_TRUE(log.lines().empty());

    // A trailing separator of either kind is accepted as given.
    Array<std::string> dirs2, files2;
    getDirectoryContents(dir.path() + "/", dirs2, files2);
    EXPECT_EQ(join(files2), join(files));
}

TEST(GetDirectoryContents, SymlinkedDirectoriesAreNotListed) {
    testsupport::TempDir dir;
    ASSERT_TRUE(createDirectory(dir.file("real")));
    testsupport::writeFile(dir.file("real/f.txt"), "x");
    // This link points back at the directory that holds it, so a caller that walked the tree
    // through listed links would never finish.
    ASSERT_EQ(symlink(dir.path().c_str(), dir.file("loop").c_str()), 0);
    ASSERT_EQ(symlink("real/f.txt", dir.file("linkedfile.txt").c_str()), 0);
    Array<std::string> dirs, files;
    getDirectoryContents(dir.path(), dirs, files);
    EXPECT_EQ(join(dirs), "real");
    EXPECT_EQ(join(files), "linkedfile.txt");
}

TEST(GetDirectoryContents, MissingDirectoryWarnsOnceAndKeepsCurrentDirectory) {
    coretest::CapturedLog log;
    testsupport::TempDir dir;
    std::string before = coretest::currentDirectory();
    Array<std::string> dirs, files;
    getDirectoryContents(dir.file("nothere"), dirs, files);
    EXPECT_EQ(dirs.count, 0);
    EXPECT_EQ(files.count, 0);
    ASSERT_EQ(log.lines().size(), 1u);
    // The path is reported with a slash at its end that the caller did not pass.
    EXPECT_EQ(log.lines()[0], "WARNING: Failed to find directory '" + dir.file("nothere") + "/'");
    EXPECT_EQ(coretest::currentDirectory(), before);
}

TEST(GetDirectoryContents, EmptyDirectoryGivesNothing) {
    testsupport::TempDir dir;
    Array<std::string> dirs, files;
    getDirectoryContents(dir.path(), dirs, files);
    EXPECT_EQ(dirs.count + files.count, 0);
}

TEST(GetDirectoryContents, WorksFromACurrentDirectoryLongerThan254Characters) {
    testsupport::TempDir dir;
    std::string deep = dir.path();
    // Each step adds 61 characters, so the loop stops a little above 600, far beyond 254.
    while (deep.size() < 600) {
        deep += "/" + std::string(60, 'd');
        ASSERT_TRUE(createDirectory(deep));
    }
    testsupport::writeFile(dir.file("listed"), "x");
    coretest::ScopedCwd cwd(deep);
    Array<std::string> dirs, files;
    getDirectoryContents(dir.path(), dirs, files);
    EXPECT_EQ(join(files), "listed");
    EXPECT_EQ(coretest::currentDirectory(), deep);
}

TEST(GetDirectoryContents, RelativePathsResolveAgainstTheCurrentDirectory) {
    testsupport::TempDir dir;
    ASSERT_TRUE(createDirectory(dir.file("data")));
    ASSERT_TRUE(createDirectory(dir.file("data/sub")));
    testsupport::writeFile(dir.file("data/sub/x.dat"), "x");
    coretest::ScopedCwd cwd(dir.path());
    Array<std::string> dirs, files;
    getDirectoryContents("data", dirs, files);
    EXPECT_EQ(join(dirs), "sub");
    getDirectoryContents("data/sub/", dirs, files);
    // Both calls add to the same arrays, but data itself holds no files, so x.dat is alone here.
    EXPECT_EQ(join(files), "x.dat");
}

TEST(MessageBox, ShownWithCaptionAndTextAndNeverBlocks) {
    zoltClearRecordedMessageBoxes();
    // The caption comes first here, whereas the Windows MessageBox call takes the text before it;
    // the recorded fields show that the two arrive in their own places.
    messageBox("ZOLT - fatal error", "Failed to create the graphics driver");
    const auto& boxes = zoltRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "ZOLT - fatal error");
    EXPECT_EQ(boxes[0].text, "Failed to create the graphics driver");
    EXPECT_EQ(boxes[0].type, (UINT)MB_OK);
}

} // namespace
