/*
 * Maps a bare lower-case file name to one full path, so callers find a file without knowing its
 * folder. The first call to instance scans the configured roots, recursing through
 * addDirectoryToDatabase, and lookups then go to the resulting table. In the first root the
 * earliest path found for a name stays; in later roots a new one replaces it. Two budgets bound
 * the scan: takeEntry counts files and folders, reportNamesake counts logged bytes.
 */
#include "core/FileDatabase.h"

#include <algorithm>
#include <cstdio>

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

} // namespace

FileDatabase::FileDatabase() : table(new HashTable<std::string, std::string>(101)) {}

// The static local runs the build once, on the first call, so the paths in globalConfig must be
// loaded before it; a later change to them is not picked up.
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
    scanRoots(roots, MAX_ENTRIES, PROGRAM_DATA_ENTRIES);
}

// programDataShare must not exceed most, as the subtraction is unsigned. With most 100 and a share
// of 20, the earlier roots may take 80; if they take 50, the last root gets 30 + 20 = 50 and the
// total stays within 100.
void FileDatabase::scanRoots(const Array<std::string>& roots, unsigned most, unsigned programDataShare) {
    const unsigned beforeProgramData = most - programDataShare;
    namesakesNotWritten = 0;
    startWalk(beforeProgramData, beforeProgramData, false);
    for (int i = 0; i < roots.count; ++i) {
        // The program's data folder, always the last root, gets its share
        // and what the roots before it left.
        if (i == roots.count - 1)
            startWalk(entriesLeft + programDataShare, most, true);
        logLine("getting files from path: '%s'", roots[i].c_str());
        addDirectoryToDatabase(roots[i], this, i > 0);
    }
    if (namesakesNotWritten > 0)
        logLine("WARNING: FileDatabase - %u conflicting files were not written", namesakesNotWritten);
}

void FileDatabase::startWalk(unsigned allowance, unsigned upToHere, bool programData) {
    entriesLeft = allowance;
    entriesUpToHere = upToHere;
    walkingProgramData = programData;
    entriesRefused = false;
}

bool FileDatabase::takeEntry() {
    if (entriesLeft > 0) {
        --entriesLeft;
        return true;
    }
    // Keeps the warning to one per walk: folders still open in the recursion may ask again while
    // it unwinds.
    if (!entriesRefused) {
        entriesRefused = true;
        if (!walkingProgramData)
            logLine(
                "WARNING: FileDatabase - the data roots before the program's data folder hold more than %u "
                "files and folders; the rest of them are not read",
                entriesUpToHere);
        else
            logLine("WARNING: FileDatabase - the data roots hold more than %u files and folders; the rest "
                    "are not read",
                    entriesUpToHere);
    }
    return false;
}

void FileDatabase::reportNamesake(const std::string& full, const std::string& registered) {
    if (namesakesStopped) {
        ++namesakesNotWritten;
        return;
    }
    // The line as the log keeps it (cut at LOG_MESSAGE_CHARS), with room
    // for its CR LF, formatted once.
    char line[LOG_MESSAGE_CHARS + 3];
    const int formatted =
        std::snprintf(line, LOG_MESSAGE_CHARS + 1, "WARNING: Found file '%s' which conflicts with file '%s'",
                      full.c_str(), registered.c_str());
    // snprintf returns the length before cutting, or a negative value on failure, so it is clamped
    // to what the buffer holds.
    const size_t length =
        formatted < 0 ? 0 : std::min<size_t>(static_cast<size_t>(formatted), LOG_MESSAGE_CHARS);
    const unsigned bytes = static_cast<unsigned>(length) + 2u;
    // Compares with the bytes left, so no sum can wrap. The first line that does not fit stops all
    // later ones, even shorter ones.
    if (bytes > NAMESAKE_LINE_BYTES - namesakeBytes) {
        namesakesStopped = true;
        ++namesakesNotWritten;
        logLine("WARNING: FileDatabase - the lines of conflicting files come to %u bytes; the rest are not "
                "written",
                NAMESAKE_LINE_BYTES);
        return;
    }
    namesakeBytes += bytes;
    logPreparedLine(line, length);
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

// Ignores insert's result, so a name already in the table keeps its path. Takes nothing from the
// scan's entry budget.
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

// Registers a folder's own files before descending, so without override a file wins over a
// namesake in a subfolder, while with override the deeper one replaces it.
void addDirectoryToDatabase(const std::string& path, FileDatabase* database, bool override) {
    std::string dir = path;
    if (!endsInSeparator(dir))
        dir += '/';

    Array<std::string> subdirectories;
    Array<std::string> files;
    getDirectoryContents(dir, subdirectories, files);

    HashTable<std::string, std::string>& table = *database->table;
    for (int i = 0; i < files.count; ++i) {
        if (!database->takeEntry())
            return;
        std::string key = toLower(files[i]);
        std::string full = dir + files[i];
        if (table.insert(key, full))
            continue;
        if (override) {
            // insert refuses a key that is present, so the old path has to go first.
            table.remove(key);
            table.insert(key, full);
        } else {
            std::string registered;
            // Once reporting has stopped, reportNamesake only counts, so the lookup is spared.
            if (!database->namesakesStopped)
                table.find(key, registered);
            database->reportNamesake(full, registered);
        }
    }
    for (int i = 0; i < subdirectories.count; ++i) {
        if (subdirectories[i] == "CVS")
            continue;
        // The folder itself costs an entry, besides those for its contents.
        if (!database->takeEntry())
            return;
        addDirectoryToDatabase(dir + subdirectories[i], database, override);
    }
}
