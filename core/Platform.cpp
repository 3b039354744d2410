/*
 * Wraps Windows clock, message box, command line and file system calls in plain functions.
 * parseExecutableDirectory does pure text work; getApplicationDirectory feeds it the process's
 * command line and frees the result. getDirectoryContents switches the process-wide current
 * directory while it lists and then puts the saved one back, so nothing else should rely on
 * relative paths while it runs.
 */
#include "core/Platform.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/Array.h"
#include "core/Log.h"
#include "windows.h"

i64 getPerformanceCounter() {
    LARGE_INTEGER v;
    QueryPerformanceCounter(&v);
    return v.QuadPart;
}

i64 getPerformanceFrequency() {
    LARGE_INTEGER v;
    QueryPerformanceFrequency(&v);
    return v.QuadPart;
}

double getTimeSeconds() {
    // Both are converted before dividing so that the fraction survives: 15000000 ticks at 10000000
    // per second give 1.5.
    return (double)getPerformanceCounter() / (double)getPerformanceFrequency();
}

void memzero(void* p, u32 n) {
    // With a zero count p is not touched, so it may then be null.
    if (n)
        std::memset(p, 0, n);
}

void messageBox(const char* caption, const char* text) {
    MessageBoxA(GetForegroundWindow(), text, caption, MB_OK);
}

char* parseExecutableDirectory(const char* commandLine) {
    if (!commandLine)
        return nullptr;
    size_t length = std::strlen(commandLine);
    size_t start = 0;
    size_t end = length;
    if (length > 0 && commandLine[0] == '"') {
        start = 1;
        const char* close = std::strchr(commandLine + 1, '"');
        end = close ? (size_t)(close - commandLine) : length;
    } else {
        const char* space = std::strchr(commandLine, ' ');
        if (space)
            end = (size_t)(space - commandLine);
    }
    // The last separator of the program path; none: the current directory.
    size_t cut = end;
    // Walks back from the end of the program path to just after its last separator:
    // "C:\Games\a.exe" -w keeps C:\Games\, while game.exe -w gets back to start and gives an empty
    // string.
    while (cut > start && commandLine[cut - 1] != '\\' && commandLine[cut - 1] != '/')
        --cut;
    size_t n = cut - start;
    char* result = new char[n + 1];
    std::memcpy(result, commandLine + start, n);
    result[n] = '\0';
    return result;
}

std::string getApplicationDirectory() {
    char* dir = parseExecutableDirectory(GetCommandLineA());
    std::string result = dir ? dir : "";
    delete[] dir;
    return result;
}

bool createDirectory(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
}

time_t getFileTime(const std::string& path) {
    // With an error_code, a missing file is reported here instead of thrown as an exception.
    std::error_code ec;
    auto stamp = std::filesystem::last_write_time(path, ec);
    if (ec)
        return 0;
    // The file clock may count from another epoch, so the stamp becomes system time before its
    // seconds are taken.
    auto sys = std::chrono::file_clock::to_sys(stamp);
    return (time_t)std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

void getDirectoryContents(const std::string& dir, Array<std::string>& dirs, Array<std::string>& files) {
    std::string path = dir;
    if (path.empty() || (path.back() != '/' && path.back() != '\\'))
        path += '/';

    // Save the current directory, however long it is.
    std::vector<char> saved(255);
    DWORD needed = GetCurrentDirectoryA((DWORD)saved.size(), saved.data());
    // When the buffer is too small the call returns the size it needs, terminator included; on
    // success it returns the length without the terminator. A result below the buffer size
    // therefore means the path fit.
    if (needed >= saved.size()) {
        saved.resize(needed);
        needed = GetCurrentDirectoryA((DWORD)saved.size(), saved.data());
    }
    bool haveSaved = needed > 0 && needed < saved.size();

    if (!SetCurrentDirectoryA(path.c_str())) {
        logLine("WARNING: Failed to find directory '%s'", path.c_str());
        if (haveSaved)
            SetCurrentDirectoryA(saved.data());
        return;
    }

    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("*.*", &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const char* name = data.cFileName;
            // In a do-while, continue goes on to the FindNextFileA condition, so skipped entries
            // still advance the search.
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            bool isDirectory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            bool isLink = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
            if (isDirectory && isLink)
                continue; // never followed: no loops
            if (isDirectory)
                dirs.add(name);
            else
                files.add(name);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }

    if (haveSaved)
        SetCurrentDirectoryA(saved.data());
}
