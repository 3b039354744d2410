#include "core/FileDatabase.h"

#include "core/Array.h"
#include "core/Config.h"
#include "core/HashTable.h"
#include "core/Log.h"
#include "core/Platform.h"
#include "core/StringUtils.h"

namespace {

bool endsInSeparator(const std::string& s) {
    return !s.empty() && (s.back() == '/' || s.back() == '\\');
}

// Namesakes under the first root: a data path with many of them (a whole
// disk's) would write a line for each.
LogRepeats conflicts("FileDatabase");

// Takes one entry of the walk's allowance; false once it is spent (the first
// refusal says so).
bool takeEntry(FileDatabase* database) {
    if (database->entriesLeft == 0)
        return false;
    if (--database->entriesLeft == 0)
        logLine(
            "WARNING: FileDatabase - the data roots hold more than %u files and folders; the rest are not "
            "read",
            FileDatabase::MAX_ENTRIES);
    return true;
}

} // namespace

FileDatabase::FileDatabase() : table(new HashTable<std::string, std::string>(101)) {}

FileDatabase* FileDatabase::instance() {
    static FileDatabase* database = [] {
        FileDatabase* db = new FileDatabase();
        db->build();
        return db;
    }();
    return database;
}

std::string FileDatabase::keyOf(const std::string& name) {
    return toLower(getFileName(name));
}

void FileDatabase::build() {
    Array<std::string> roots;
    if (globalConfig) {
        const Config& c = *globalConfig;
        if (!c.dataPath.empty() && c.dataPath != c.basePath)
            roots.add(c.dataPath);
        if (!c.enginePath.empty())
            roots.add(c.enginePath);
        roots.add(c.basePath + "data/");
    }
    logLine("Initializing file database");
    for (int i = 0; i < roots.count; ++i) {
        logLine("getting files from path: '%s'", roots[i].c_str());
        addDirectoryToDatabase(roots[i], this, i > 0);
    }
    conflicts.flush();
}

std::string FileDatabase::getFullName(const std::string& name) {
    if (name.empty())
        return std::string();
    std::string full;
    if (!table->find(keyOf(name), full))
        return std::string();
    return full;
}

bool FileDatabase::exists(const std::string& name) {
    return table->contains(keyOf(name));
}

time_t FileDatabase::getModificationTime(const std::string& name) {
    std::string full;
    if (!table->find(keyOf(name), full))
        return 0;
    return getFileTime(full);
}

void FileDatabase::addFile(const std::string& fullPath) {
    std::string key = keyOf(fullPath);
    logLine("lookup name: %s  -  full name: %s", key.c_str(), fullPath.c_str());
    table->insert(key, fullPath);
}

void FileDatabase::getFilesWithExtension(const std::string& extension, Array<std::string>& out) {
    for (auto it = table->iterate(); it.isValid(); it.next()) {
        std::string full = it.value();
        if (getExtension(full) == extension)
            out.add(full);
    }
}

void addDirectoryToDatabase(const std::string& path, FileDatabase* database, bool override) {
    std::string dir = path;
    if (!endsInSeparator(dir))
        dir += '/';

    Array<std::string> subdirectories;
    Array<std::string> files;
    getDirectoryContents(dir, subdirectories, files);

    HashTable<std::string, std::string>& table = *database->table;
    for (int i = 0; i < files.count; ++i) {
        if (!takeEntry(database))
            return;
        std::string key = toLower(files[i]);
        std::string full = dir + files[i];
        if (table.insert(key, full))
            continue;
        if (override) {
            table.remove(key);
            table.insert(key, full);
        } else if (conflicts.admit()) {
            std::string registered;
            table.find(key, registered);
            logLine("WARNING: Found file '%s' which conflicts with file '%s'", full.c_str(),
                    registered.c_str());
        }
    }
    for (int i = 0; i < subdirectories.count; ++i) {
        if (subdirectories[i] == "CVS")
            continue;
        if (!takeEntry(database))
            return;
        addDirectoryToDatabase(dir + subdirectories[i], database, override);
    }
}
