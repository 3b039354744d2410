// The one text log of the program. Every subsystem reports through logLine;
// the log adds no prefix, time stamp or severity of its own, and its lines end
// in CR LF whatever the platform.
#pragma once

#include <cstdio>

#include "core/Compiler.h"

class Log {
  public:
    // A null name stands for "log.txt". Opens (truncating) and writes the first
    // line; when the file cannot be opened the log stays disabled and ignores
    // every write. There is no close: the file is unbuffered and stays open to
    // the end of the process.
    explicit Log(const char* fileName);
    // The program never deletes its log; a log that is deleted closes its file.
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // printf-style; a message holds at most 1023 characters, longer ones are cut.
    void write(const char* format, ...) ZOLT_PRINTF_FORMAT(2, 3);
    void writeLine(const char* format, ...) ZOLT_PRINTF_FORMAT(2, 3);

    FILE* file = nullptr;     // null when opening failed
    char* fileName = nullptr; // owned copy of the name given
    bool enabled = false;     // true only when the file was opened
};

// The most characters a message keeps; the rest of a longer one is cut. A
// caller that logs a text of any length can hand it with this as its
// precision ("%.*s"), so that formatting stops where the line does.
constexpr int LOG_MESSAGE_CHARS = 1023;

// Null until start-up creates the one log ("zolt_log.txt"); messages before
// that are dropped.
extern Log* globalLog;

// True when a line written now would reach a file: for callers that put a
// line together themselves before handing it on.
inline bool logWrites() {
    return globalLog && globalLog->enabled;
}

// The program-wide logging calls. Each formats once into its own bounded
// buffer and hands the text on verbatim, so '%' in arguments is never
// interpreted twice. Not reentrant (one thread).
void logLine(const char* format, ...) ZOLT_PRINTF_FORMAT(1, 2);
void logNoNewline(const char* format, ...) ZOLT_PRINTF_FORMAT(1, 2);
