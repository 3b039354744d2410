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
    unsigned entriesLeft = MAX_ENTRIES;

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
