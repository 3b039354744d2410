/*
 * Loads whole files into memory and hands out typed values from a cursor, and gathers output in a
 * growing buffer that reaches the disk when a file stream is destroyed. The typed reads run on a
 * SpanReader made from buffer, size and cursor, whose moved cursor is then copied back into the
 * stream. The writers call makeRoom before a byte primitive, because the primitives check no
 * bounds. Input files are found by FileStream::open, which tries the given path, the configured
 * base path and the file database in that order and keeps the path that opened.
 */
#include "core/Stream.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include <windows.h>

#include "core/ByteOrder.h"
#include "core/Config.h"
#include "core/FileDatabase.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "core/Vector3.h"

namespace {

// The largest file a stream takes in: sizes are u32 and every cursor sum must
// stay far from wrapping.
const long MAX_FILE_SIZE = 0x7fffffffL;

// A form feed or vertical tab is no separator here and becomes part of a symbol.
bool isWhitespace(u8 c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

// --- byte primitives -------------------------------------------------------

void putByteAt(u8* buffer, u32& cursor, u8 value) {
    buffer[cursor++] = value;
}

u8 getByteAt(const u8* buffer, u32& cursor) {
    return buffer[cursor++];
}

u16 getShortAt(const u8* buffer, u32& cursor) {
    const u16 v = loadLittleEndian<u16>(buffer + cursor);
    cursor += 2;
    return v;
}

void putIntAt(u8* buffer, u32& cursor, i32 value) {
    storeLittleEndian(buffer + cursor, value);
    cursor += 4;
}

i32 getIntAt(const u8* buffer, u32& cursor) {
    const i32 v = loadLittleEndian<i32>(buffer + cursor);
    cursor += 4;
    return v;
}

void putFloatAt(u8* buffer, u32& cursor, float value) {
    storeLittleEndian(buffer + cursor, value);
    cursor += 4;
}

float getFloatAt(const u8* buffer, u32& cursor) {
    const float v = loadLittleEndian<float>(buffer + cursor);
    cursor += 4;
    return v;
}

// Copies the characters alone, zero bytes inside the string included. A text meant for readString
// needs its own writeByte(0) after it.
void putBytesAt(u8* buffer, u32& cursor, const std::string& s) {
    for (char c : s)
        buffer[cursor++] = (u8)c;
}

// --- Stream ----------------------------------------------------------------

Stream::~Stream() {
    // The buffer is null after a failed load, which delete[] accepts. Derived destructors run
    // before this one, so FileOutStream can still write from the buffer in its own.
    delete[] buffer;
}
u32 Stream::getSize() {
    return size;
}
bool Stream::isValid() {
    return buffer != nullptr;
}
std::string Stream::getName() {
    return "No-file stream";
}
std::string Stream::getFullName() {
    return "No-file stream";
}

// --- InStream --------------------------------------------------------------

InStream::InStream(const void* data, u32 length) {
    // One byte is allocated even for length 0, so that isValid holds for an empty stream. The copy
    // is skipped then, as data may be null.
    buffer = new u8[length ? length : 1];
    if (length)
        std::memcpy(buffer, data, length);
    size = length;
}

u32 InStream::remaining() const {
    return reader().remaining();
}

bool InStream::isAtEnd() {
    return cursor >= size;
}

u8 InStream::readByte() {
    return readValue<u8>();
}

u16 InStream::readShort() {
    return readValue<u16>();
}

i32 InStream::readInt() {
    return readValue<i32>();
}

float InStream::readFloat() {
    return readValue<float>();
}

bool InStream::readBool() {
    return readValue<bool>();
}

// With only 8 bytes left, x and y are read and z becomes the sentinel -1.0.
Vector3 InStream::readVector3() {
    float xyz[3];
    readFloats(xyz, 3);
    return Vector3(xyz[0], xyz[1], xyz[2]);
}

// Null leaves the cursor in place, whether the bytes do not fit or the allocation fails. The test
// cursor > size must come first, because size - cursor would wrap: cursor 11 in a buffer of 10
// gives 4294967295, and no n would be refused.
u8* InStream::readBytes(u32 n) {
    // Checked before allocating: n comes from data.
    if (cursor > size || n > size - cursor)
        return nullptr;
    // A request for 0 bytes still gets an array, so null means failure and nothing else.
    u8* out = new (std::nothrow) u8[n ? n : 1];
    if (!out)
        return nullptr;
    if (n)
        std::memcpy(out, buffer + cursor, n);
    cursor += n;
    return out;
}

std::string InStream::readString() {
    std::string s;
    readString(s);
    return s;
}

void InStream::readString(std::string& out) {
    SpanReader in = reader();
    in.readString(out);
    cursor = in.cursor;
}

// Null can also mean that the allocation failed; remaining() tells the two cases apart.
u8* InStream::readRemaining() {
    u32 n = remaining();
    if (n == 0)
        return nullptr;
    u8* out = new (std::nothrow) u8[n];
    if (!out)
        return nullptr;
    std::memcpy(out, buffer + cursor, n);
    return out;
}

void InStream::readShorts(u16* out, u32 n) {
    readValues(out, n);
}

void InStream::readInts(i32* out, u32 n) {
    readValues(out, n);
}

void InStream::readFloats(float* out, u32 n) {
    readValues(out, n);
}

// Skips leading whitespace, then takes the run up to the next whitespace or the end. From "  abc
// 12" it returns "abc" and leaves the cursor at 5, on the blank, which the next call skips.
std::string InStream::getSymbol() {
    while (cursor < size && isWhitespace(buffer[cursor]))
        ++cursor;
    if (cursor >= size) {
        logLine("WARNING: InStream::getSymbol - reading past buffer. returning empty string");
        return std::string();
    }
    u32 start = cursor;
    while (cursor < size && !isWhitespace(buffer[cursor]))
        ++cursor;
    return std::string((const char*)buffer + start, cursor - start);
}

std::string InStream::getStringSymbol() {
    static const char* PAST =
        "WARNING: InStream::getStringSymbol - reading past buffer. returning empty string";
    while (cursor < size && isWhitespace(buffer[cursor]))
        ++cursor;
    if (cursor >= size) {
        logLine("%s", PAST);
        return std::string();
    }
    // The cursor stays on the unexpected character, so it can still be read another way, for
    // example by getSymbol.
    if (buffer[cursor] != '"') {
        logLine("WARNING: InStream::getStringSymbol - Expected start quote. returning empty string");
        return std::string();
    }
    ++cursor;
    if (cursor >= size) {
        logLine("%s", PAST);
        return std::string();
    }
    // The closing quote is searched with a separate index, so a missing one leaves the cursor just
    // behind the opening quote.
    u32 start = cursor;
    u32 end = start;
    while (end < size && buffer[end] != '"')
        ++end;
    if (end >= size) {
        logLine("WARNING: InStream::getStringSymbol - Expected end quote. returning empty string");
        return std::string();
    }
    // Steps over the closing quote: for "ab" in quotes at 0 the cursor ends at 4. An empty pair of
    // quotes gives an empty string without a warning.
    cursor = end + 1;
    return std::string((const char*)buffer + start, end - start);
}

// --- FileStream ------------------------------------------------------------

FileStream::FileStream(const std::string& p) : name(toLower(getFileName(p))), path(p) {}

// Changes path only on success, so after a failed lookup it still holds the path as given.
FILE* FileStream::tryOpen(const std::string& candidate, const char* mode, bool& nonRegular) {
    nonRegular = false;
    if (mode[0] == 'r') {
        // Only regular files are read: a directory or a device would give
        // impossible sizes, a pipe would block. Such a candidate counts as
        // one that does not open (as a directory never opens on the
        // platform), so the lookup goes on to the next one.
        std::error_code ec;
        // This form reports failure through ec instead of throwing. It follows symbolic links, so
        // a link to a regular file is accepted.
        auto status = std::filesystem::status(candidate, ec);
        if (ec || !std::filesystem::exists(status))
            return nullptr;
        if (!std::filesystem::is_regular_file(status)) {
            nonRegular = true;
            return nullptr;
        }
    }
    FILE* f = std::fopen(candidate.c_str(), mode);
    if (f)
        path = candidate;
    return f;
}

FILE* FileStream::open(const char* mode, bool search) {
    const std::string given = path;
    bool nonRegular = false;
    FILE* f = tryOpen(given, mode, nonRegular);
    // Only the path as given counts: an empty name, or one that happens to
    // match a folder beside the program, is simply not found there.
    notRegular = nonRegular;
    // FileOutStream passes search as false, so a failed open for writing does not fall back to
    // another folder.
    if (f || !search)
        return f;

    if (globalConfig) {
        // The two parts are simply joined, so basePath must end with its own separator: "C:/game/"
        // and "data/a.txt" give "C:/game/data/a.txt".
        f = tryOpen(globalConfig->basePath + given, mode, nonRegular);
        if (f)
            return f;
    }

    // The database is asked for the bare lower-case name, so for "Gfx/Tree.X" it looks up "tree.x"
    // and the folder given plays no part.
    std::string full = FileDatabase::instance()->getFullName(name);
    if (full.empty())
        return nullptr;
    f = tryOpen(full, mode, nonRegular);
    if (!f)
        logLine("WARNING: Opening file '%s' - found in database ('%s') but open failed anyway", name.c_str(),
                full.c_str());
    return f;
}

std::string resolveInputPath(const std::string& name) {
    FileStream probe(name);
    // Same mode and search flag as FileInStream, so both settle on the same candidate.
    FILE* f = probe.open("rb", true);
    if (!f)
        return std::string();
    std::fclose(f);
    return canonicalPath(probe.path);
}

std::string canonicalPath(const std::string& path) {
    std::error_code ec;
    std::filesystem::path canonical = std::filesystem::canonical(path, ec);
    if (ec)
        return path;
    // The generic form uses '/' throughout, so results can be compared as plain strings.
    return canonical.generic_string();
}

// --- FileInStream ----------------------------------------------------------

FileInStream::FileInStream(const std::string& p) : FileStream(p) {
    FILE* f = open("rb", true);
    if (!f) {
        // A file that is found nowhere leaves the stream invalid and logs nothing here; this line
        // is for a given path that exists but is no regular file.
        if (notRegular)
            logLine("ERROR: FileInStream couldn't read contents of file '%s' into buffer", p.c_str());
        return;
    }
    // Stays -1 when the seek fails, and ftell also gives -1 on failure, so one test further down
    // covers both.
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        length = std::ftell(f);
    // The buffer stays null, so an empty file makes an invalid stream, unlike an InStream built
    // over 0 bytes.
    if (length == 0) {
        logLine("ERROR: File '%s' seems to have length 0", p.c_str());
        std::fclose(f);
        return;
    }
    // The seek back belongs to the condition: without it fread would start at the end and get
    // nothing.
    bool ok = length > 0 && length <= MAX_FILE_SIZE && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        buffer = new (std::nothrow) u8[(size_t)length];
        ok = buffer && std::fread(buffer, 1, (size_t)length, f) == (size_t)length;
    }
    // A short read drops the whole buffer, so partial contents are never seen; size is still 0
    // here.
    if (!ok) {
        logLine("ERROR: FileInStream couldn't read contents of file '%s' into buffer", p.c_str());
        delete[] buffer;
        buffer = nullptr;
    } else {
        size = (u32)length;
    }
    std::fclose(f);
}

FileInStream::~FileInStream() = default;
u32 FileInStream::getSize() {
    return size;
}
bool FileInStream::isValid() {
    return buffer != nullptr;
}
std::string FileInStream::getName() {
    return name;
}
std::string FileInStream::getFullName() {
    return path;
}

// --- OutStream -------------------------------------------------------------

OutStream::OutStream() {
    buffer = new u8[512];
    size = 512;
}

OutStream::~OutStream() = default;
u32 OutStream::getSize() {
    return written;
}
bool OutStream::isValid() {
    return true;
}
std::string OutStream::getName() {
    return "No-file stream";
}
std::string OutStream::getFullName() {
    return "No-file stream";
}

// Ensures that n bytes fit at the cursor and counts them as written already. The caller must then
// store exactly n bytes, or getSize would include bytes nobody set.
void OutStream::makeRoom(u32 n) {
    // Tested as a subtraction because cursor + n could wrap. The throw comes before any change, so
    // the stream keeps its contents.
    if (n > UINT32_MAX - cursor)
        throw std::bad_alloc();
    u32 needed = cursor + n;
    if (needed > size) {
        u64 doubled = (u64)size * 2;
        // Doubles unless that is too small or exceeds 32 bits. From 512, a need of 600 gives 1024,
        // while a need of 3000 gives exactly 3000.
        u32 capacity = doubled >= needed && doubled <= UINT32_MAX ? (u32)doubled : needed;
        // Allocated before the old buffer is freed, so a throwing new leaves the stream intact.
        u8* fresh = new u8[capacity];
        if (written)
            std::memcpy(fresh, buffer, written);
        delete[] buffer;
        buffer = fresh;
        size = capacity;
    }
    // Grows only past the old end: with 100 bytes written and the cursor set back to 0, writeInt
    // overwrites 4 of them and written stays 100.
    if (needed > written)
        written = needed;
}

void OutStream::writeByte(u8 v) {
    makeRoom(1);
    putByteAt(buffer, cursor, v);
}

void OutStream::writeInt(i32 v) {
    makeRoom(4);
    putIntAt(buffer, cursor, v);
}

void OutStream::writeFloat(float v) {
    makeRoom(4);
    putFloatAt(buffer, cursor, v);
}

void OutStream::writeVector3(const Vector3& v) {
    writeFloat(v.x);
    writeFloat(v.y);
    writeFloat(v.z);
}

void OutStream::writeString(const std::string& s) {
    // The room is counted in u32; a longer string must not be cut to fit.
    if (s.size() > UINT32_MAX)
        throw std::bad_alloc();
    makeRoom((u32)s.size());
    putBytesAt(buffer, cursor, s);
}

// --- FileOutStream ---------------------------------------------------------

FileOutStream::FileOutStream(const std::string& p) : FileStream(p) {
    // The bytes go to a temporary file beside the target; the target itself
    // is replaced only once they are all safely on disk.
    tempPath = p + ".tmp";
    // open works on path, so it points to the temporary file for this one call and is then set
    // back for getFullName and the final rename. The name was taken from p earlier and carries no
    // ".tmp".
    path = tempPath;
    file = open("wb", false);
    path = p;
    if (!file)
        logLine("ERROR: Failed to open file '%s' for writing", p.c_str());
}

FileOutStream::~FileOutStream() {
    // Nothing was opened, so the collected bytes are dropped and the target is not touched.
    if (!file)
        return;
    bool ok = written == 0 || std::fwrite(buffer, 1, written, file) == written;
    // The call stands before "&& ok" so that the flush, and the close below, run even after a
    // failed write. An unclosed file would leak and could block its own rename or removal.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    file = nullptr;
    // Replacing an existing file must be asked for: a plain rename refuses
    // an existing target on the platform.
    if (ok)
        ok = MoveFileExA(tempPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE;
    if (!ok) {
        logLine("ERROR: Failed to write file '%s'", path.c_str());
        std::remove(tempPath.c_str());
    }
}

u32 FileOutStream::getSize() {
    return written;
}
// The memory buffer exists even when opening failed, so the file is tested instead. Writes to such
// a stream still succeed in memory.
bool FileOutStream::isValid() {
    return file != nullptr;
}
std::string FileOutStream::getName() {
    return name;
}
std::string FileOutStream::getFullName() {
    return path;
}
