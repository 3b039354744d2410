#include "core/Log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

Log* globalLog = nullptr;

namespace {

const size_t MESSAGE_BUFFER = LOG_MESSAGE_CHARS + 1;

// The log's lines end in CR LF on every platform, as the platform's text mode
// writes them: each '\n' of the text goes out as CR LF. Most lines hold no
// '\n' of their own, so the text goes out in runs between them rather than
// a character at a time, gathered on the stack (a message is at most
// MESSAGE_BUFFER - 1 characters) and written in one piece.
// Out of line: its buffer is on the stack only for the lines that need it.
ZOLT_NOINLINE void writeTranslated(Log* log, const char* text, size_t length, bool newline) {
    char out[2 * MESSAGE_BUFFER + 2];
    size_t used = 0;
    const char* p = text;
    const char* end = text + length;
    while (const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) {
        std::memcpy(out + used, p, static_cast<size_t>(lf - p));
        used += static_cast<size_t>(lf - p);
        out[used++] = '\r';
        out[used++] = '\n';
        p = lf + 1;
    }
    std::memcpy(out + used, p, static_cast<size_t>(end - p));
    used += static_cast<size_t>(end - p);
    if (newline) {
        out[used++] = '\r';
        out[used++] = '\n';
    }
    if (used > 0)
        log->put(out, used);
}

} // namespace

Log::Log(const char* name) {
    if (!name)
        name = "log.txt";
    size_t len = std::strlen(name);
    fileName = new (std::nothrow) char[len + 1];
    if (!fileName)
        return;
    std::memcpy(fileName, name, len + 1);
    file = std::fopen(fileName, "wb");
    if (!file) {
        delete[] fileName;
        fileName = nullptr;
        return;
    }
    std::setvbuf(file, nullptr, _IONBF, 0);
    enabled = true;
    writeLine("--** Started logging **%s", std::string(37, '-').c_str());
}

Log::~Log() {
    if (file)
        std::fclose(file);
    delete[] fileName;
}

namespace {

// Writes a message of at most LOG_MESSAGE_CHARS characters held in buffer,
// which has room for two more after them (the line's CR LF).
ZOLT_UNSTEERED void writeMessage(Log* log, bool newline, char* buffer, size_t length) {
    const bool endsLine = newline || (length > 0 && buffer[length - 1] == '\n');
    if (!log->admit(buffer, newline ? length + 2 : length, endsLine))
        return;
    // Most lines hold no '\n': they go out as they are, their end added in
    // place, in one write.
    if (std::memchr(buffer, '\n', length)) {
        writeTranslated(log, buffer, length, newline);
        return;
    }
    if (newline) {
        buffer[length++] = '\r';
        buffer[length++] = '\n';
    }
    if (length > 0)
        log->put(buffer, length);
}

// Formats once into a bounded buffer (longer text is cut) and writes the text
// verbatim, so '%' in arguments is never interpreted twice.
ZOLT_UNSTEERED void writeFormatted(Log* log, bool newline, const char* format, va_list args) {
    if (!log || !log->enabled)
        return;
    // Room for the line's CR LF after the longest message.
    char buffer[MESSAGE_BUFFER + 2];
    size_t length;
    if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {
        // A text handed on as it is needs no formatting, only the cut.
        const char* text = va_arg(args, const char*);
        if (!text)
            text = "(null)";
        length = strnlen(text, MESSAGE_BUFFER - 1);
        std::memcpy(buffer, text, length);
    } else {
        std::vsnprintf(buffer, MESSAGE_BUFFER, format, args);
        length = std::strlen(buffer);
    }
    writeMessage(log, newline, buffer, length);
}

// Asked of every line: most start with another letter and are told by it.
ZOLT_UNSTEERED bool isErrorLine(const char* text, size_t length) {
    return length >= 5 && text[0] == 'E' &&
           (std::memcmp(text, "ERROR", 5) == 0 || std::memcmp(text, "Error", 5) == 0);
}

} // namespace

namespace {

LogTranscript* transcript = nullptr;

} // namespace

