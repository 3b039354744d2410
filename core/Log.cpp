#include "core/Log.h"

#include <cstdarg>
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
ZOLT_NOINLINE void writeTranslated(FILE* file, const char* text, size_t length, bool newline) {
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
        std::fwrite(out, 1, used, file);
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

// Formats once into a bounded buffer (longer text is cut) and writes the text
// verbatim, so '%' in arguments is never interpreted twice.
void writeFormatted(Log* log, bool newline, const char* format, va_list args) {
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
    // Most lines hold no '\n': they go out as they are, their end added in
    // place, in one write.
    if (std::memchr(buffer, '\n', length)) {
        writeTranslated(log->file, buffer, length, newline);
        return;
    }
    if (newline) {
        buffer[length++] = '\r';
        buffer[length++] = '\n';
    }
    if (length > 0)
        std::fwrite(buffer, 1, length, log->file);
}

} // namespace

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

void logNoNewline(const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeFormatted(globalLog, false, format, args);
    va_end(args);
}
