#include "core/Log.h"

#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

Log* globalLog = nullptr;

namespace {

const size_t MESSAGE_BUFFER = 1024;

// The log's lines end in CR LF on every platform, as the platform's text mode
// writes them: each '\n' of the text goes out as CR LF.
void writeTranslated(FILE* file, const char* text, bool newline) {
    std::string out;
    out.reserve(std::strlen(text) + 2);
    for (const char* p = text; *p; ++p) {
        if (*p == '\n')
            out += '\r';
        out += *p;
    }
    if (newline)
        out += "\r\n";
    if (!out.empty())
        std::fwrite(out.data(), 1, out.size(), file);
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

void Log::write(const char* format, ...) {
    if (!enabled)
        return;
    char buffer[MESSAGE_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    writeTranslated(file, buffer, false);
}

void Log::writeLine(const char* format, ...) {
    if (!enabled)
        return;
    char buffer[MESSAGE_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    writeTranslated(file, buffer, true);
}

void logLine(const char* format, ...) {
    if (!globalLog)
        return;
    static char buffer[MESSAGE_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    globalLog->writeLine("%s", buffer);
}

void logNoNewline(const char* format, ...) {
    if (!globalLog)
        return;
    static char buffer[MESSAGE_BUFFER];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    globalLog->write("%s", buffer);
}