LogTranscript::LogTranscript() : previous(transcript) {
    transcript = this;
}

LogTranscript::~LogTranscript() {
    transcript = previous;
}

void replayLog(const std::string& text) {
    // Whole lines: a transcript that filled up may end inside one.
    size_t at = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", at)) {
        logLine("%.*s", static_cast<int>(end - at), text.c_str() + at);
        at = end + 2;
    }
}

ZOLT_UNSTEERED void Log::put(const char* text, size_t length) {
    if (transcript && !transcript->full) {
        if (transcript->text.size() + length <= LogTranscript::MOST_BYTES)
            transcript->text.append(text, length);
        else
            transcript->full = true;
    }
    std::fwrite(text, 1, length, file);
    bytesWritten += length;
    atLineStart = text[length - 1] == '\n';
}

void Log::notice(const char* text) {
    if (!atLineStart)
        put("\r\n", 2);
    put(text, std::strlen(text));
    put("\r\n", 2);
}

ZOLT_UNSTEERED bool Log::admit(const char* text, size_t length, bool endsLine) {
    const bool startsLine = atLineStart;
    const bool admitted = decide(text, length);
    if (!admitted) {
        linesDropped += startsLine;
        if (length > 0)
            atLineStart = endsLine;
    }
    return admitted;
}

ZOLT_UNSTEERED bool Log::decide(const char* text, size_t length) {
    if (errorAllowanceSpent) {
        return false;
    }
    if (!atLineStart) {
        // A piece that continues a line goes with its start, within the
        // allowance for errors.
        if (droppingLine)
            return false;
        if (gate && gate->admit)
            gate->admit(gate->user, length, false);
        if (bytesWritten + length <= allowance + errorAllowance)
            return true;
    } else {
        const bool error = isErrorLine(text, length);
        if (!error && gate && gate->admit && !gate->admit(gate->user, length, true)) {
            droppingLine = true;
            return false;
        }
        if (!allowanceSpent && bytesWritten + length > allowance) {
            allowanceSpent = true;
            noticeSpent("WARNING: Log - %llu bytes written, the log's allowance; from here on only ERROR "
                        "lines are written");
        }
        if (!allowanceSpent || (error && bytesWritten + length <= allowance + errorAllowance)) {
            droppingLine = false;
            return true;
        }
        if (!error) {
            droppingLine = true;
            return false;
        }
    }
    errorAllowanceSpent = true;
    droppingLine = true;
    noticeSpent("ERROR: Log - %llu bytes written, the allowance for errors too; the log stops here");
    return false;
}

// Apart from decide, which every line passes: its line buffer is on the
// stack only for the two notices.
ZOLT_NOINLINE void Log::noticeSpent(const char* format) {
    char line[160];
    std::snprintf(line, sizeof line, format, static_cast<unsigned long long>(bytesWritten));
    notice(line);
}

LogGateScope::LogGateScope(LogGate* gate) {
    if (!globalLog)
        return;
    previous = globalLog->gate;
    globalLog->gate = gate;
}

LogGateScope::~LogGateScope() {
    if (globalLog)
        globalLog->gate = previous;
}

bool LogRepeats::admit() {
    if (written < shown) {
        ++written;
        return true;
    }
    ++counted;
    return false;
}

void LogRepeats::flush() {
    if (counted > 0)
        logLine("WARNING: %s - %u more lines like the last not written", what, counted);
    written = counted = 0;
}

void Log::write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeFormatted(this, false, format, args);
    va_end(args);
}

void Log::writeLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeFormatted(this, true, format, args);
    va_end(args);
}

void logLine(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeFormatted(globalLog, true, format, args);
    va_end(args);
}

ZOLT_UNSTEERED void logPreparedLine(char* line, size_t length) {
    if (!globalLog || !globalLog->enabled)
        return;
    writeMessage(globalLog, true, line, length < LOG_MESSAGE_CHARS ? length : LOG_MESSAGE_CHARS);
}

void logNoNewline(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeFormatted(globalLog, false, format, args);
    va_end(args);
}
