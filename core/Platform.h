// Platform services of the core: the seconds clock, the message box for fatal
// errors, the program's directory, and the directory and file-time helpers the
// file database and the texture cache need.
#pragma once

#include <ctime>
#include <string>

#include "core/Types.h"

template <typename T> class Array;

// The platform's high-resolution counter and its ticks per second.
i64 getPerformanceCounter();
i64 getPerformanceFrequency();

// The system's one clock: the performance counter over its frequency, in
// seconds. The game's float clock (Config::time) counts from the program's
// start instead, so that it keeps its precision.
double getTimeSeconds();

void memzero(void* p, u32 n);

// A modal OK box owned by the foreground window; the answer is not used.
void messageBox(const char* caption, const char* text);

// The directory part of the program path at the start of a command line, with
// its trailing separator ('/' or '\'), as a new[] string owned by the caller.
// A quoted path ends at the closing quote, an unquoted one at the first space;
// without any separator the result is "" (the current directory). Null for a
// null command line.
char* parseExecutableDirectory(const char* commandLine);

// parseExecutableDirectory of the process's command line; Config::basePath.
std::string getApplicationDirectory();

// True only when the directory was created (false also when it exists).
bool createDirectory(const std::string& path);

// Last modification time in seconds since 1970-01-01 UTC; 0 when unknown.
time_t getFileTime(const std::string& path);

// Appends the names (no path) of the entries of one directory, sorted by name:
// subdirectories to dirs, everything else to files. "." and ".." are left out,
// and symbolically linked directories are not listed at all (never followed).
// A missing directory logs "WARNING: Failed to find directory '%s'".
void getDirectoryContents(const std::string& dir, Array<std::string>& dirs, Array<std::string>& files);
