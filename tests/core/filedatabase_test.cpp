/*
 * Checks how the file database walks its data roots, maps file names to full paths regardless of
 * case, and bounds what it reads and logs. Tests lay out a temporary directory through Tree, which
 * also sets up the configuration, and then call FileDatabase::instance(). The first call does the
 * scan, so files and configuration changes meant for it must come before it. A CapturedLog made
 * ahead of that call sees the scan's lines, while one made afterwards holds just the later ones.
 * Some tests go on to run further walks on the built database, with limits low enough to reach
 * with a few files.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CoreTestSupport.h"
#include "TestSupport.h"
#include "core/Array.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/HashTable.h"

namespace {

// A scratch program directory: base/ with the default data path base/uw1module.
struct Tree {
    testsupport::TempDir dir;
    // Initialised from dir, so it must stay declared after it. The trailing slash lets tests
    // append relative paths directly.
    std::string base = dir.path() + "/";
    Tree() { coretest::makeConfig(base); }
    // Creates the missing parent folders first, then returns the path in the same spelling the
    // database is expected to report, so results can be compared as plain strings.
    std::string add(const std::string& relative, const std::string& contents = "x") {
        std::filesystem::path p = base + relative;
        std::filesystem::create_directories(p.parent_path());
        testsupport::writeFile(p.string(), contents);
        return p.string();
    }
    // An empty root is still worth creating: a root that is missing logs a warning, which would
    // upset tests that compare the whole log.
    void mkdir(const std::string& relative) { std::filesystem::create_directories(base + relative); }
};

// The order of the arguments matters: the file just met comes first, the one that keeps the name
// second.
std::string conflict(const std::string& newer, const std::string& registered) {
    return "WARNING: Found file '" + newer + "' which conflicts with file '" + registered + "'";
}

TEST(FileDatabase, ScanLogsRootsInOrder) {
    coretest::CapturedLog log;
    Tree t;
    t.mkdir("uw1module");
    t.mkdir("engine");
    t.mkdir("data");
    // Has to be set before instance(), because the roots are taken from the configuration when the
    // scan runs.
    globalConfig->enginePath = t.base + "engine/";
    FileDatabase::instance();
    // Roots are printed as configured, which is why uw1module has no slash at its end while the
    // other two do.
    const std::vector<std::string> expected = {
        "Initializing file database",
        "getting files from path: '" + t.base + "uw1module'",
        "getting files from path: '" + t.base + "engine/'",
        "getting files from path: '" + t.base + "data/'",
    };
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(FileDatabase::instance(), FileDatabase::instance());
    EXPECT_EQ(log.lines().size(), expected.size()); // built once
    EXPECT_EQ(FileDatabase::instance()->table->bucketCount, 101u);
}

TEST(FileDatabase, NamesDifferingInCaseInTheFirstRootKeepTheFirstListed) {
    coretest::CapturedLog log;
    Tree t;
    // The two names differ only in case and so share one entry. Folder a is walked before b, so
    // the file in a is registered and the one in b is reported as the conflict.
    std::string upper = t.add("uw1module/a/Tex.TGA");
    std::string lower = t.add("uw1module/b/tex.tga");
    t.mkdir("data");
    FileDatabase* db = FileDatabase::instance();
    EXPECT_EQ(db->getFullName("tex.tga"), upper);
    EXPECT_EQ(log.count(conflict(lower, upper)), 1u);
}

TEST(FileDatabase, BothCaseSpellingsInOneFolder) {
    coretest::CapturedLog log;
    Tree t;
    std::string upper = t.add("uw1module/A.DAT");
    std::string lower = t.add("uw1module/a.dat");
    t.mkdir("data");
    EXPECT_EQ(FileDatabase::instance()->getFullName("a.dat"), upper); // 'A' sorts before 'a'
    EXPECT_EQ(log.count(conflict(lower, upper)), 1u);
}

TEST(FileDatabase, FilesOfAFolderComeBeforeItsSubfolders) {
    coretest::CapturedLog log;
    Tree t;
    // The deeper file is created first and its folder sorts before level.dat, so neither creation
    // order nor plain name order could make the top file win. Only reading a folder's files ahead
    // of its subfolders does.
    std::string deep = t.add("uw1module/aaa/level.dat");
    std::string top = t.add("uw1module/level.dat");
    t.mkdir("data");
    EXPECT_EQ(FileDatabase::instance()->getFullName("level.dat"), top);
    EXPECT_EQ(log.count(conflict(deep, top)), 1u);
}

// Searching backwards from position 0 can match only at the start of the line, so text further in
// is not counted. The comparison adds 1 or 0.
int linesStartingWith(const coretest::CapturedLog& log, const std::string& start) {
    int n = 0;
    for (const std::string& l : log.lines())
        n += l.rfind(start, 0) == 0;
    return n;
}

// Every namesake of the first root is written, in the order met, and charged
// to their own bound as the log writes it (the line and CR LF).
TEST(FileDatabase, EveryNamesakeOfTheFirstRootIsWritten) {
    coretest::CapturedLog log;
    Tree t;
    const std::string first = t.add("uw1module/d100/same.dat");
    std::vector<std::string> expected;
    unsigned bytes = 0;
    // Numbers run from 101 to 129, all three digits, so the sorted order of the folders equals the
    // numeric order and the 29 expected lines can be listed in advance.
    for (int i = 1; i < 30; ++i) {
        expected.push_back(conflict(t.add("uw1module/d" + std::to_string(100 + i) + "/same.dat"), first));
        bytes += static_cast<unsigned>(expected.back().size()) + 2;
    }
    t.mkdir("data");
    FileDatabase* db = FileDatabase::instance();
    std::vector<std::string> written;
    for (const std::string& l : log.lines())
        if (l.rfind("WARNING: Found file '", 0) == 0)
            written.push_back(l);
    EXPECT_EQ(written, expected);
    EXPECT_EQ(linesStartingWith(log, "WARNING: FileDatabase"), 0);
    EXPECT_EQ(db->namesakeBytes, bytes);
}

// The lines of namesakes stop where the next would pass their byte bound:
// one line says so, and nothing more is written of them. A line the log cuts
// is charged as cut.
TEST(FileDatabase, NamesakeLinesStopAtTheirByteBound) {
    Tree t;
    t.mkdir("uw1module");
    t.mkdir("data");
    FileDatabase* db = FileDatabase::instance();
    // Made after the database is built, so the scan's own lines stay out of the exact comparisons
    // below.
    coretest::CapturedLog log;

    // Five nested folders of 220 characters add 5 * 221 = 1105 characters to the path. Splitting
    // the length keeps each folder name within the usual 255-byte limit while the conflict line
    // still outgrows the log's message size.
    std::string deep = "long";
    for (int i = 0; i < 5; ++i)
        deep += "/" + std::string(220, char('a' + i));
    const std::string kept = t.add("long/cut.dat");
    const std::string cut = t.add(deep + "/cut.dat");
    // With false the walk treats names as in the first root: the file met first stays registered
    // and later ones are logged as conflicts.
    addDirectoryToDatabase(t.base + "long", db, false);
    // Guards the test itself: if the line fitted the log whole, the checks on cutting below would
    // prove nothing.
    ASSERT_GT(conflict(cut, kept).size(), size_t(LOG_MESSAGE_CHARS));
    EXPECT_EQ(log.lines(), std::vector<std::string>{conflict(cut, kept).substr(0, LOG_MESSAGE_CHARS)});
    EXPECT_EQ(db->namesakeBytes, unsigned(LOG_MESSAGE_CHARS) + 2);

    const std::string registered = t.add("more/n.dat");
    std::vector<std::string> namesakes;
    for (int i = 1; i <= 4; ++i)
        namesakes.push_back(conflict(t.add("more/d" + std::to_string(i) + "/n.dat"), registered));
    // Room for the first two lines exactly.
    db->namesakeBytes = FileDatabase::NAMESAKE_LINE_BYTES -
                        static_cast<unsigned>(namesakes[0].size() + 2 + namesakes[1].size() + 2);
    addDirectoryToDatabase(t.base + "more", db, false);
    const std::string notice = "WARNING: FileDatabase - the lines of conflicting files come to 1048576 "
                               "bytes; the rest are not written";
    const std::vector<std::string> expected = {conflict(cut, kept).substr(0, LOG_MESSAGE_CHARS), namesakes[0],
                                               namesakes[1], notice};
    EXPECT_EQ(log.lines(), expected);
    EXPECT_EQ(db->namesakeBytes, FileDatabase::NAMESAKE_LINE_BYTES);
    // Walking the same folder again makes n.dat meet its own entry, so it counts as a namesake
    // along with the four in d1 to d4.
    addDirectoryToDatabase(t.base + "more", db, false);
    EXPECT_EQ(log.lines(), expected) << "nothing more once stopped";
    EXPECT_EQ(db->getFullName("n.dat"), registered);
    // d3 and d4 of the first walk, all five of the second.
    EXPECT_EQ(db->namesakesNotWritten, 7u);
    // A full scan over the same folder gives the same five conflicts. Its closing line must say 5,
    // although 7 had already gone unwritten before it began.
    Array<std::string> roots;
    roots.add(t.base + "more/");
    db->scanRoots(roots, FileDatabase::MAX_ENTRIES, FileDatabase::PROGRAM_DATA_ENTRIES);
    const std::vector<std::string> lines = log.lines();
    ASSERT_GE(lines.size(), 2u);
    // A scan's end gives the number of its own: the five of its walk.
    EXPECT_EQ(lines.back(), "WARNING: FileDatabase - 5 conflicting files were not written");
}

// A walk reads its allowance of files and folders whole, silently; the first
// entry past it is refused and said once.
TEST(FileDatabase, WalkWarnsOnlyPastItsAllowance) {
    Tree t;
    t.mkdir("data");
    FileDatabase* db = FileDatabase::instance();
    // The line names 100000 although the walks below are allowed only 5 entries, so the number
    // reported is separate from the allowance being used up.
    const std::string capLine = "WARNING: FileDatabase - the data roots hold more than 100000 files and "
                                "folders; the rest are not read";
    struct Case {
        const char* folder;
        int files;
        int found;
        size_t warnings;
    } cases[] = {{"exact", 5, 5, 0}, {"onemore", 6, 5, 1}, {"many", 10, 5, 1}};
    // The database is shared by the cases, so file names carry the folder's name. Otherwise
    // exists() could find a file registered by an earlier case.
    for (const Case& c : cases) {
        coretest::CapturedLog log;
        for (int i = 0; i < c.files; ++i)
            t.add(std::string(c.folder) + "/" + c.folder + std::to_string(i) + ".dat");
        // Gives the walk 5 entries. In the exact case five files use them up without a warning,
        // which shows that the starting folder itself is not charged. With 6 or 10 files, 5 are
        // registered and the next is refused.
        db->startWalk(5, FileDatabase::MAX_ENTRIES, true);
        addDirectoryToDatabase(t.base + c.folder, db, true);
        int found = 0;
        for (int i = 0; i < c.files; ++i)
            found += db->exists(c.folder + std::to_string(i) + ".dat");
        EXPECT_EQ(found, c.found) << c.folder;
        EXPECT_EQ(db->entriesLeft, 0u) << c.folder;
        EXPECT_EQ(log.count(capLine), c.warnings) << c.folder;
        EXPECT_EQ(log.lines().size(), c.warnings) << c.folder;
        // No startWalk() comes before this walk, so nothing is left of the allowance and its first
        // entry is refused. The exact case gets its first warning here, while the other two must
        // stay at the one they have.
        addDirectoryToDatabase(t.base + c.folder, db, true);
        EXPECT_EQ(log.count(capLine), 1u) << c.folder << ": once however often refused";
        EXPECT_EQ(log.lines().size(), 1u) << c.folder;
    }
}

// The program's own data folder, the last root, keeps its share of the
// entries however much the roots before it hold, and gets what they leave.
TEST(FileDatabase, ProgramDataFolderKeepsItsShareOfTheEntries) {
    Tree t;
    t.add("uw1module/a.dat");
    t.add("uw1module/sub/b.dat");
    t.add("data/c.dat");
    FileDatabase* db = FileDatabase::instance();
    // Both roots' files and the one folder, out of the whole allowance.
    EXPECT_EQ(db->entriesLeft, FileDatabase::MAX_ENTRIES - 4);
    EXPECT_TRUE(db->walkingProgramData);

    // With 20 entries in all and 5 kept for the last root, the earlier roots share 15. In "full"
    // the data path takes all 15, the engine gets none and the last root reads 5 of 8. In "left"
    // the earlier roots use 13, so the last gets 20 - 13 = 7 of its 8 and the overall warning
    // appears. In "fits" it has exactly 7, so nothing is logged.
    struct Case {
        const char* name;
        int dataPath, engine, own; // files in each root
        int foundData, foundEngine, foundOwn;
        bool beforeWarned, allWarned;
    } cases[] = {
        {"full", 30, 3, 8, 15, 0, 5, true, true},
        {"left", 10, 3, 8, 10, 3, 7, false, true},
        {"fits", 10, 3, 7, 10, 3, 7, false, false},
        {"owngetsall", 0, 0, 20, 0, 0, 20, false, false},
    };
    for (const Case& c : cases) {
        coretest::CapturedLog log;
        const std::string name = c.name;
        Array<std::string> roots;
        // parts, counts and expected share one index, and the position decides the role: the root
        // added last is the one that keeps the reserved share.
        const std::string parts[3] = {"datapath", "engine", "own"};
        const int counts[3] = {c.dataPath, c.engine, c.own};
        for (int r = 0; r < 3; ++r) {
            t.mkdir(name + "/" + parts[r]);
            for (int i = 0; i < counts[r]; ++i)
                t.add(name + "/" + parts[r] + "/" + name + parts[r] + std::to_string(i) + ".dat");
            roots.add(t.base + name + "/" + parts[r]);
        }
        // 20 is the allowance for all the roots and 5 the part held back for the last one.
        db->scanRoots(roots, 20, 5);
        const int expected[3] = {c.foundData, c.foundEngine, c.foundOwn};
        for (int r = 0; r < 3; ++r) {
            int found = 0;
            for (int i = 0; i < counts[r]; ++i)
                found += db->exists(name + parts[r] + std::to_string(i) + ".dat");
            EXPECT_EQ(found, expected[r]) << name << " " << parts[r];
        }
        EXPECT_EQ(
            log.count("WARNING: FileDatabase - the data roots before the program's data folder hold more "
                      "than 15 files and folders; the rest of them are not read"),
            c.beforeWarned ? 1u : 0u)
            << name;
        EXPECT_EQ(
            log.count(
                "WARNING: FileDatabase - the data roots hold more than 20 files and folders; the rest are "
                "not read"),
            c.allWarned ? 1u : 0u)
            << name;
    }
}

// Across roots the rule is the reverse of the one inside the first root: the later file replaces
// the earlier one, and no conflict is logged.
TEST(FileDatabase, DataFolderWinsOverTheDataPathSilently) {
    coretest::CapturedLog log;
    Tree t;
    t.add("uw1module/materials.dat");
    std::string winner = t.add("data/materials.dat");
    EXPECT_EQ(FileDatabase::instance()->getFullName("materials.dat"), winner);
    for (const std::string& l : log.lines())
        EXPECT_EQ(l.find("WARNING"), std::string::npos) << l;
}

TEST(FileDatabase, LastFileWinsInsideALaterRoot) {
    coretest::CapturedLog log;
    Tree t;
    t.mkdir("uw1module");
    // The walk meets data/font.xml, then a/FONT.XML, then b/font.xml. Each replaces the one before
    // without a warning, so the last path remains.
    t.add("data/font.xml");
    t.add("data/a/FONT.XML");
    std::string last = t.add("data/b/font.xml");
    EXPECT_EQ(FileDatabase::instance()->getFullName("font.xml"), last);
    for (const std::string& l : log.lines())
        EXPECT_EQ(l.find("WARNING"), std::string::npos) << l;
}

TEST(FileDatabase, EngineRootSitsBetweenDataPathAndDataFolder) {
    Tree t;
    t.add("uw1module/one.dat");
    std::string engineOne = t.add("engine/one.dat");
    std::string dataTwo = t.add("data/two.dat");
    // Created after data/two.dat, yet it must lose: the order of the roots decides, not the age of
    // the files.
    t.add("engine/two.dat");
    globalConfig->enginePath = t.base + "engine/";
    FileDatabase* db = FileDatabase::instance();
    EXPECT_EQ(db->getFullName("one.dat"), engineOne);
    EXPECT_EQ(db->getFullName("two.dat"), dataTwo);
}

TEST(FileDatabase, CvsFoldersAreSkippedOnlyWhenSpelledCVS) {
    Tree t;
    // One CVS folder lies directly in the root and one deeper, as the skip has to hold at both
    // depths.
    t.add("uw1module/CVS/skipped.dat");
    t.add("uw1module/x/CVS/alsoskipped.dat");
    std::string lower = t.add("uw1module/cvs/kept.dat");
    std::string mixed = t.add("uw1module/Cvs/kept2.dat");
    t.mkdir("data");
    FileDatabase* db = FileDatabase::instance();
    EXPECT_FALSE(db->exists("skipped.dat"));
    EXPECT_FALSE(db->exists("alsoskipped.dat"));
    EXPECT_EQ(db->getFullName("kept.dat"), lower);
    EXPECT_EQ(db->getFullName("kept2.dat"), mixed);
}

TEST(FileDatabase, DataPathEqualToBasePathIsSkipped) {
    coretest::CapturedLog log;
    Tree t;
    t.add("beside.dat");
    t.add("data/in.dat");
    // Scanning the base path as a root would register beside.dat and reach data/ a second time.
    // The log shows that only the data folder is walked.
    globalConfig->dataPath = globalConfig->basePath;
    FileDatabase* db = FileDatabase::instance();
    EXPECT_FALSE(db->exists("beside.dat"));
    EXPECT_TRUE(db->exists("in.dat"));
    const std::vector<std::string> expected = {"Initializing file database",
                                               "getting files from path: '" + t.base + "data/'"};
    EXPECT_EQ(log.lines(), expected);
}

TEST(FileDatabase, EmptyDataPathIsSkipped) {
    coretest::CapturedLog log;
    Tree t;
    t.mkdir("data");
    globalConfig->dataPath = "";
    FileDatabase::instance();
    // The opening line and the one for data/. An empty path adds neither a scan line nor a
    // missing-directory warning.
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(FileDatabase, MissingRootWarnsAndTheOthersAreScanned) {
    coretest::CapturedLog log;
    Tree t;
    std::string f = t.add("data/ok.dat");
    EXPECT_EQ(FileDatabase::instance()->getFullName("ok.dat"), f);
    // The warning shows the path with a slash at its end, although the root is configured without
    // one.
    EXPECT_EQ(log.count("WARNING: Failed to find directory '" + t.base + "uw1module/'"), 1u);
}

TEST(FileDatabase, RelativeRootGivesRelativePaths) {
    Tree t;
    t.add("data/sub/Rel.Dat");
    // Declared after the Tree, so it is destroyed before the temporary directory is.
    coretest::ScopedCwd cwd(t.base);
    globalConfig->basePath = "";
    globalConfig->dataPath = "";
    // With an empty base path the root is simply data/, and the stored path stays relative with
    // its case intact. It is therefore usable only while the working directory is unchanged.
    EXPECT_EQ(FileDatabase::instance()->getFullName("rel.dat"), "data/sub/Rel.Dat");
}

TEST(FileDatabase, SymlinkedFoldersAreNotFollowed) {
    Tree t;
    t.add("data/real/a.dat");
    // The link points back at the folder that contains it, so following it would lead the walk
    // into the same tree again.
    ASSERT_EQ(symlink((t.base + "data").c_str(), (t.base + "data/loop").c_str()), 0);
    ASSERT_EQ(symlink((t.base + "data/real/a.dat").c_str(), (t.base + "data/linked.dat").c_str()), 0);
    FileDatabase* db = FileDatabase::instance();
    EXPECT_EQ(db->getFullName("a.dat"), t.base + "data/real/a.dat");
    // A link to a file, unlike one to a folder, is registered, under the link's own path rather
    // than its target's.
    EXPECT_EQ(db->getFullName("linked.dat"), t.base + "data/linked.dat");
    // Just a.dat and linked.dat: the folder link is not registered as a file either.
    EXPECT_EQ(db->table->count, 2);
}

TEST(FileDatabase, LookupsIgnoreCaseAndDirectories) {
    Tree t;
    std::string f = t.add("data/Textures/Wall01.TGA");
    FileDatabase* db = FileDatabase::instance();
    EXPECT_EQ(db->getFullName("wall01.tga"), f);
    // Both kinds of slash end the directory part, and that part is dropped without being checked,
    // so a path that does not exist still finds the file.
    EXPECT_EQ(db->getFullName("C:\\somewhere\\WALL01.tga"), f);
    EXPECT_EQ(db->getFullName("x/y/Wall01.TGA"), f);
    EXPECT_TRUE(db->exists("WALL01.TGA"));
    EXPECT_FALSE(db->exists("wall01"));
    EXPECT_EQ(db->getFullName("textures"), ""); // folders are never entries
    EXPECT_EQ(db->getFullName("nothere.tga"), "");
}

TEST(FileDatabase, EmptyNameIsEmptyWithoutALookup) {
    Tree t;
    t.mkdir("data");
    FileDatabase* db = FileDatabase::instance();
    // The table's own lookup counter reveals whether the empty name was turned away before
    // reaching it.
    u32 before = db->table->lookups;
    EXPECT_EQ(db->getFullName(""), "");
    EXPECT_EQ(db->table->lookups, before);
}

TEST(FileDatabase, ModificationTime) {
    Tree t;
    std::string f = t.add("data/stamp.dat");
    // utimensat takes the access time first and the modification time second. They differ here, so
    // returning the wrong one would fail the check.
    struct timespec times[2] = {{1000000000, 0}, {1500000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, f.c_str(), times, 0), 0);
    FileDatabase* db = FileDatabase::instance();
    EXPECT_EQ(db->getModificationTime("STAMP.DAT"), (time_t)1500000000);
    // Zero stands for an unknown name, so callers cannot tell it from a file stamped at the epoch.
    EXPECT_EQ(db->getModificationTime("unregistered.dat"), 0);
}

TEST(FileDatabase, AddFileLogsAndKeepsAnExistingPath) {
    Tree t;
    std::string old = t.add("data/cache.dds");
    FileDatabase* db = FileDatabase::instance();
    coretest::CapturedLog log;
    // The line is logged with the path passed in even though the name is taken and the old path
    // stays. Neither path is created here, so registering does not require the file to exist.
    db->addFile("/tmp/elsewhere/Cache.DDS");
    db->addFile("compressed/New.dds");
    EXPECT_EQ(db->getFullName("cache.dds"), old);
    EXPECT_EQ(db->getFullName("new.dds"), "compressed/New.dds");
    const std::vector<std::string> expected = {
        "lookup name: cache.dds  -  full name: /tmp/elsewhere/Cache.DDS",
        "lookup name: new.dds  -  full name: compressed/New.dds",
    };
    EXPECT_EQ(log.lines(), expected);
}

TEST(FileDatabase, FilesWithExtensionInTableOrder) {
    Tree t;
    std::string a = t.add("data/X.TGA");
    std::string b = t.add("data/sub/y.tga");
    // Near misses: here tga is not the last extension, and the file named just tga has no dot
    // before it.
    t.add("data/x.tga.bak");
    t.add("data/z.bmp");
    t.add("data/tga");
    FileDatabase* db = FileDatabase::instance();
    Array<std::string> out;
    // Put in beforehand to show that results are appended and the array is not cleared.
    out.add("kept");
    db->getFilesWithExtension("tga", out);
    // The table's order: bucket upwards.
    std::vector<std::string> expected = {"kept"};
    // Expected paths are gathered by walking the table itself, so the test does not rely on which
    // bucket a name falls into.
    for (auto it = db->table->iterate(); it.isValid(); it.next())
        if (it.value() == a || it.value() == b)
            expected.push_back(it.value());
    ASSERT_EQ(out.count, 3);
    for (int i = 0; i < out.count; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    Array<std::string> none;
    // Even X.TGA is not found this way, though "tga" finds it: the extension must be passed in
    // lower case.
    db->getFilesWithExtension("TGA", none); // the extension is compared exactly
    EXPECT_EQ(none.count, 0);
}

TEST(FileDatabase, FilesCreatedAfterTheScanAreNotSeen) {
    Tree t;
    t.mkdir("data");
    FileDatabase* db = FileDatabase::instance();
    // exists() answers from the table built by the scan and does not look at the disk again.
    t.add("data/late.dat");
    EXPECT_FALSE(db->exists("late.dat"));
}

TEST(FileDatabase, ManyFilesRehashTheTable) {
    Tree t;
    for (int i = 0; i < 700; ++i)
        t.add("data/d" + std::to_string(i % 7) + "/file" + std::to_string(i) + ".dat");
    FileDatabase* db = FileDatabase::instance();
    EXPECT_EQ(db->table->count, 700);
    // The table starts with 101 buckets, so 909 shows that it grew while the 700 names were added.
    EXPECT_EQ(db->table->bucketCount, 909u);
    // Checks that entries are still found after the growth. 699 % 7 is 6, hence folder d6.
    EXPECT_EQ(db->getFullName("FILE699.DAT"), t.base + "data/d6/file699.dat");
}

} // namespace
