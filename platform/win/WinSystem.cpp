// System services of the Windows face over POSIX: command line, current
// directory, directory enumeration, directory creation, renaming files and
// the clocks.
#include "windows.h"
#include "zolt_platform/win_testing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Gives an empty string when the link cannot be read.
std::string readExecutablePath() {
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return std::string();
        // readlink cuts silently and adds no terminator, so a result that fills the buffer may be
        // incomplete. 4096 bytes read into 4096 means another try with 8192.
        if ((size_t)n < buf.size())
            return std::string(buf.data(), (size_t)n);
        buf.resize(buf.size() * 2);
    }
}

// argv[1..] of the process, from the kernel's copy of the arguments.
std::vector<std::string> readArguments() {
    std::vector<std::string> args;
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t pos = 0;
    bool first = true;
    while (pos < all.size()) {
        size_t end = all.find('\0', pos);
        // A last argument without its terminator is still taken, up to the end of the data.
        if (end == std::string::npos)
            end = all.size();
        // The program's own name is dropped, since buildCommandLine puts the resolved path there.
        // Empty arguments survive: the bytes "a", 0, 0, "b", 0 give an empty string and "b".
        if (!first)
            args.push_back(all.substr(pos, end - pos));
        first = false;
        pos = end + 1;
    }
    return args;
}

void appendQuotedIfSpace(std::string& out, const std::string& part) {
    // An empty part needs the quotes too, or it would vanish between two spaces.
    if (part.find(' ') != std::string::npos || part.empty()) {
        out += '"';
        out += part;
        out += '"';
    } else {
        out += part;
    }
}

std::string buildCommandLine() {
    std::string line;
    appendQuotedIfSpace(line, readExecutablePath());
    for (const std::string& arg : readArguments()) {
        line += ' ';
        appendQuotedIfSpace(line, arg);
    }
    return line;
}

// '*' any run, '?' any one character; "*.*" matches every name, as on the platform.
bool matchPattern(const char* pattern, const char* name) {
    if (std::strcmp(pattern, "*.*") == 0)
        return true;
    // Only the latest star is remembered. On a mismatch it swallows one more character and
    // matching resumes just after it. With "*.sv" against "a.b.sv", the first dot matches, 's'
    // fails against 'b', and the star grows until it covers "a.b". Going back to an earlier star
    // is never needed, because the latest one can absorb whatever that one could.
    const char* starP = nullptr;
    const char* starN = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starP = pattern++;
            starN = name;
        } else if (*pattern == '?' || *pattern == *name) {
            ++pattern;
            ++name;
        } else if (starP) {
            pattern = starP + 1;
            name = ++starN;
        } else {
            return false;
        }
    }
    // Stars left over match the empty run, so "ab*" accepts "ab".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

FILETIME toFileTime(time_t t) {
    // 100-nanosecond intervals since 1601-01-01.
    const uint64_t EPOCH_DIFFERENCE = 11644473600ull;
    // The signed step keeps times before 1970 right: -1 becomes 11644473599 seconds after the
    // addition. Time 0 gives 116444736000000000.
    uint64_t v = ((uint64_t)(int64_t)t + EPOCH_DIFFERENCE) * 10000000ull;
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)(v & 0xffffffffu);
    ft.dwHighDateTime = (DWORD)(v >> 32);
    return ft;
}

struct FindEntry {
    std::string name;
    DWORD attributes;
    uint64_t size;
    time_t modified;
    time_t accessed;
    time_t changed;
};

// What a find handle points to. The listing is complete before the first result is returned, so
// later changes in the directory do not disturb a running enumeration. `next` is the index of the
// entry to hand out next.
struct FindState {
    std::vector<FindEntry> entries;
    size_t next = 0;
};

void fillFindData(const FindEntry& e, LPWIN32_FIND_DATAA data) {
    std::memset(data, 0, sizeof(*data));
    data->dwFileAttributes = e.attributes;
    data->ftCreationTime = toFileTime(e.changed);
    data->ftLastAccessTime = toFileTime(e.accessed);
    data->ftLastWriteTime = toFileTime(e.modified);
    // The size is split into two 32-bit halves: 5368709120 bytes give 1 high and 1073741824 low.
    data->nFileSizeHigh = (DWORD)(e.size >> 32);
    data->nFileSizeLow = (DWORD)(e.size & 0xffffffffu);
    // Longer names are cut, leaving room for the terminator.
    size_t n = std::min(e.name.size(), (size_t)MAX_PATH - 1);
    std::memcpy(data->cFileName, e.name.data(), n);
    data->cFileName[n] = '\0';
}

