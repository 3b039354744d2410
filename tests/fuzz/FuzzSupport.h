// What the fuzz targets share to keep each input cheap: scratch files for
// readers that take a file name, kept in memory, and a log that formats every
// line without a system call per line.
#pragma once

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/Compiler.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "tests/support/Untraced.h"

namespace fuzzsupport {

namespace detail {

// Never destroyed: the exit handler that removes the files runs after the
// statics made later than it are gone.
inline std::vector<std::string>& written() {
    static std::vector<std::string>* paths = new std::vector<std::string>();
    return *paths;
}

inline std::string& folder() {
    static std::string* dir = new std::string();
    return *dir;
}

inline void removeScratch() {
    for (const std::string& path : written())
        std::remove(path.c_str());
    if (!folder().empty())
        rmdir(folder().c_str());
}

} // namespace detail

// A folder of this process's own, made on the first call, in memory where the
// system has such a folder: rewriting a file on disk for every input costs
// more than the reader does, as the file system flushes a file that is cut
// short and written again. Removed with what was written into it at exit.
inline std::string scratchDir(const char* prefix) {
    std::string& dir = detail::folder();
    if (!dir.empty())
        return dir;
    for (const char* base : {"/dev/shm", "/tmp"}) {
        std::string name = std::string(base) + "/" + prefix + "_XXXXXX";
        if (mkdtemp(name.data())) {
            dir = name + "/";
            std::atexit(detail::removeScratch);
            return dir;
        }
    }
    std::abort();
}

// Writes the bytes as a new file of that path (the old one unlinked first).
inline void writeScratchFile(const std::string& path, const uint8_t* data, size_t size) {
    std::remove(path.c_str());
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (size && std::fwrite(data, 1, size, f) != size)
        std::abort();
    std::fclose(f);
    std::vector<std::string>& paths = detail::written();
    for (const std::string& p : paths)
        if (p == path)
            return;
    paths.push_back(path);
}

// A stream over the fuzzer's own bytes rather than over a copy of them: the
// copy of a large input costs more than a reader's look at its header, and
// the fuzzer's buffer is exactly as long as the input, so a read past its end
// is caught as it would be in a copy. The bytes are never written through it.
class InputStream : public InStream {
  public:
    InputStream(const uint8_t* data, size_t length) {
        buffer = const_cast<u8*>(data);
        size = static_cast<u32>(length);
    }
    ~InputStream() override { buffer = nullptr; }
};

// Bytes of the fuzzer's input that a reader has taken in and is not to read
// again (a header it copied, say) made unreadable for as long as this lives,
// in a build that checks memory: a read of them is caught as a read past
// their block would be. The fuzzer's buffer starts a block of its own, so the
// bytes from its start are whole units of the checker's marks.
class UnreadableInput {
  public:
    UnreadableInput(const uint8_t* data, size_t size) : begin(data), length(size) {
#if ZOLT_ADDRESS_CHECKS
        ASAN_POISON_MEMORY_REGION(begin, length);
#endif
    }
    ~UnreadableInput() {
#if ZOLT_ADDRESS_CHECKS
        ASAN_UNPOISON_MEMORY_REGION(begin, length);
#endif
    }
    UnreadableInput(const UnreadableInput&) = delete;
    UnreadableInput& operator=(const UnreadableInput&) = delete;

  private:
    const uint8_t* begin;
    size_t length;
};

// Memory an input frees stays with the process for the next one: without
// this the allocator hands the top of its heap (and blocks of a few hundred
// kilobytes, such as a picture) back to the system after every input, and
// the next input faults every page of it in again, zeroed.
inline void keepFreedMemory() {
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

// The program's log, formatting and translating every line as it does, into
// a buffered sink that keeps nothing.
inline void installDiscardingLog() {
    if (globalLog)
        return;
    Log* log = new Log("/dev/null");
    if (log->file) {
        std::fclose(log->file);
        log->file = std::fopen("/dev/null", "wb");
        if (log->file)
            std::setvbuf(log->file, nullptr, _IOFBF, 1 << 16);
        log->enabled = log->file != nullptr;
    }
    globalLog = log;
}

} // namespace fuzzsupport
