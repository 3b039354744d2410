// Maps the lower-case bare name of every file under the data roots to its
// full path, so data files can be named without their directory. Built on the
// first call of instance(); never rebuilt, never destroyed.
#pragma once

#include <ctime>
#include <string>

template <typename T> class Array;
template <typename K, typename V> class HashTable;

class FileDatabase {
  public:
    // Creates and builds the database on the first call (roots from
    // globalConfig: dataPath unless empty or equal to basePath, enginePath
    // unless empty, basePath + "data/").
    static FileDatabase* instance();

    // The registered full path for the key of name (only its last path
    // component counts, case ignored); "" for an empty or unknown name.
    std::string getFullName(const std::string& name);
    bool exists(const std::string& name);
    // getFileTime of the registered path; 0 when not registered.
    time_t getModificationTime(const std::string& name);
    // Registers a file created after the scan; an existing key keeps its path.
    void addFile(const std::string& fullPath);
    // Appends the full path of every entry whose getExtension equals extension.
    void getFilesWithExtension(const std::string& extension, Array<std::string>& out);

    // Key of a name: toLower(getFileName(name)).
    static std::string keyOf(const std::string& name);

    HashTable<std::string, std::string>* table; // owned, 101 buckets at first

    // The files and folders the build reads at most under all its roots
    // together: a module holds a few hundred, and a data path that names a
    // whole disk ends here within seconds.
    static constexpr unsigned MAX_ENTRIES = 100000;
    // Of those, the share of the program's own data folder (the last root),
    // which the roots before it cannot take: a data path that names a whole
    // disk still leaves the program its own files. What the roots before it
    // leave unused goes to it as well.
    static constexpr unsigned PROGRAM_DATA_ENTRIES = 10000;
    // The walk in progress: what it may still read, how many the roots walked
    // so far hold together once it is spent (its warning gives the number),
    // whether it is the walk of the program's data folder, and whether its
    // warning was written. A walk outside a build is the last one's.
    unsigned entriesLeft = MAX_ENTRIES;
    unsigned entriesUpToHere = MAX_ENTRIES;
    bool walkingProgramData = true;
    bool entriesRefused = false;

    // The lines of namesakes in the first root, written as they are met until
    // they come to this many bytes; one line then says so and the rest are
    // not written, so that they never spend the log's allowance.
    static constexpr unsigned NAMESAKE_LINE_BYTES = 1u << 20;
    unsigned namesakeBytes = 0;
    bool namesakesStopped = false;
    // Namesakes met once stopped; the end of the scan gives their number.
    unsigned namesakesNotWritten = 0;

    // Scans the roots in order (the program's data folder last) within most
    // entries, of which the last root's share is programDataShare; the build
    // scans its roots with MAX_ENTRIES and PROGRAM_DATA_ENTRIES.
    void scanRoots(const Array<std::string>& roots, unsigned most, unsigned programDataShare);
    // Gives the walk that starts an allowance of its own (see entriesLeft).
    void startWalk(unsigned allowance, unsigned upToHere, bool programData);
    // Takes one entry of the walk's allowance; false past it (the first
    // refusal says so).
    bool takeEntry();
    // Writes the line of a namesake, within NAMESAKE_LINE_BYTES.
    void reportNamesake(const std::string& full, const std::string& registered);

  private:
    FileDatabase();
    FileDatabase(const FileDatabase&) = delete;
    FileDatabase& operator=(const FileDatabase&) = delete;
    void build();
};

// Registers every file under path (files of a directory before its
// subdirectories; folders named exactly "CVS" skipped). override false: the
// first file of a name wins and each later namesake is logged; true: the last
// one wins silently.
void addDirectoryToDatabase(const std::string& path, FileDatabase* database, bool override);