FindEntry describe(const std::string& dir, const std::string& name) {
    FindEntry e{name, 0, 0, 0, 0, 0};
    std::string full = dir + "/" + name;
    struct stat ls;
    // An entry that cannot be examined, for instance one removed since it was read, is still
    // listed, with zero size and times.
    if (lstat(full.c_str(), &ls) != 0) {
        e.attributes = FILE_ATTRIBUTE_NORMAL;
        return e;
    }
    struct stat st = ls;
    // A link carries the reparse attribute along with the kind, size and times of its target, so a
    // link to a directory also counts as a directory.
    if (S_ISLNK(ls.st_mode)) {
        e.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
        if (stat(full.c_str(), &st) != 0)
            st = ls; // a dangling link: the link itself
    }
    if (S_ISDIR(st.st_mode)) {
        e.attributes |= FILE_ATTRIBUTE_DIRECTORY;
    } else {
        e.size = (uint64_t)st.st_size;
        // NORMAL is only valid alone, so a link to a plain file does not get it.
        if (e.attributes == 0)
            e.attributes = FILE_ATTRIBUTE_NORMAL;
    }
    e.modified = st.st_mtime;
    e.accessed = st.st_atime;
    e.changed = st.st_ctime;
    return e;
}

// readdir promises no order, so this one makes the results repeatable: the two dot entries first,
// then byte order, in which "B" comes before "a".
bool byName(const FindEntry& a, const FindEntry& b) {
    bool aDot = a.name == "." || a.name == "..";
    bool bDot = b.name == "." || b.name == "..";
    if (aDot != bDot)
        return aDot;
    return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
}

} // namespace

LPCSTR WINAPI GetCommandLineA(void) {
    // Built once, so the returned pointer stays the same and valid for later callers.
    static const std::string line = buildCommandLine();
    return line.c_str();
}

DWORD WINAPI GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE)
            return 0;
        buf.resize(buf.size() * 2);
    }
    size_t len = std::strlen(buf.data());
    // The two results count differently: success gives the length without the terminator, a
    // missing or short buffer the size needed with it. For "/tmp" a buffer of 4 returns 5 and
    // stays untouched, while a buffer of 5 returns 4.
    if (!lpBuffer || nBufferLength < len + 1)
        return (DWORD)(len + 1);
    std::memcpy(lpBuffer, buf.data(), len + 1);
    return (DWORD)len;
}

BOOL WINAPI SetCurrentDirectoryA(LPCSTR lpPathName) {
    if (!lpPathName || !*lpPathName)
        return FALSE;
    return chdir(lpPathName) == 0 ? TRUE : FALSE;
}

HANDLE WINAPI FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFileName || !lpFindFileData)
        return INVALID_HANDLE_VALUE;
    std::string path = lpFileName;
    std::string dir = ".";
    std::string pattern = path;
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos) {
        dir = slash == 0 ? "/" : path.substr(0, slash);
        pattern = path.substr(slash + 1);
    }
    if (pattern.empty())
        return INVALID_HANDLE_VALUE;

    DIR* d = opendir(dir.c_str());
    if (!d)
        return INVALID_HANDLE_VALUE;
    FindState* state = new FindState;
    while (struct dirent* ent = readdir(d)) {
        if (matchPattern(pattern.c_str(), ent->d_name))
            state->entries.push_back(describe(dir, ent->d_name));
    }
    closedir(d);
    // No match is a failure and not an empty listing, so a valid handle has at least the entry
    // filled in here.
    if (state->entries.empty()) {
        delete state;
        return INVALID_HANDLE_VALUE;
    }
    std::sort(state->entries.begin(), state->entries.end(), byName);
    fillFindData(state->entries[0], lpFindFileData);
    state->next = 1;
    // The handle is the state itself, owned by the caller until FindClose. It must not be used
    // after that.
    return (HANDLE)state;
}

BOOL WINAPI FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE || !lpFindFileData)
        return FALSE;
    FindState* state = (FindState*)hFindFile;
    // At the end the index stays put, so further calls keep failing until the handle is closed.
    if (state->next >= state->entries.size())
        return FALSE;
    fillFindData(state->entries[state->next++], lpFindFileData);
    return TRUE;
}

BOOL WINAPI FindClose(HANDLE hFindFile) {
    if (!hFindFile || hFindFile == INVALID_HANDLE_VALUE)
        return FALSE;
    delete (FindState*)hFindFile;
    return TRUE;
}

BOOL WINAPI CreateDirectoryA(LPCSTR lpPathName, LPSECURITY_ATTRIBUTES) {
    if (!lpPathName || !*lpPathName)
        return FALSE;
    return mkdir(lpPathName, 0777) == 0 ? TRUE : FALSE;
}

