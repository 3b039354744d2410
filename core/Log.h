// The one text log of the program. Every subsystem reports through logLine;
// the log adds no prefix, time stamp or severity of its own, and its lines end
// in CR LF whatever the platform.
#pragma once

#include <cstdio>
#include <string>

#include "core/Compiler.h"
#include "core/Types.h"

// What one run may write to the log: a real talk traces about 10 KB and a
// whole game's start a few hundred, so this holds thousands of talks. Past
// it one line says so and only ERROR lines go on, up to an allowance of
// their own; past that one more line says so and nothing more is written.
constexpr u64 LOG_ALLOWANCE_BYTES = 32ull << 20;
constexpr u64 LOG_ERROR_ALLOWANCE_BYTES = 1ull << 20;

// A meter that a caller puts in front of the log while it runs, so that every
// line written meanwhile, its own and its callees', is charged to it (a
// conversation's turn). Asked with every piece written: false for the piece
// that starts a line drops the whole line; a piece that continues a line it
// admitted is only charged. ERROR lines are not asked.
struct LogGate {
    bool (*admit)(void* user, size_t bytes, bool startsLine) = nullptr;
    void* user = nullptr;
};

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

    // The meter of the file: what it got, and what was dropped.
    u64 bytesWritten = 0;
    u64 linesDropped = 0;
    u64 allowance = LOG_ALLOWANCE_BYTES;
    u64 errorAllowance = LOG_ERROR_ALLOWANCE_BYTES;
    LogGate* gate = nullptr; // the caller's meter, while it runs

    // Decides a write of length bytes: a piece that starts a line decides for
    // the pieces that continue it. Writes the notices of a spent allowance.
    // endsLine: the write ends its line (a dropped one too).
    bool admit(const char* text, size_t length, bool endsLine);
    // Puts out text that was admitted and counts it.
    void put(const char* text, size_t length);

  private:
    bool atLineStart = true;
    bool droppingLine = false;
    bool allowanceSpent = false;
    bool errorAllowanceSpent = false;
    void notice(const char* text);
    // The notice of a spent allowance: format takes the bytes written.
    void noticeSpent(const char* format) ZOLT_PRINTF_FORMAT(2, 0);
    bool decide(const char* text, size_t length);
};

// The gate of the log for as long as it lives; the one before it comes back.
class LogGateScope {
  public:
    explicit LogGateScope(LogGate* gate);
    ~LogGateScope();
    LogGateScope(const LogGateScope&) = delete;
    LogGateScope& operator=(const LogGateScope&) = delete;

  private:
    LogGate* previous = nullptr;
};

// What the log writes while this lives, kept (a file's load, whose lines a
// later load that shares its decoded data writes again with replay). At most
// MOST_BYTES are kept, whole lines, so that a load that writes much does not
// make every later load write as much again.
class LogTranscript {
  public:
    static constexpr size_t MOST_BYTES = 64 * 1024;
    LogTranscript();
    ~LogTranscript();
    LogTranscript(const LogTranscript&) = delete;
    LogTranscript& operator=(const LogTranscript&) = delete;
    std::string text;
    bool full = false; // what came after MOST_BYTES was not kept

  private:
    LogTranscript* previous;
};

// Writes the lines of a transcript again, each through the log's meters.
void replayLog(const std::string& text);

// A source that may repeat a line without end (a reader's warning for every
// record, a trap's warning for every action): the first `shown` lines are
// written, the rest only counted, and flush writes one line with their count
// ("WARNING: <what> - %u more lines like the last not written") and starts
// again. Sane data writes no more than `shown` such lines, so its log stays
// as it was.
class LogRepeats {
  public:
    explicit LogRepeats(const char* what, u32 shown = 20) : what(what), shown(shown) {}
    // True when the line is to be written.
    bool admit();
    void flush();
    u32 written = 0;
    u32 counted = 0;

  private:
    const char* what;
    u32 shown;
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
// The line logLine("%s", line) writes, for a caller that put it together in
// a buffer of its own with room for two more characters after length (the
// line's end is added there): no formatting and no copy. As there, a line
// holds at most LOG_MESSAGE_CHARS characters and stops at the first NUL,
// which the caller has left out of length.
void logPreparedLine(char* line, size_t length);