BOOL WINAPI MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    if (!lpExistingFileName || !*lpExistingFileName || !lpNewFileName || !*lpNewFileName)
        return FALSE;
    struct stat target;
    if (dwFlags & MOVEFILE_REPLACE_EXISTING) {
        // rename itself would let a directory replace an empty one, so a directory as target is
        // refused beforehand.
        if (stat(lpNewFileName, &target) == 0 && S_ISDIR(target.st_mode))
            return FALSE;
        return rename(lpExistingFileName, lpNewFileName) == 0 ? TRUE : FALSE;
    }
    // The refusal is atomic where the file system offers it, so a target made
    // in between is not overwritten; elsewhere a look before the rename.
    if (renameat2(AT_FDCWD, lpExistingFileName, AT_FDCWD, lpNewFileName, RENAME_NOREPLACE) == 0)
        return TRUE;
    // Only these two codes say that the flag is not supported, by the file system or by the
    // kernel. Others, such as EEXIST for a target already there, are the final answer.
    if (errno != EINVAL && errno != ENOSYS)
        return FALSE;
    // lstat and not stat, so a dangling link also counts as an existing target.
    if (lstat(lpNewFileName, &target) == 0)
        return FALSE;
    return rename(lpExistingFileName, lpNewFileName) == 0 ? TRUE : FALSE;
}

namespace {

// The regions VirtualAlloc gave, with their sizes, for VirtualFree.
std::mutex& regionLock() {
    // Neither the lock nor the map is ever destroyed, so memory can still be released by static
    // destructors at exit.
    static std::mutex* lock = new std::mutex();
    return *lock;
}

// To be used only with regionLock held.
std::unordered_map<void*, size_t>& regions() {
    static std::unordered_map<void*, size_t>* map = new std::unordered_map<void*, size_t>();
    return *map;
}

} // namespace

// Serves a single form of the call: reserve and commit together, readable and writable, at an
// address the kernel picks. Anything else gets null. The memory starts zeroed.
LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect) {
    if (lpAddress || dwSize == 0 || flAllocationType != (MEM_RESERVE | MEM_COMMIT) ||
        flProtect != PAGE_READWRITE)
        return nullptr;
    // Populated in one call: a region's pages are made in one pass through
    // the kernel instead of one fault each.
    void* p =
        mmap(nullptr, dwSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    std::lock_guard<std::mutex> hold(regionLock());
    // munmap needs the length, which VirtualFree's caller does not pass.
    regions()[p] = dwSize;
    return p;
}

BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType) {
    // A release covers the whole region, so the size must be 0.
    if (!lpAddress || dwSize != 0 || dwFreeType != MEM_RELEASE)
        return FALSE;
    std::lock_guard<std::mutex> hold(regionLock());
    auto it = regions().find(lpAddress);
    // An address inside a region, or one already released, is not a key of the map and is refused.
    if (it == regions().end())
        return FALSE;
    // Unmapping and erasing share one hold of the lock. Once unmapped, the address may be given to
    // another thread's VirtualAlloc, whose new record must not be the one erased.
    munmap(it->first, it->second);
    regions().erase(it);
    return TRUE;
}

namespace {

// What a test has done to the clocks. Running, they read the monotonic
// clock plus what the test moved them on by; frozen, they read only
// `frozenAt`, which nothing but the test moves, so a test's frame times are
// exactly what it advanced however busy the machine is.
std::atomic<int64_t> clockAdvance{0};
std::atomic<bool> clockFrozen{false};
std::atomic<uint64_t> frozenAt{0};

uint64_t runningNanoseconds() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint64_t)ts.tv_sec * 1000000000u + (uint64_t)ts.tv_nsec + (uint64_t)clockAdvance.load();
}

uint64_t monotonicNanoseconds() {
    return clockFrozen.load() ? frozenAt.load() : runningNanoseconds();
}

} // namespace

void zoltAdvanceClock(int64_t nanoseconds) {
    // The amount goes to whichever value the clocks are reading now.
    if (clockFrozen.load())
        frozenAt += (uint64_t)nanoseconds;
    else
        clockAdvance += nanoseconds;
}

void zoltFreezeClock() {
    // A second freeze must not move the time already held.
    if (clockFrozen.load())
        return;
    // At the next whole millisecond, so that no clock goes back and both
    // clocks tell the same time from the start: a test's whole milliseconds
    // are timeGetTime's.
    frozenAt = (runningNanoseconds() / 1000000u + 1u) * 1000000u;
    // Set last, so a thread that sees the clock frozen also finds the time to read. A running
    // clock at 5300000 ns freezes at 6000000, and one at exactly 5000000 does too.
    clockFrozen = true;
}

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
    if (!lpPerformanceCount)
        return FALSE;
    lpPerformanceCount->QuadPart = (LONGLONG)monotonicNanoseconds();
    return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
    if (!lpFrequency)
        return FALSE;
    // The counter is in nanoseconds, so this must stay at one billion a second to match it.
    lpFrequency->QuadPart = 1000000000LL;
    return TRUE;
}

DWORD WINAPI timeGetTime(void) {
    // The cast wraps to 0 after 2^32 milliseconds, about 49.7 days; unsigned differences stay
    // right across the wrap.
    return (DWORD)(monotonicNanoseconds() / 1000000u);
}
